/*
 * Exercises the business client over real connections: a fixture server plays the service, and the
 * tests check both what call() makes of an answer and what reached the wire. The usual path is to
 * register an answer for an operation, call through a Client aimed at the fixture's URL, then
 * compare the error, the decoded record or the recorded requests. Error decoding is also tested
 * directly on hand-built responses, and raw connections supply answers that break off early. The
 * Sample record stands in for real ones and has a text mapping, so successful answers take the
 * direct text reading first and fall back to the JSON tree.
 */
#include "business/client.h"

#include <cctype>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "identity/errors.h"
#include "platform/failures.h"
#include "support/error_matchers.h"
#include "support/fixture_server.h"

namespace corvane::business {
namespace {

using namespace std::chrono_literals;

using corvane::testing::FailsWithCode;
using corvane::testing::FailsWithText;
using corvane::testing::FixtureServer;

// Answers POST `path` with `status` and `body` as given.
void answer(FixtureServer& srv, const std::string& path, int status, std::string body) {
  // The handler keeps its own copy of status and body because it runs when a request arrives,
  // after this function has returned. Registering the same path again replaces the earlier answer,
  // which the tests that loop over many bodies rely on.
  srv.on("POST", path, [status, body = std::move(body)](const httplib::Request&,
                                                        httplib::Response& res) {
    res.status = status;
    res.set_content(body, "application/json");
  });
}

// A record standing in for an operation's input and output.
struct Nested {
  std::string id;
};
CORVANE_RECORD(Nested, id)
CORVANE_RECORD_TEXT(Nested, id)
struct Sample {
  // A key missing from an answer leaves the default given here, so count stays 0 and flag stays
  // false.
  std::string name;
  int count = 0;
  bool flag = false;
  // The optional keeps "no list" apart from an empty list: unset is encoded as null, and null
  // decodes back to unset.
  std::optional<std::vector<std::string>> tags;
  std::optional<Nested> ref;
};
// Keys are written in the order listed here. ExactRequestOnTheWire compares a whole body as one
// string, so reordering this list breaks it.
CORVANE_RECORD(Sample, name, count, flag, tags, ref)
// Read from text as the list records are, so the calls below cover that path.
CORVANE_RECORD_TEXT(Sample, name, count, flag, tags, ref)

const std::string kPath = "/api/v1/business/people.list";

// Runs a table of status and body pairs through one client and one path, replacing the registered
// answer before each call. Going through call() rather than decodeError alone also proves that
// these statuses never reach the decoding of a success answer.
TEST(DecodeErrorTest, EveryRuleAgainstTheWire) {
  struct Case {
    int status;
    std::string body;
    std::string code;  // empty: a plain error with `text`
    // Compared only when code is empty; for coded cases the text is derived from the code.
    std::string text;
  };
  // 2u << 20 is 2,097,152 bytes, twice the 1 MiB that is decoded. Used as a pad value, it pushes
  // the closing quote and brace past the limit, so the object is never complete.
  const std::string big = std::string(2u << 20, 'x');
  const std::vector<Case> cases = {
      // Status alone decides, whatever the body says.
      {429, R"({"error":"慢一点"})", "CV_RATE_LIMITED", ""},
      {408, R"({"error":"x"})", "CV_SERVICE_TIMEOUT", ""},
      {504, R"({"error":"x"})", "CV_SERVICE_TIMEOUT", ""},
      {500, R"({"error":"x"})", "CV_SERVICE_FAILED", ""},
      {502, "", "CV_SERVICE_FAILED", ""},
      {503, R"({"error":"维护中"})", "CV_SERVICE_FAILED", ""},
      {599, "", "CV_SERVICE_FAILED", ""},
      {300, "", "CV_REDIRECT_BLOCKED", ""},
      {304, "", "CV_REDIRECT_BLOCKED", ""},
      {399, R"({"error":"x"})", "CV_REDIRECT_BLOCKED", ""},
      {405, R"({"error":"x"})", "CV_ENDPOINT_MISSING", ""},
      {413, R"({"error":"太大了"})", "CV_REQUEST_INVALID", ""},
      // 401, whatever the body.
      {401, "", "CV_SESSION_EXPIRED", ""},
      {401, R"({"error":"请先修改初始密码"})", "CV_SESSION_EXPIRED", ""},
      // 403: only the exact change-password message is special.
      {403, R"({"error":"请先修改初始密码"})", "CV_PASSWORD_CHANGE_REQUIRED", ""},
      {403, R"({"error":"请先修改初始密码 "})", "CV_FORBIDDEN", ""},
      {403, R"({"error":"无权查看"})", "CV_FORBIDDEN", ""},
      {403, "", "CV_FORBIDDEN", ""},
      // 404: unknown operation versus a record the service did not find.
      {404, R"({"error":"业务接口不存在"})", "CV_ENDPOINT_MISSING", ""},
      {404, "", "CV_ENDPOINT_MISSING", ""},
      {404, R"({"error":""})", "CV_ENDPOINT_MISSING", ""},
      {404, R"({"error":"联系人不存在"})", "", "联系人不存在"},
      // Everything else: the message as it stands, or CV_REQUEST_INVALID.
      {400, R"({"error":"姓名不能为空"})", "", "姓名不能为空"},
      {409, R"({"error":"<已存在> & 冲突"})", "", "<已存在> & 冲突"},
      {400, R"({"error":"保留空白 "} trailing)", "", "保留空白 "},
      {400, "", "CV_REQUEST_INVALID", ""},
      {400, "not json", "CV_REQUEST_INVALID", ""},
      {400, R"({"message":"x"})", "CV_REQUEST_INVALID", ""},
      {400, R"({"error":42})", "CV_REQUEST_INVALID", ""},
      {400, R"(["x"])", "CV_REQUEST_INVALID", ""},
      {400, "null", "CV_REQUEST_INVALID", ""},
      {422, R"({"error":"x",)", "CV_REQUEST_INVALID", ""},
      // Read to 1 MiB: a value cut by the limit gives no message, a complete
      // value before the limit is read even when more follows.
      {400, R"({"error":"x","pad":")" + big + R"("})", "CV_REQUEST_INVALID", ""},
      {400, R"({"error":"前面完整"})" + std::string(2u << 20, ' '), "", "前面完整"},
  };
  FixtureServer fx;
  Client client(fx.url());
  for (const auto& c : cases) {
    // Cut to 40 bytes because two of the bodies are over 2 MiB and would flood the failure output.
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 40));
    answer(fx, kPath, c.status, c.body);
    auto got = client.call<Sample>(Context::background(), "T", "people.list", std::nullopt);
    ASSERT_FALSE(got.has_value());
    const Error& e = got.error();
    if (c.code.empty()) {
      // A plain error has an empty code and carries the service's message as it came, without
      // brackets and without a cause.
      EXPECT_EQ(e.code(), "");
      EXPECT_EQ(e.text(), c.text);
      EXPECT_EQ(e.cause(), nullptr);
    } else {
      EXPECT_EQ(e.code(), c.code);
      // A coded error's text is just the bracketed code: the 429 case gives "[CV_RATE_LIMITED]",
      // and the message the service sent does not appear in it.
      EXPECT_EQ(e.text(), "[" + c.code + "]");
      // Expiry is the one rule with a cause. The session runtime recognizes it through is(), so
      // losing the cause would leave the code right but the expiry unnoticed.
      if (c.status == 401) {
        ASSERT_NE(e.cause(), nullptr);
        EXPECT_TRUE(e.is(identity::kErrSessionExpired));
        EXPECT_EQ(e.cause()->text(), "登录状态已失效");
      } else {
        EXPECT_EQ(e.cause(), nullptr);
      }
    }
  }
}

