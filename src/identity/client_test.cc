/*
 * Tests the error rules by calling decodeAPIError on hand-built responses, and the Client over
 * real HTTP against a local fixture server. A typical client test scripts the next answer through
 * service_.answer, makes a call, then checks the returned record or error and often the request
 * the server recorded. The scripted answer is shared between the test and the server's handler, so
 * a mutex guards it. Failures are compared by code, identity or exact text, depending on what
 * callers rely on.
 */
#include "identity/client.h"

#include <cctype>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "identity/errors.h"
#include "support/error_matchers.h"
#include "support/fixture_server.h"

namespace corvane::identity {
namespace {

using corvane::testing::FailsWithCode;
using corvane::testing::FailsWithId;
using corvane::testing::FailsWithText;

using namespace std::chrono_literals;

// Tests fill this by position, for example {302, "", "text/plain", 0ms, "/elsewhere"}, so the
// order of the members matters. Left alone it is a 200 with an empty JSON object.
struct Answer {
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  std::chrono::milliseconds stall{0};
  std::string location;
};

// The shared fixture server answering every request with one scripted
// answer, whatever its path.
class FakeService {
 public:
  FakeService() {
    server_.fallback([this](const httplib::Request&, httplib::Response& res) {
      Answer a;
      {
        // The answer is copied under the lock and the lock released before any stall, so a slow
        // answer does not block a test that scripts the next one.
        std::lock_guard lock(mu_);
        a = answer_;
      }
      if (a.stall.count() > 0) server_.stall(a.stall);
      res.status = a.status;
      if (!a.location.empty()) res.set_header("Location", a.location);
      // An empty body sets no content and so no content type, which is how the 204 and "nothing to
      // read" cases are produced.
      if (!a.body.empty()) res.set_content(a.body, a.contentType.c_str());
    });
  }

  std::string url() const { return server_.url(); }
  // Stays in force for all later requests until it is replaced; it is not used up by one call.
  void answer(Answer a) {
    std::lock_guard lock(mu_);
    answer_ = std::move(a);
  }
  std::vector<testing::RecordedRequest> requests() const { return server_.requests(); }
  // Needs at least one recorded request, since back() on an empty vector is undefined.
  testing::RecordedRequest last() const { return server_.requests().back(); }

