/*
 * Runs AuthRuntime against a scripted HTTP server and a FakeStore, and checks three things after
 * each action: what the caller gets back, which requests went out, and what the token store holds.
 * A test scripts its routes, builds a runtime around a stored token, makes its calls and then
 * compares error codes, store contents and recorded requests. The fixture's server and its request
 * log last for a whole test, while each runtime built through the fixture gets a new store, so
 * request counts add up across runtimes but store counters start over.
 */
#include "app/auth_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/test_support.h"
#include "business/client.h"
#include "support/error_matchers.h"
#include "support/fixture_server.h"

namespace corvane::app {
namespace {

using corvane::testing::FailsWithCode;
using corvane::testing::FailsWithText;

using corvane::testing::FixtureServer;
using corvane::testing::closedPort;
using testing::FakeStore;

// The `extra` member does not appear in the record GetAuthState is expected to return, so this
// body also checks that an unknown member is dropped and not refused.
constexpr const char* kPrincipal =
    R"({"userId":"u1","workspaceId":"w1","workspaceName":"团队","displayName":"王芳",)"
    R"("username":"wang","role":"admin","mustChangePassword":false,"extra":1})";

void answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

// Status and body are captured by value because the handler runs on a later request, when the
// arguments of this call are gone.
FixtureServer::Handler answers(int status, std::string body) {
  return [status, body](const httplib::Request&, httplib::Response& res) {
    answer(res, status, body);
  };
}

// The token is pasted in without JSON escaping, so it must hold no quotes, backslashes or control
// characters.
std::string sessionBody(const std::string& token) {
  return R"({"token":")" + token + R"(","expiresAt":"2030-01-01T00:00:00Z","user":)" +
         kPrincipal + "}";
}

class SessionRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    srv_.on("GET", "/api/v1/setup/status", answers(200, R"({"required":false})"));
    srv_.on("POST", "/api/v1/auth/logout", answers(204, ""));
  }

  // Puts a new FakeStore in store_ on every call, so assertions on store_ concern the runtime
  // built last. Failure switches such as failSet must therefore be set after this call.
  std::unique_ptr<AuthRuntime> runtime(std::string stored = "") {
    store_ = std::make_shared<FakeStore>(std::move(stored));
    return std::make_unique<AuthRuntime>(std::make_shared<const identity::Client>(srv_.url()),
                                         store_);
  }

  // Paths the service was asked for, in order.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : srv_.requests()) out.push_back(r.method + " " + r.path);
    return out;
  }

  FixtureServer srv_;
  std::shared_ptr<FakeStore> store_;
  Context ctx_ = Context::background();
};

TEST_F(SessionRuntime, NoTokenFailsBeforeAnyRequest) {
  auto rt = runtime();
  bool ran = false;
  // The callback would succeed if it ran, so a runtime that skipped the token check would show up
  // both in `got` and in `ran`.
  auto got = rt->businessCall([&](const std::string&) -> Result<int> {
    ran = true;
    return 1;
  });
  ASSERT_THAT(got, FailsWithText("登录状态已失效"));
  EXPECT_EQ(got.error().code(), "");  // uncoded: shown as the plain text
  // With an empty code, callers have to recognise this error by its kErrSessionExpired identity.
  EXPECT_TRUE(got.error().is(identity::kErrSessionExpired));
  EXPECT_FALSE(ran);
  EXPECT_EQ(srv_.requestCount(), 0u);
}