// Builds responses by hand so that the body length and bodyError can be set independently of what
// a transport would deliver.
TEST(DecodeErrorTest, BodyLimitAndReadFailureWithoutTransport) {
  // The limit holds even when a transport hands over more than 1 MiB.
  platform::HttpResponse cut{.status = 400,
                             .headers = {},
                             .body = R"({"error":"x","pad":")" + std::string(kErrorBodyLimit, 'a') +
                                     R"("})",
                             .bodyError = std::nullopt};
  // The text before the padding is 20 bytes, so the 1 MiB limit falls inside "pad". The "error"
  // key was already seen by then, but the object is not whole, so there is no message and the 400
  // becomes CV_REQUEST_INVALID.
  EXPECT_EQ(decodeError(cut).code(), "CV_REQUEST_INVALID");

  // A body that broke off while being read: the object read whole before the
  // break is the message; one cut in the middle carries none.
  platform::HttpResponse whole{.status = 400,
                               .headers = {},
                               .body = R"({"error":"已读完"})",
                               .bodyError = Error::plain("connection reset")};
  // The recorded bodyError does not override a message that was read whole.
  EXPECT_EQ(decodeError(whole).text(), "已读完");
  platform::HttpResponse broken{.status = 400,
                                .headers = {},
                                .body = R"({"error":"半截)",
                                .bodyError = Error::plain("connection reset")};
  EXPECT_EQ(decodeError(broken).code(), "CV_REQUEST_INVALID");
}