 private:
  testing::FixtureServer server_;
  std::mutex mu_;
  Answer answer_;  // guarded by mu_
};

// Headers the client itself may cause: the ones it sets, plus the Host and
// length every HTTP request carries.
const std::set<std::string> kAllowedHeaders = {"host", "content-type", "content-length",
                                               "authorization"};

std::string lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, so a char with its high bit set
  // has to become unsigned first.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own server and an
// empty request log.
class ClientTest : public ::testing::Test {
 protected:
  FakeService service_;
  Context ctx_ = Context::background();
};

TEST(DecodeAPIError, EveryRule) {
  // Used as a message, this is longer than the read limit, so the closing quote is cut off and the
  // JSON stays incomplete.
  const std::string big(kErrorBodyLimit + 100, 'x');
  // The object is complete near the start and only the blanks after it cross the limit, so the
  // message must still be found.
  const std::string padded = R"({"error":"字段无效"})" + std::string(kErrorBodyLimit, ' ');
  struct Case {
    int status;
    std::string body;
    std::string text;        // error text the caller sees
    std::string_view is{};   // identity expected in the chain, if any
  } cases[] = {
      // Classified by status before the body is read.
      {429, R"({"error":"x"})", "[CV_RATE_LIMITED]"},
      {408, R"({"error":"x"})", "[CV_SERVICE_TIMEOUT]"},
      {504, "", "[CV_SERVICE_TIMEOUT]"},
      {500, R"({"error":"x"})", "[CV_SERVICE_FAILED]"},
      {503, "", "[CV_SERVICE_FAILED]"},
      {302, "", "[CV_REDIRECT_BLOCKED]"},
      {405, R"({"error":"x"})", "[CV_ENDPOINT_MISSING]"},
      {413, R"({"error":"x"})", "[CV_REQUEST_INVALID]"},
      // 401: wrong credentials only with the exact message.
      {401, R"({"error":"用户名或密码错误"})", "[CV_CREDENTIALS]", kErrInvalidCredentials},
      {401, R"({"error":"令牌无效"})", "[CV_SESSION_EXPIRED]", kErrSessionExpired},
      {401, "<html>Unauthorized</html>", "[CV_SESSION_EXPIRED]", kErrSessionExpired},
      {401, "", "[CV_SESSION_EXPIRED]", kErrSessionExpired},
      // 409: the already-initialized error travels uncoded.
      {409, R"({"error":"团队已经完成初始化"})", "团队已经完成初始化", kErrAlreadyInitialized},
      {409, R"({"error":"用户名已存在"})", "用户名已存在"},
      {409, "", "[CV_REQUEST_INVALID]"},
      // 403 whatever the message.
      {403, R"({"error":"请先修改初始密码"})", "[CV_FORBIDDEN]", kErrForbidden},
      {403, "", "[CV_FORBIDDEN]", kErrForbidden},
      // 404: only the member-not-found message is a real answer.
      {404, R"({"error":"团队成员不存在"})", "团队成员不存在"},
      {404, "<html><body>404 page not found</body></html>", "[CV_ENDPOINT_MISSING]"},
      {404, R"({"error":""})", "[CV_ENDPOINT_MISSING]"},
      {404, R"({"error":"别的"})", "[CV_ENDPOINT_MISSING]"},
      // Any other status: the message, else no message.
      {400, R"({"error":"用户名不能包含空格","field":"username"})", "用户名不能包含空格"},
      {422, R"({"error":"a<b"} {"error":"second"})", "a<b"},
      {400, R"({"error":5})", "[CV_REQUEST_INVALID]"},
      {400, R"(["error"])", "[CV_REQUEST_INVALID]"},
      {400, "null", "[CV_REQUEST_INVALID]"},
      // Bodies are read to 1 MiB: a message cut in the middle is no message,
      // one complete before the cut is read.
      {400, R"({"error":")" + big + R"("})", "[CV_REQUEST_INVALID]"},
      {400, padded, "字段无效"},
  };
  for (const auto& c : cases) {
    // The trace shows at most 60 bytes of the body, which keeps the megabyte-sized cases out of
    // the failure output.
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 60));
    platform::HttpResponse res;
    res.status = c.status;
    res.body = c.body;
    Error err = decodeAPIError(res);
    EXPECT_EQ(err.text(), c.text);
    if (!c.is.empty()) {
      EXPECT_TRUE(err.is(c.is));
    }
    // Coded texts begin with "["; anything else is the service's own wording and must carry no
    // code, even where it also has an identity, as the already-initialized error does.
    if (c.text.front() != '[') {
      EXPECT_TRUE(err.code().empty());
    }
  }
}

TEST(DecodeAPIError, UnreadableBodyCountsAsNoMessage) {
  platform::HttpResponse res;
  res.status = 400;
  // The JSON stops inside the string, so no message can be taken from it and the 400 falls back to
  // the general code.
  res.body = R"({"error":"半截)";
  res.bodyError = Error::plain("connection reset");
  EXPECT_EQ(decodeAPIError(res).text(), "[CV_REQUEST_INVALID]");

  // An object read whole before the stream broke still says what it says:
  // a wrong password is not an expired session.
  res.status = 401;
  // bodyError is still set from above. The message is matched all the same, because the object
  // itself is complete.
  res.body = R"({"error":"用户名或密码错误"})";
  EXPECT_EQ(decodeAPIError(res).text(), "[CV_CREDENTIALS]");
  EXPECT_TRUE(decodeAPIError(res).is(kErrInvalidCredentials));
}

TEST_F(ClientTest, SignInAnswersWithoutATokenAreInvalid) {
  Client client(service_.url());
  // One body has an empty token and the other none at all. Both decode into a Session with an
  // empty token, so the refusal comes from the check after decoding, not from the decoder.
  for (const char* body : {R"({"token":"","user":{"userId":"u1"}})", R"({"user":{"userId":"u1"}})"}) {
    SCOPED_TRACE(body);
    service_.answer({.status = 200, .body = body});
    auto login = client.Login(Context::background(), {"wang", "secret-pw"});
    EXPECT_THAT(login, FailsWithCode("CV_RESPONSE_INVALID"));
    auto boot = client.Bootstrap(Context::background(), {"团队", "王芳", "wang", "secret-pw"});
    EXPECT_THAT(boot, FailsWithCode("CV_RESPONSE_INVALID"));
  }
}