TEST_F(SessionRuntime, SessionExpiredOnAnyRouteForgetsTokenEverywhere) {
  // One 401 carries an error text and the other an empty body; both have to end in the same code.
  srv_.on("GET", "/api/v1/team/members", answers(401, R"({"error":"会话已过期"})"));
  srv_.on("POST", "/api/v1/business/people.list", answers(401, ""));
  business::Client business(srv_.url());
  struct Case {
    std::string what;
    std::function<Status(AuthRuntime&)> call;
  };
  // Each case reduces its result to a Status, so that both clients' calls fit one function type
  // and share the assertions below.
  const Case cases[] = {
      {"identity", [&](AuthRuntime& rt) -> Status {
         auto r = rt.identityCall(
             [&](const std::string& t) { return rt.client().ListMembers(ctx_, t); });
         if (!r) return fail(r.error());
         return ok();
       }},
      {"business", [&](AuthRuntime& rt) -> Status {
         auto r = rt.businessCall(
             [&](const std::string& t) { return business.ListPeople(ctx_, t); });
         if (!r) return fail(r.error());
         return ok();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto rt = runtime("stored-token");
    auto first = c.call(*rt);
    EXPECT_THAT(first, FailsWithCode("CV_SESSION_EXPIRED"));
    EXPECT_EQ(store_->stored(), "");
    EXPECT_EQ(store_->deletes, 1);

    // The request log spans both cases, so the count is compared with its value just before the
    // call. The second failure must come from the missing token alone, hence the plain text and no
    // new request.
    const auto before = srv_.requestCount();
    auto second = c.call(*rt);
    EXPECT_THAT(second, FailsWithText("登录状态已失效"));
    EXPECT_EQ(srv_.requestCount(), before);
  }
}

// Overlaps two sessions: a request sent with the old token is held at the server while a sign-in
// replaces that token, and only then gets its 401. Forgetting the token must depend on which token
// was refused, otherwise the late answer would sign the user out of the new session.
TEST_F(SessionRuntime, ALate401OfAnOldSessionLeavesTheNewOneAlone) {
  std::promise<void> release;
  // A shared_future can be copied, which keeps the handler closure copyable; capturing a plain
  // future would make it move-only.
  std::shared_future<void> released = release.get_future().share();
  srv_.on("POST", "/api/v1/business/people.list", [released](const httplib::Request&, httplib::Response& res) {
    // The limit prevents a deadlock when the login assertion returns early: `slow` is destroyed
    // before `release`, and its destructor waits for this very request to finish.
    released.wait_for(std::chrono::seconds(10));
    answer(res, 401, "");
  });
  srv_.on("POST", "/api/v1/auth/login", answers(200, sessionBody("new-token")));
  business::Client business(srv_.url());
  auto rt = runtime("old-token");

  auto slow = std::async(std::launch::async, [&] {
    return rt->businessCall([&](const std::string& t) { return business.ListPeople(ctx_, t); });
  });
  // The slow request is on its way with the old token; the user signs in again.
  for (int i = 0; i < 200 && srv_.requestCount() == 0; ++i) {
    // Up to 200 polls of 10 ms give the request about two seconds to arrive. Signing in before
    // that could let the slow call pick up the new token, and nothing would overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto login = rt->LoginIdentity(ctx_, {"wang", "secret-pw", true});
  ASSERT_TRUE(login.has_value()) << login.error().text();
  // Released only after the login has returned, so the 401 is certain to arrive when the new token
  // is already in place.
  release.set_value();

  auto late = slow.get();
  EXPECT_THAT(late, FailsWithCode("CV_SESSION_EXPIRED"));
  EXPECT_EQ(store_->stored(), "new-token");
  // Asks the runtime as well as the store, since a runtime that lost its token while the store
  // kept it would pass the check above.
  auto token = rt->loadToken();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(*token, "new-token");
}

TEST_F(SessionRuntime, ATokenThatCannotBeSentIsForgottenByBothClients) {
  business::Client business(srv_.url());
  // CR LF ends a header line, so sent as it stands this token would add a second header to the
  // request.
  const std::string bad = "tok\r\nX-Injected: 1";
  for (const char* which : {"identity", "business"}) {
    SCOPED_TRACE(which);
    auto rt = runtime(bad);
    // Going through string_view compares the characters; == between two const char pointers would
    // compare addresses. The lambdas called on the spot give both branches the type Status.
    Status st = std::string_view(which) == "identity"
                    ? [&]() -> Status {
                        auto r = rt->identityCall(
                            [&](const std::string& t) { return rt->client().ListMembers(ctx_, t); });
                        return r ? ok() : Status(fail(r.error()));
                      }()
                    : [&]() -> Status {
                        auto r = rt->businessCall(
                            [&](const std::string& t) { return business.ListPeople(ctx_, t); });
                        return r ? ok() : Status(fail(r.error()));
                      }();
    EXPECT_THAT(st, FailsWithCode("CV_SESSION_EXPIRED"));
    EXPECT_EQ(store_->stored(), "");
  }
  // Counted over both cases: each client has to refuse the token before anything is sent, yet
  // report it like an expired session.
  EXPECT_EQ(srv_.requestCount(), 0u);
}

// Only a refused session may cost the token. A 403 demanding a password change and a 503 from a
// failing service both leave it in the store and in use.
TEST_F(SessionRuntime, OtherRefusalsKeepTheToken) {
  srv_.on("POST", "/api/v1/business/people.list", answers(403, R"({"error":"请先修改初始密码"})"));
  srv_.on("GET", "/api/v1/team/members", answers(503, ""));
  business::Client business(srv_.url());
  auto rt = runtime("t1");
  auto forced = rt->businessCall([&](const std::string& t) { return business.ListPeople(ctx_, t); });
  EXPECT_THAT(forced, FailsWithCode("CV_PASSWORD_CHANGE_REQUIRED"));
  auto down = rt->identityCall(
      [&](const std::string& t) { return rt->client().ListMembers(ctx_, t); });
  EXPECT_THAT(down, FailsWithCode("CV_SERVICE_FAILED"));
  EXPECT_EQ(store_->stored(), "t1");
  EXPECT_EQ(store_->deletes, 0);
  // The token was read from the store once and then kept in memory.
  EXPECT_EQ(store_->gets, 1);
  for (const auto& r : srv_.requests()) EXPECT_EQ(r.header("Authorization"), "Bearer t1");
}

TEST_F(SessionRuntime, GetAuthState) {
  struct Case {
    std::string what;
    std::string stored;
    int setupStatus;
    std::string setupBody;
    int meStatus;
    std::string meBody;
    bool failGet;
    // expectations
    std::string wantError;
    // Compared only when wantError is empty; the failing cases leave it blank.
    std::string wantJson;
    std::string wantStored;
    // The exact request list shows how far the check went before it stopped.
    std::vector<std::string> wantPaths;
  };
  const std::string user = Json::parse(kPrincipal).dump();
  // The cases follow the order of the checks: setup status, then the stored token, then auth/me.
  // Required setup ends it after one request even though a token is stored. A 401 at auth/me is a
  // successful "not authenticated" answer that empties the store, whereas a 500 there is an error
  // that keeps the token.
  const Case cases[] = {
      {"setup required", "t1", 200, R"({"required":true})", 200, kPrincipal, false, "",
       R"({"setupRequired":true,"authenticated":false})", "t1", {"GET /api/v1/setup/status"}},
      {"no token", "", 200, R"({"required":false})", 200, kPrincipal, false, "",
       R"({"setupRequired":false,"authenticated":false})", "", {"GET /api/v1/setup/status"}},
      {"signed in", "t1", 200, "{}", 200, kPrincipal, false, "",
       R"({"setupRequired":false,"authenticated":true,"user":{"userId":"u1","workspaceId":"w1",)"
       R"("workspaceName":"团队","displayName":"王芳","username":"wang","role":"admin",)"
       R"("mustChangePassword":false}})",
       "t1", {"GET /api/v1/setup/status", "GET /api/v1/auth/me"}},
      {"revoked token", "t1", 200, "{}", 401, R"({"error":"会话已撤销"})", false, "",
       R"({"setupRequired":false,"authenticated":false})", "",
       {"GET /api/v1/setup/status", "GET /api/v1/auth/me"}},
      {"service failing at me", "t1", 200, "{}", 500, "", false, "[CV_SERVICE_FAILED]", "", "t1",
       {"GET /api/v1/setup/status", "GET /api/v1/auth/me"}},
      {"setup status failing", "t1", 404, "<html>", 200, kPrincipal, false,
       "[CV_ENDPOINT_MISSING]", "", "t1", {"GET /api/v1/setup/status"}},
      {"store unreadable", "t1", 200, "{}", 200, kPrincipal, true, "[CV_CREDENTIAL_STORE]", "",
       "t1", {"GET /api/v1/setup/status"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A server per case keeps the request log to that case alone, so it can be compared whole with
    // wantPaths.
    FixtureServer srv;
    srv.on("GET", "/api/v1/setup/status", answers(c.setupStatus, c.setupBody));
    srv.on("GET", "/api/v1/auth/me", answers(c.meStatus, c.meBody));
    auto store = std::make_shared<FakeStore>(c.stored);
    store->failGet = c.failGet;
    AuthRuntime rt(std::make_shared<const identity::Client>(srv.url()), store);

    auto got = rt.GetAuthState(ctx_);
    if (c.wantError.empty()) {
      ASSERT_TRUE(got.has_value()) << got.error().text();
      EXPECT_EQ(encode(*got).dump(), Json::parse(c.wantJson).dump());
    } else {
      EXPECT_THAT(got, FailsWithText(c.wantError));
    }
    EXPECT_EQ(store->stored(), c.wantStored);
    std::vector<std::string> seen;
    for (const auto& r : srv.requests()) seen.push_back(r.method + " " + r.path);
    EXPECT_EQ(seen, c.wantPaths);
    for (const auto& r : srv.requests()) {
      if (r.path == "/api/v1/setup/status") {
        // Setup status is asked without a token, even in the cases where the store holds one.
        EXPECT_FALSE(r.header("Authorization").has_value());
      }
    }
  }
}

TEST_F(SessionRuntime, SignInKeepsTokenWhereAsked) {
  srv_.on("POST", "/api/v1/auth/login", answers(200, sessionBody("new")));
  srv_.on("GET", "/api/v1/team/members", answers(200, "[]"));
  for (bool remember : {true, false}) {
    SCOPED_TRACE(remember ? "remember" : "this launch only");
    auto rt = runtime("old");
    // The blanks around name and password matter: the last check of this test expects them
    // unchanged in the first login body, so trimming on the way would fail it.
    auto state = rt->LoginIdentity(ctx_, AuthLoginInput{" Wang ", " pass word ", remember});
    ASSERT_TRUE(state.has_value()) << state.error().text();
    EXPECT_TRUE(state->authenticated);
    EXPECT_FALSE(state->setupRequired);
    ASSERT_TRUE(state->user.has_value());
    EXPECT_EQ(state->user->displayName, "王芳");
    // Remembered: the store holds the new token; otherwise the older item is gone.
    EXPECT_EQ(store_->stored(), remember ? "new" : "");
    // Either way the new token is the one in use.
    auto members = rt->identityCall(
        [&](const std::string& t) { return rt->client().ListMembers(ctx_, t); });
    ASSERT_TRUE(members.has_value()) << members.error().text();
    // The last recorded request is the member list just fetched. With `remember` false the store
    // is empty by now, so the token can only come from memory.
    EXPECT_EQ(srv_.requests().back().header("Authorization"), "Bearer new");
  }
  // Name and password reach the service exactly as typed.
  EXPECT_EQ(Json::parse(srv_.requests().front().body),
            (Json{{"username", " Wang "}, {"password", " pass word "}}));
}

TEST_F(SessionRuntime, BootstrapSendsTheFourTextsAndReportsSecondSetup) {
  srv_.on("POST", "/api/v1/setup/bootstrap", answers(201, sessionBody("boot")));
  auto rt = runtime();
  auto state = rt->BootstrapIdentity(ctx_, AuthBootstrapInput{"团队", "王芳", "wang", "password1", true});
  ASSERT_TRUE(state.has_value()) << state.error().text();
  EXPECT_TRUE(state->authenticated);
  EXPECT_EQ(store_->stored(), "boot");
  EXPECT_EQ(Json::parse(srv_.requests().back().body),
            (Json{{"workspaceName", "团队"}, {"displayName", "王芳"}, {"username", "wang"},
                  {"password", "password1"}}));

  // Registering the same method and path again replaces the earlier answer, so the second setup
  // meets a 409.
  srv_.on("POST", "/api/v1/setup/bootstrap", answers(409, R"({"error":"团队已经完成初始化"})"));
  auto again = runtime()->BootstrapIdentity(ctx_, AuthBootstrapInput{"团队", "王芳", "wang", "password1", true});
  EXPECT_THAT(again, FailsWithText("团队已经完成初始化"));
  // store_ belongs to the second runtime here, so the write made by the first, successful setup is
  // not counted.
  EXPECT_EQ(store_->sets, 0);
}

TEST_F(SessionRuntime, StoreWriteFailureAtSignInLogsTheNewSessionOut) {
  srv_.on("POST", "/api/v1/auth/login", answers(200, sessionBody("fresh")));
  auto rt = runtime("");
  store_->failSet = true;
  auto state = rt->LoginIdentity(ctx_, AuthLoginInput{"wang", "password1", true});
  EXPECT_THAT(state, FailsWithCode("CV_CREDENTIAL_STORE"));
  // The service has already opened a session when the store write fails. Logging out with the
  // fresh token closes it, so no session stays open that the client cannot use.
  ASSERT_EQ(paths(), (std::vector<std::string>{"POST /api/v1/auth/login", "POST /api/v1/auth/logout"}));
  EXPECT_EQ(srv_.requests().back().header("Authorization"), "Bearer fresh");
  // Still signed out.
  auto next = rt->identityCall([&](const std::string& t) { return rt->client().Me(ctx_, t); });
  EXPECT_THAT(next, FailsWithText("登录状态已失效"));
}

TEST_F(SessionRuntime, WrongCredentialsChangeNothing) {
  // A 401 from the login route means wrong credentials, not an expired session, so it must not
  // touch the token already stored.
  srv_.on("POST", "/api/v1/auth/login", answers(401, R"({"error":"用户名或密码错误"})"));
  auto rt = runtime("kept");
  // A successful sign-in with `remember` false removes the older stored item, so this input also
  // shows that the removal waits for success.
  auto state = rt->LoginIdentity(ctx_, AuthLoginInput{"wang", "bad-password", false});
  EXPECT_THAT(state, FailsWithCode("CV_CREDENTIALS"));
  EXPECT_EQ(store_->stored(), "kept");
  EXPECT_EQ(store_->deletes + store_->sets, 0);
}

TEST_F(SessionRuntime, SignOut) {
  {
    SCOPED_TRACE("service up");
    auto rt = runtime("t1");
    ASSERT_TRUE(rt->LogoutIdentity().has_value());
    // The exact list holds because this block comes first; the request log is shared with the
    // later block that uses srv_.
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /api/v1/auth/logout"}));
    EXPECT_EQ(srv_.requests().back().header("Authorization"), "Bearer t1");
    EXPECT_EQ(store_->stored(), "");
  }
  {
    SCOPED_TRACE("service unreachable");
    auto store = std::make_shared<FakeStore>("t1");
    AuthRuntime rt(std::make_shared<const identity::Client>(
                       "http://127.0.0.1:" + std::to_string(closedPort())),
                   store);
    // Sign-out succeeds although the logout request cannot be delivered: dropping the local token
    // does not depend on the service's answer.
    ASSERT_TRUE(rt.LogoutIdentity().has_value());
    EXPECT_EQ(store->stored(), "");
    auto next = rt.identityCall([&](const std::string& t) { return rt.client().Me(ctx_, t); });
    EXPECT_THAT(next, FailsWithText("登录状态已失效"));
  }
  {
    SCOPED_TRACE("store delete fails");
    auto rt = runtime("t1");
    store_->failDelete = true;
    // Unlike an unreachable service, a failed delete is reported, because the token is still in
    // the store and could be loaded again.
    auto out = rt->LogoutIdentity();
    EXPECT_THAT(out, FailsWithCode("CV_CREDENTIAL_STORE"));
    // The in-memory token is gone anyway: the store is asked again next time.
    store_->failDelete = false;
    const int gets = store_->gets;
    (void)rt->loadToken();
    EXPECT_EQ(store_->gets, gets + 1);
  }
}

TEST_F(SessionRuntime, PasswordChange) {
  srv_.on("POST", "/api/v1/auth/password/change", answers(204, ""));
  auto rt = runtime("t1");
  ASSERT_TRUE(rt->ChangeCurrentPassword(ctx_, {"old-password", "new-password"}).has_value());
  EXPECT_EQ(Json::parse(srv_.requests().back().body),
            (Json{{"currentPassword", "old-password"}, {"newPassword", "new-password"}}));
  // A successful change also ends the local session: the old token leaves both store and memory,
  // and the user has to sign in again.
  EXPECT_EQ(store_->stored(), "");
  auto next = rt->identityCall([&](const std::string& t) { return rt->client().Me(ctx_, t); });
  EXPECT_THAT(next, FailsWithText("登录状态已失效"));

  srv_.on("POST", "/api/v1/auth/password/change", answers(400, R"({"error":"当前密码不正确"})"));
  // The first runtime has forgotten its token by now, so the refused change needs a new one that
  // still holds it.
  auto kept = runtime("t1");
  auto refused = kept->ChangeCurrentPassword(ctx_, {"wrong", "new-password"});
  EXPECT_THAT(refused, FailsWithText("当前密码不正确"));
  EXPECT_EQ(store_->stored(), "t1");
}

TEST_F(SessionRuntime, InitializationErrorFromEverything) {
  const Error initErr = failures::Failure(failures::kConfigInvalid, Error::plain("bad address"));
  auto store = std::make_shared<FakeStore>("t1");
  AuthRuntime rt(std::make_shared<const identity::Client>(""), store, initErr);
  std::vector<Status> results;
  // Takes a result of any success type and keeps only its outcome, so calls with different return
  // types fit one list.
  auto asStatus = [](auto r) -> Status {
    if (!r) return fail(r.error());
    return ok();
  };
  results.push_back(asStatus(rt.GetAuthState(ctx_)));
  results.push_back(asStatus(rt.LoginIdentity(ctx_, {"wang", "password1", true})));
  results.push_back(asStatus(rt.BootstrapIdentity(ctx_, {"a", "b", "wang", "password1", true})));
  results.push_back(rt.LogoutIdentity());
  results.push_back(rt.ChangeCurrentPassword(ctx_, {"a", "password1"}));
  results.push_back(asStatus(rt.loadToken()));
  // The callback itself succeeds, so a failure here can only come from the initialization error.
  results.push_back(asStatus(rt.businessCall([](const std::string&) -> Result<int> { return 1; })));
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The index follows the order of the pushes above: 0 is GetAuthState, 3 LogoutIdentity and 6
    // businessCall.
    SCOPED_TRACE(i);
    EXPECT_THAT(results[i], FailsWithCode("CV_CONFIG_INVALID"));
  }
  // The sum is zero only if no call read, wrote or deleted anything, so the initialization error
  // must be returned before the store is used.
  EXPECT_EQ(store->gets + store->sets + store->deletes, 0);
}

}  // namespace
}  // namespace corvane::app