// Answers the first request on a raw connection with `head` and `body`, then
// resets the connection before the promised length has been sent.
corvane::testing::RawServer answerThenReset(std::string head, std::string body) {
  // head and body are copied into the handler, which outlives this call. The caller's head must
  // end in CRLF and must leave out both Content-Length and the blank line, since those are
  // appended below.
  return corvane::testing::RawServer([head, body](int fd, const corvane::testing::StopSignal&) {
    std::string got;
    char buf[4096];
    // Waits for the blank line that ends the request headers, which may arrive over several reads.
    // The request body is not waited for.
    while (got.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      // Zero means the peer closed and a negative value is a read error; either way there is
      // nobody to answer.
      if (n <= 0) return;
      got.append(buf, static_cast<std::size_t>(n));
    }
    // Promises 100 bytes more than are sent: the 28-byte person record below is announced as 128.
    // The client therefore keeps waiting for more when the reset arrives.
    const std::string out = head + "Content-Length: " + std::to_string(body.size() + 100) +
                            "\r\n\r\n" + body;
    (void)::write(fd, out.data(), out.size());
    // Gives the client time to take in the bytes already sent, because a reset can discard data
    // the receiver has not read yet.
    std::this_thread::sleep_for(100ms);
    // Lingering switched on with a time of zero makes the close of this socket send a reset
    // instead of an orderly end of stream.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  });
}

// Covers the three outcomes of a broken stream: a whole success value, a whole error object, and a
// first value cut in the middle. Only the last is reported as a connection failure.
TEST(CallTest, ACompleteAnswerBeforeABrokenStreamCounts) {
  {
    // The saved record arrived whole: the save did not fail.
    auto srv = answerThenReset("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n",
                               R"({"id":"p-1","name":"张三"})");
    Client client(srv.url());
    auto got = client.call<people::Person>(Context::background(), "T", "people.create", Json::object());
    ASSERT_TRUE(got.has_value()) << got.error().text();
    EXPECT_EQ(got->id, "p-1");
  }
  {
    // The refusal arrived whole: its message is shown.
    auto srv = answerThenReset("HTTP/1.1 400 Bad Request\r\n", R"({"error":"姓名不能为空"})");
    Client client(srv.url());
    auto got = client.call<Json>(Context::background(), "T", "people.create", Json::object());
    ASSERT_THAT(got, FailsWithText("姓名不能为空"));
  }
  {
    // Cut inside the first value: the break is what is reported.
    auto srv = answerThenReset("HTTP/1.1 200 OK\r\n", R"({"id":"p-1","na)");
    Client client(srv.url());
    auto got = client.call<people::Person>(Context::background(), "T", "people.create", Json::object());
    // The text reading finds no whole value here, so readAnswer decides, and it reports the break
    // rather than CV_RESPONSE_INVALID: the answer was interrupted, not malformed.
    EXPECT_THAT(got, FailsWithCode("CV_CONNECTION_INTERRUPTED"));
  }
}

TEST(CallTest, SuccessBodies) {
  FixtureServer fx;
  Client client(fx.url());
  // Replaces the registered answer and calls once, so each use below is one independent exchange.
  auto call = [&](const std::string& body) {
    answer(fx, kPath, 200, body);
    return client.call<Sample>(Context::background(), "T", "people.list", std::nullopt);
  };

  // Mixes an unknown nested key, present keys and missing ones: the first is dropped, and flag and
  // ref keep their defaults.
  auto extra = call(R"({"name":"甲","unknown":{"deep":[1,2]},"count":3,"tags":["a"]})");
  ASSERT_TRUE(extra.has_value()) << extra.error().text();
  EXPECT_EQ(extra->name, "甲");
  EXPECT_EQ(extra->count, 3);
  EXPECT_FALSE(extra->flag);
  EXPECT_EQ(extra->tags, std::vector<std::string>{"a"});
  EXPECT_FALSE(extra->ref.has_value());

  // Only the first value is read.
  auto trailing = call(R"({"name":"乙"} {"name":"丙"} garbage)");
  ASSERT_TRUE(trailing.has_value()) << trailing.error().text();
  EXPECT_EQ(trailing->name, "乙");

  // A literal null is a success that yields a default record, unlike an empty body, which fails
  // below.
  auto null = call("null");
  ASSERT_TRUE(null.has_value());
  EXPECT_EQ(null->name, "");

  // Empty, blank, not JSON, cut short, a wrong type inside a field and a wrong type for the record
  // itself. All must end in the same code, with the decoding error kept as the cause.
  for (const std::string body : {"", "   \n", "<html>oops</html>", R"({"name":)",
                                 R"({"name":5})", R"([1,2])"}) {
    SCOPED_TRACE(body);
    auto got = call(body);
    ASSERT_THAT(got, FailsWithCode("CV_RESPONSE_INVALID"));
    EXPECT_NE(got.error().cause(), nullptr);
  }
}

// A list answer has two layers: the Result says whether the call worked, and the optional inside
// says whether there was a list. null gives success with no list, [] gives success with an empty
// one.
TEST(CallTest, ListAnswers) {
  FixtureServer fx;
  Client client(fx.url());
  using List = std::optional<std::vector<Sample>>;

  answer(fx, kPath, 200, "null");
  auto absent = client.call<List>(Context::background(), "T", "people.list", std::nullopt);
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());

  answer(fx, kPath, 200, "[]");
  auto empty = client.call<List>(Context::background(), "T", "people.list", std::nullopt);
  ASSERT_TRUE(empty.has_value());
  ASSERT_TRUE(empty->has_value());
  EXPECT_TRUE((*empty)->empty());

  // Uses 201 to show that success means any 2xx status, not just 200.
  answer(fx, kPath, 201, R"([{"name":"a"},{"name":"b","count":2}])");
  auto two = client.call<List>(Context::background(), "T", "people.list", std::nullopt);
  ASSERT_TRUE(two.has_value());
  ASSERT_EQ((*two)->size(), 2u);
  EXPECT_EQ((**two)[1].count, 2);
}

// Sends four requests with distinct tokens, then checks each recorded one by position, so the
// calls, tokens and paths must stay in the same order.
TEST(CallTest, ExactRequestOnTheWire) {
  FixtureServer fx;
  answer(fx, "/api/v1/business/people.create", 200, "{}");
  answer(fx, "/api/v1/business/people.list", 200, "[]");
  answer(fx, "/api/v1/business/people.get", 200, "{}");
  Client client(fx.url());
  const auto ctx = Context::background();

  Sample input{.name = "<b>A & B</b>", .count = 0, .flag = false, .tags = std::nullopt,
               .ref = std::nullopt};
  ASSERT_TRUE(client.call<Sample>(ctx, "tok-1", "people.create", encode(input)));
  ASSERT_TRUE(client.call<Json>(ctx, "tok-2", "people.list", std::nullopt));
  ASSERT_TRUE(client.call<Json>(ctx, "tok-3", "people.get", Json{{"id", ""}}));
  // A large body must not make the transport add "Expect: 100-continue".
  Sample large{.name = std::string(64 * 1024, 'n')};
  ASSERT_TRUE(client.call<Sample>(ctx, "tok-4", "people.create", encode(large)));

  const auto seen = fx.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].body,
            "{\"name\":\"\\u003cb\\u003eA \\u0026 B\\u003c/b\\u003e\",\"count\":0,"
            "\"flag\":false,\"tags\":null,\"ref\":null}\n");
  // Without input the body is a bare "{}" with no newline, because it does not pass through
  // encodeBody.
  EXPECT_EQ(seen[1].body, "{}");
  EXPECT_EQ(seen[2].body, "{\"id\":\"\"}\n");

  const std::vector<std::string> tokens = {"tok-1", "tok-2", "tok-3", "tok-4"};
  const std::vector<std::string> paths = {"/api/v1/business/people.create", kPath,
                                          "/api/v1/business/people.get",
                                          "/api/v1/business/people.create"};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].method, "POST");
    EXPECT_EQ(seen[i].path, paths[i]);
    std::set<std::string> names;
    for (const auto& [k, v] : seen[i].headers) {
      std::string lower;
      // Header names are case-insensitive, so they are lowered before comparing. The cast matters
      // because tolower is undefined for negative char values.
      for (char c : k) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      names.insert(lower);
    }
    // Compares the full set, so any header the transport adds on its own, such as Expect, fails
    // the test.
    EXPECT_EQ(names, (std::set<std::string>{"host", "content-type", "authorization",
                                            "content-length"}));
    EXPECT_EQ(seen[i].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[i].header("Authorization"), "Bearer " + tokens[i]);
  }
}