TEST_F(ClientTest, ATokenThatCannotBeSentIsAnExpiredSession) {
  Client client(service_.url());
  const auto before = service_.requests().size();
  // A line break in the token would end the Authorization header and start another one. The call
  // must fail before sending, which the unchanged request count confirms.
  auto me = client.Me(Context::background(), "T\r\nX-Injected: 1");
  ASSERT_THAT(me, FailsWithCode("CV_SESSION_EXPIRED"));
  EXPECT_TRUE(me.error().is(kErrSessionExpired));
  EXPECT_EQ(service_.requests().size(), before);
}

TEST_F(ClientTest, EveryEndpointUsesItsMethodPathTokenAndBody) {
  Client client(service_.url());
  // One row per endpoint; token and body say whether the request should carry them. The calls are
  // std::function because the lambdas capture the client and the fixture's context.
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* method;
    const char* path;
    bool token;
    bool body;
  } cases[] = {
      {"SetupStatus", [&] { return client.SetupStatus(ctx_).has_value(); }, "GET",
       "/api/v1/setup/status", false, false},
      {"Bootstrap", [&] { return client.Bootstrap(ctx_, {"队", "王", "boss", "12345678"}).has_value(); },
       "POST", "/api/v1/setup/bootstrap", false, true},
      {"Login", [&] { return client.Login(ctx_, {"boss", "12345678"}).has_value(); }, "POST",
       "/api/v1/auth/login", false, true},
      {"Me", [&] { return client.Me(ctx_, "T").has_value(); }, "GET", "/api/v1/auth/me", true, false},
      {"Logout", [&] { return client.Logout(ctx_, "T").has_value(); }, "POST", "/api/v1/auth/logout",
       true, false},
      {"ListMembers", [&] { return client.ListMembers(ctx_, "T").has_value(); }, "GET",
       "/api/v1/team/members", true, false},
      {"CreateMember",
       [&] { return client.CreateMember(ctx_, "T", {"李", "li", "12345678", "member", true}).has_value(); },
       "POST", "/api/v1/team/members", true, true},
      {"UpdateMemberRole", [&] { return client.UpdateMemberRole(ctx_, "T", {"u1", "admin"}).has_value(); },
       "PATCH", "/api/v1/team/members/role", true, true},
      {"UpdateMemberStatus",
       [&] { return client.UpdateMemberStatus(ctx_, "T", {"u1", "disabled"}).has_value(); }, "PATCH",
       "/api/v1/team/members/status", true, true},
      {"ResetMemberPassword",
       [&] { return client.ResetMemberPassword(ctx_, "T", {"u1", "12345678", true}).has_value(); },
       "POST", "/api/v1/team/members/password/reset", true, true},
      {"ChangePassword",
       [&] { return client.ChangePassword(ctx_, "T", {"old-pass", "new-pass1"}).has_value(); }, "POST",
       "/api/v1/auth/password/change", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An object answers every record; "[]" would not decode into one, and a
    // sign-in answer needs its token.
    const std::string name = c.name;
    service_.answer({200, name == "ListMembers"                     ? "[]"
                          : name == "Login" || name == "Bootstrap" ? R"({"token":"t"})"
                                                                   : "{}"});
    // Success is needed before last() is read: a call that sent nothing would leave the previous
    // endpoint's request there.
    EXPECT_TRUE(c.call());
    const auto s = service_.last();
    EXPECT_EQ(s.method, c.method);
    EXPECT_EQ(s.path, c.path);
    // Compared as optionals, so an endpoint without a token must send no Authorization header at
    // all; an empty one would fail too.
    EXPECT_EQ(s.header("Authorization"), c.token ? std::optional<std::string>("Bearer T") : std::nullopt);
    EXPECT_EQ(s.header("Content-Type"),
              c.body ? std::optional<std::string>("application/json") : std::nullopt);
    if (c.body) {
      // Encoded bodies end in a line feed; a request without a body must be completely empty, even
      // when it is a POST like Logout.
      EXPECT_EQ(s.body.back(), '\n');
    } else {
      EXPECT_EQ(s.body, "");
    }
    // Names are lowered first because HTTP header names ignore case. A default header added by the
    // HTTP library, such as Accept or User-Agent, would fail here.
    for (const auto& [name, value] : s.headers) {
      EXPECT_TRUE(kAllowedHeaders.count(lower(name))) << "unexpected header " << name << ": " << value;
    }
  }
}

TEST_F(ClientTest, BodyBytesAreEscapedJsonWithOneLineFeed) {
  // The answer holds an unknown key inside user and, after the first complete value, the start of
  // a broken second one. Decoding must drop the key and stop after the first value.
  service_.answer({200, R"({"token":"tk","expiresAt":"2026-12-31T00:00:00Z","user":{"userId":"u1",)"
                        R"("role":"admin","mustChangePassword":true,"unknown":[1]}} {"garbage")"});
  Client client(service_.url());
  // The client forwards the record as given: no trimming, no lower-casing.
  auto session = client.Login(ctx_, {" <Boss>&Co ", "p\"w"});
  ASSERT_TRUE(session) << session.error().text();
  EXPECT_EQ(service_.last().body,
            "{\"username\":\" \\u003cBoss\\u003e\\u0026Co \",\"password\":\"p\\\"w\"}\n");
  EXPECT_EQ(session->token, "tk");
  EXPECT_EQ(session->user.role, "admin");
  EXPECT_TRUE(session->user.mustChangePassword);
}

TEST_F(ClientTest, TrailingSlashesOfTheBaseAddressAreDropped) {
  // All three slashes must go: with one left over, the recorded path would start with "//api".
  Client client(service_.url() + "///");
  EXPECT_EQ(client.baseURL(), service_.url());
  service_.answer({200, R"({"required":true})"});
  auto st = client.SetupStatus(ctx_);
  ASSERT_TRUE(st) << st.error().text();
  EXPECT_TRUE(st->required);
  EXPECT_EQ(service_.last().path, "/api/v1/setup/status");
}

TEST_F(ClientTest, SuccessAnswers) {
  Client client(service_.url());

  // With a 204 nothing is decoded and each call returns the empty value of its type: a blank
  // Principal for Me, an absent list for ListMembers.
  service_.answer({204, ""});
  EXPECT_TRUE(client.Logout(ctx_, "T"));
  auto me = client.Me(ctx_, "T");  // 204: the empty record
  ASSERT_TRUE(me);
  EXPECT_EQ(me->userId, "");
  auto none = client.ListMembers(ctx_, "T");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  // Ends in the same absent list by another route: here there is a body, and its null is decoded
  // into the optional.
  service_.answer({200, "null"});
  auto nul = client.ListMembers(ctx_, "T");
  ASSERT_TRUE(nul);
  EXPECT_FALSE(nul->has_value());  // null stays absent, not an empty list

  service_.answer({200, R"([{"userId":"u1","status":"active"},{"userId":"u2","lastSeenAt":"2026-01-01T00:00:00Z"}])"});
  auto list = client.ListMembers(ctx_, "T");
  // Two layers to open: the Result says whether the call worked, the optional inside says whether
  // there was a list. That is why the elements are read through **list.
  ASSERT_TRUE(list && list->has_value());
  ASSERT_EQ((*list)->size(), 2u);
  // The first member has no lastSeenAt key, and a missing key reads as an empty string.
  EXPECT_EQ((**list)[0].lastSeenAt, "");
  EXPECT_EQ((**list)[1].lastSeenAt, "2026-01-01T00:00:00Z");

  // ChangePassword returns no data, so any JSON value in a 200 will do.
  service_.answer({200, R"({"ok":true})"});
  EXPECT_TRUE(client.ChangePassword(ctx_, "T", {"a", "b"}));
}