TEST(CallTest, TrailingSlashesOfTheBaseURL) {
  FixtureServer fx;
  answer(fx, kPath, 200, "[]");
  for (const std::string suffix : {"", "/", "//"}) {
    Client client(fx.url() + suffix);
    // The reported base URL is the trimmed one, so "", "/" and "//" all give the same value and
    // the same request path.
    EXPECT_EQ(client.baseURL(), fx.url());
    ASSERT_TRUE(client.call<Json>(Context::background(), "T", "people.list", std::nullopt));
  }
  for (const auto& s : fx.requests()) EXPECT_EQ(s.path, kPath);
}

TEST(CallTest, RedirectIsNeverFollowed) {
  FixtureServer fx;
  FixtureServer elsewhere;
  fx.on("POST", kPath, [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", elsewhere.url() + kPath);
  });
  // The target would answer successfully, so a client that followed the redirect would return a
  // value instead of CV_REDIRECT_BLOCKED.
  answer(elsewhere, kPath, 200, "[]");
  Client client(fx.url());
  auto got = client.call<Json>(Context::background(), "T", "people.list", std::nullopt);
  EXPECT_THAT(got, FailsWithCode("CV_REDIRECT_BLOCKED"));
  // One request here and none at the target show that the call was neither repeated nor forwarded.
  EXPECT_EQ(fx.requests().size(), 1u);
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(CallTest, NoAnswer) {
  {
    Client client("http://127.0.0.1:" + std::to_string(corvane::testing::closedPort()));
    auto got = client.call<Json>(Context::background(), "T", "people.list", std::nullopt);
    ASSERT_THAT(got, FailsWithCode("CV_CONNECTION_REFUSED"));
    EXPECT_NE(got.error().cause(), nullptr);
  }

  FixtureServer fx;
  // Holds the request without answering, so the calls below can end only through cancellation or a
  // time limit.
  fx.on("POST", kPath, [&](const httplib::Request&, httplib::Response&) { fx.stall(); });
  {
    // Cancelled by the caller while the service is silent.
    Client client(fx.url());
    auto ctx = Context::background().withCancel();
    // call() blocks this thread, so the cancel has to come from another. The thread takes ctx by
    // value, and cancelling that copy also cancels the one passed to the call.
    std::thread canceller([ctx] {
      std::this_thread::sleep_for(150ms);
      ctx.cancel();
    });
    auto got = client.call<Json>(ctx, "T", "people.list", std::nullopt);
    // Joined before the assertion: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    canceller.join();
    ASSERT_THAT(got, FailsWithCode("CV_CANCELLED"));
  }
  {
    // The caller's deadline passes.
    Client client(fx.url());
    auto got = client.call<Json>(Context::background().withTimeout(150ms), "T", "people.list",
                                 std::nullopt);
    ASSERT_THAT(got, FailsWithCode("CV_TIMEOUT"));
  }
  {
    // The client's own whole-exchange limit.
    Client client(fx.url(), 200ms);
    // The background context sets no deadline, so only the client's 200 ms limit can end this
    // call. It gives the same code as the caller's deadline above.
    auto got = client.call<Json>(Context::background(), "T", "people.list", std::nullopt);
    ASSERT_THAT(got, FailsWithCode("CV_TIMEOUT"));
  }
}

TEST(CallTest, RequestsThatCannotBeMade) {
  FixtureServer fx;
  answer(fx, kPath, 200, "[]");
  {
    // A base URL that does not parse.
    Client client("http://127.0.0.1:99999999");
    auto got = client.call<Json>(Context::background(), "T", "people.list", std::nullopt);
    ASSERT_THAT(got, FailsWithCode("CV_CONFIG_INVALID"));
    ASSERT_NE(got.error().cause(), nullptr);
  }
  {
    // A token that would add header lines of its own is never sent; no
    // service knows it, so the session counts as expired.
    Client client(fx.url());
    // The third token needs the explicit length 3, since building a string from a plain literal
    // would stop at the NUL and leave just "T".
    for (const std::string& token : {std::string("T\r\nX-Injected: 1"), std::string("T\n"),
                                    std::string("T\0U", 3)}) {
      auto got = client.call<Json>(Context::background(), token, "people.list", std::nullopt);
      ASSERT_THAT(got, FailsWithCode("CV_SESSION_EXPIRED"));
      EXPECT_TRUE(got.error().is(identity::kErrSessionExpired));
    }
    // Checked after all three tokens: the refusal happens before anything is sent.
    EXPECT_TRUE(fx.requests().empty());
  }
}

}  // namespace
}  // namespace corvane::business