TEST_F(ClientTest, UndecodableSuccessBodies) {
  Client client(service_.url());
  // Every case is a 200 whose body cannot become the record: nothing at all, no JSON, a string
  // where a boolean belongs, an object where a list belongs, and JSON that breaks off. Each lambda
  // takes .error() straight away, so it presumes that the call fails.
  struct Case {
    const char* body;
    std::function<Error()> call;
  } cases[] = {
      {"", [&] { return client.Logout(ctx_, "T").error(); }},  // 200 with nothing to read
      {"", [&] { return client.Me(ctx_, "T").error(); }},
      {"<html>ok</html>", [&] { return client.SetupStatus(ctx_).error(); }},
      {R"({"required":"yes"})", [&] { return client.SetupStatus(ctx_).error(); }},
      {R"({"userId":"u1"})", [&] { return client.ListMembers(ctx_, "T").error(); }},
      {R"({"token":"t",)", [&] { return client.Login(ctx_, {"a", "b"}).error(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    service_.answer({200, c.body, "text/plain"});
    EXPECT_EQ(c.call().text(), "[CV_RESPONSE_INVALID]");
  }
}

// Repeats a few of the DecodeAPIError rules end to end, to show that exchange and requestJSON hand
// the error on unchanged.
TEST_F(ClientTest, ErrorAnswersTravelThroughTheClient) {
  Client client(service_.url());
  service_.answer({401, R"({"error":"用户名或密码错误"})"});
  auto login = client.Login(ctx_, {"boss", "wrong-pass"});
  ASSERT_THAT(login, FailsWithCode("CV_CREDENTIALS"));
  EXPECT_TRUE(login.error().is(kErrInvalidCredentials));

  // Without a readable message a 401 means an expired session, whichever endpoint was called.
  service_.answer({401, "not json", "text/plain"});
  auto me = client.Me(ctx_, "T");
  EXPECT_THAT(me, FailsWithId(kErrSessionExpired));

  service_.answer({404, R"({"error":"团队成员不存在"})"});
  auto role = client.UpdateMemberRole(ctx_, "T", {"nobody", "admin"});
  EXPECT_THAT(role, FailsWithText("团队成员不存在"));

  // Bootstrap also runs through withToken, which must let this error pass so that callers can
  // still recognise it by identity.
  service_.answer({409, R"({"error":"团队已经完成初始化"})"});
  auto boot = client.Bootstrap(ctx_, {"a", "b", "c", "d"});
  EXPECT_THAT(boot, FailsWithId(kErrAlreadyInitialized));
}

TEST_F(ClientTest, RedirectIsNotFollowed) {
  // The target is a path on the same server, so following the redirect would show up as a second
  // recorded request.
  service_.answer({302, "", "text/plain", 0ms, "/elsewhere"});
  Client client(service_.url());
  auto r = client.Login(ctx_, {"boss", "12345678"});
  EXPECT_THAT(r, FailsWithCode("CV_REDIRECT_BLOCKED"));
  const auto seen = service_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/api/v1/auth/login");
}

TEST_F(ClientTest, AddressAndTransportFailures) {
  // No usable address: nothing is sent.
  for (const std::string base : {"", "/", "::not a url::"}) {
    SCOPED_TRACE(base);
    auto r = Client(base).SetupStatus(ctx_);
    EXPECT_THAT(r, FailsWithCode("CV_CONFIG_INVALID"));
  }
  EXPECT_TRUE(service_.requests().empty());

  // A port nobody listens on: bind one, then let it go.
  auto refused = Client("http://127.0.0.1:" + std::to_string(testing::closedPort())).SetupStatus(ctx_);
  EXPECT_THAT(refused, FailsWithCode("CV_CONNECTION_REFUSED"));

  // The per-request limit is the client's own.
  service_.answer({200, "{}", "application/json", 1500ms});
  auto slow = Client(service_.url(), 200ms).SetupStatus(ctx_);
  EXPECT_THAT(slow, FailsWithCode("CV_TIMEOUT"));

  // A cancelled caller wins over everything else.
  Context cancelled = ctx_.withCancel();
  cancelled.cancel();
  auto r = Client(service_.url(), 200ms).SetupStatus(cancelled);
  EXPECT_THAT(r, FailsWithCode("CV_CANCELLED"));
}

}  // namespace
}  // namespace corvane::identity
