/*
 * Starts real shells on free loopback ports and checks over HTTP what they answer and, through a
 * run counter, what they refuse to run. The fixture fills an operation table, startShell() binds a
 * shell to it and points a client at the chosen port, and the tests then send requests with or
 * without the shell's token. Raw sockets take over where a request must be left unfinished or
 * oversized, and Node runs the served script against a live shell. The listen address parser and
 * the HTML injection are tested as plain functions, without a server.
 */
#include "shell/serve.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/raw_client.h"

namespace corvane::shell {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The argument type of the Record operation; its one string member lets a test send JSON that
// parses but has the wrong shape.
struct Sample {
  std::string name;
};
CORVANE_RECORD(Sample, name)

// Operations whose runs are counted, so a refused request is proven not to
// have reached them.
class BrowserShellTest : public ::testing::Test {
 protected:
  // Fills the table before any shell exists, because the table must not change while a shell runs.
  // A test that needs a further operation adds it before calling startShell().
  void SetUp() override {
    // A call without an argument yields JSON null, so an empty body can be told from an empty
    // object.
    table_.add("Echo", [this](const std::optional<Json>& arg) -> Result<Json> {
      ++runs_;
      return arg ? *arg : Json(nullptr);
    });
    table_.add("Fail", [this](const std::optional<Json>&) -> Result<Json> {
      ++runs_;
      return fail(Error::failure("CV_TIMEOUT"));
    });
    table_.add("Record", [this](const std::optional<Json>& arg) -> Result<Json> {
      // Counted before the argument is read, so a call with an unusable argument still counts as a
      // run.
      ++runs_;
      auto in = app::recordArgument<Sample>(arg);
      if (!in) return fail(in.error());
      return Json{{"hello", in->name}};
    });
    // Not counted in runs_; tests that check the counter should call one of the other operations.
    table_.add("Nothing", [](const std::optional<Json>&) -> Result<Json> { return Json(nullptr); });
  }

  // Returns void because ASSERT_TRUE needs that. Null assets select the built-in ones, so a test
  // about missing assets has to pass an empty set instead.
  void startShell(const EmbeddedAssets* assets = nullptr) {
    ServeOptions options;
    options.assets = assets;
    auto shell = BrowserShell::start(table_, options);
    ASSERT_TRUE(shell.has_value()) << shell.error().text();
    shell_ = std::move(*shell);
    // Created only now because the port is chosen when the shell binds. Unless a test overrides
    // it, the client sends this address and port as Host, which is what the shell demands.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", shell_->port());
    client_->set_read_timeout(10, 0);
  }

  std::string hostHeader() const { return "127.0.0.1:" + std::to_string(shell_->port()); }

  // Sends just the headers it is given, so a test can leave out or falsify the token; call() is
  // the variant with the right one.
  httplib::Result post(const std::string& op, const std::string& body,
                       httplib::Headers headers) {
    return client_->Post(("/bridge/" + op).c_str(), headers, body, "application/json");
  }
  httplib::Result call(const std::string& op, const std::string& body) {
    return post(op, body, {{"X-Corvane-Token", shell_->token()}});
  }

  // Declared before shell_ because members are destroyed in reverse order: the shell stops and
  // joins its threads while the table and the counter its operations use still exist.
  app::OperationTable table_;
  // Atomic because operations increment it on the shell's threads while the test thread reads it.
  std::atomic<int> runs_{0};
  std::unique_ptr<BrowserShell> shell_;
  std::unique_ptr<httplib::Client> client_;
};

TEST(BrowserShellListen, LoopbackOnly) {
  struct Case {
    std::string address;
    bool ok;
    int port;
  };
  // Covers both ends of the port range: 65535 is accepted and 65536 refused. No colon means port
  // 0, but a colon with no digits after it is an error. The name localhost is refused too, since
  // only 127.x.x.x literals count.
  const Case cases[] = {
      {"127.0.0.1:8090", true, 8090}, {"127.0.0.1", true, 0},      {"127.0.0.1:0", true, 0},
      {"127.1.2.3:65535", true, 65535}, {"0.0.0.0:8090", false, 0}, {"192.168.1.5:80", false, 0},
      {"localhost:80", false, 0},    {"[::1]:80", false, 0},       {"127.0.0.1:65536", false, 0},
      {"127.0.0.1:", false, 0},      {"127.0.0.1:8a", false, 0},   {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto got = parseListenAddress(c.address);
    ASSERT_EQ(got.has_value(), c.ok);
    // A refused address holds an error and no value, so the port may be read only for accepted
    // ones.
    if (c.ok) {
      EXPECT_EQ(got->port, c.port);
    }
  }
  EXPECT_THAT(parseListenAddress("10.0.0.1:80").error().text(), HasSubstr("本机回环地址"));
}

TEST_F(BrowserShellTest, StartPrintsTokenOfFreshRandomBytes) {
  startShell();
  EXPECT_GT(shell_->port(), 0);
  EXPECT_EQ(shell_->token().size(), 64u);
  EXPECT_EQ(shell_->token().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(shell_->url(),
            "http://" + hostHeader() + "/?token=" + shell_->token());
  // Runs beside the first shell on the same table; port 0 gives it a port of its own, so the two
  // do not clash.
  auto other = BrowserShell::start(table_, ServeOptions{});
  ASSERT_TRUE(other.has_value());
  EXPECT_NE((*other)->token(), shell_->token());
}

TEST_F(BrowserShellTest, CallAnswersResultOrErrorText) {
  startShell();
  auto echo = call("Echo", R"({"a":[1,"<&>"]})");
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->status, 200);
  // Compared as parsed JSON, so key order, spacing and the way characters are escaped do not
  // matter.
  EXPECT_EQ(Json::parse(echo->body), (Json{{"ok", true}, {"result", {{"a", {1, "<&>"}}}}}));

  auto none = call("Nothing", "");
  ASSERT_TRUE(none);
  EXPECT_EQ(Json::parse(none->body), (Json{{"ok", true}, {"result", nullptr}}));

  auto failed = call("Fail", "");
  ASSERT_TRUE(failed);
  // A failing operation is still a successful HTTP exchange; the failure shows only in the body.
  EXPECT_EQ(failed->status, 200);
  EXPECT_EQ(Json::parse(failed->body), (Json{{"ok", false}, {"error", "[CV_TIMEOUT]"}}));
}

TEST_F(BrowserShellTest, RefusedRequestsRunNothing) {
  startShell();
  const std::string token = shell_->token();
  std::string wrong = token;
  // Swaps one digit for another valid hex digit, so length and alphabet stay right and only
  // comparing the value can refuse it.
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  const std::string origin = "http://" + hostHeader();
  struct Case {
    std::string what;
    httplib::Headers headers;
    int status;
  };
  // The Host and Origin cases carry the correct token, so the 403 can only come from the header
  // under test. The prefix and the extended token catch a comparison that stops at the shorter
  // length.
  const Case cases[] = {
      {"no token", {}, 403},
      {"wrong token", {{"X-Corvane-Token", wrong}}, 403},
      {"token prefix", {{"X-Corvane-Token", token.substr(0, 32)}}, 403},
      {"token plus", {{"X-Corvane-Token", token + "0"}}, 403},
      {"host name", {{"X-Corvane-Token", token}, {"Host", "localhost:" + std::to_string(shell_->port())}}, 403},
      {"rebinding host", {{"X-Corvane-Token", token}, {"Host", "evil.example"}}, 403},
      {"other origin", {{"X-Corvane-Token", token}, {"Origin", "http://evil.example"}}, 403},
      {"null origin", {{"X-Corvane-Token", token}, {"Origin", "null"}}, 403},
      {"origin other port", {{"X-Corvane-Token", token}, {"Origin", "http://127.0.0.1:1"}}, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto res = post("Echo", "{}", c.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
    EXPECT_EQ(Json::parse(res->body)["ok"], false);
  }
  EXPECT_EQ(runs_.load(), 0);

  // The counterpart to the refusals: the same call with the shell's own origin raises the counter
  // from 0 to 1, which shows that the zero above means something.
  auto same = post("Echo", "{}", {{"X-Corvane-Token", token}, {"Origin", origin}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
  EXPECT_EQ(runs_.load(), 1);
}

// Hostile clients over raw sockets: nothing is read before the request is
// known to come from the page, sizes are bounded, and a crowd of slow or idle
// connections does not keep a call from being answered.
TEST_F(BrowserShellTest, HostileClientsAreRefusedEarlyAndDoNotStallCalls) {
  using corvane::testing::RawAnswer;
  using corvane::testing::RawClient;
  using namespace std::chrono_literals;
  startShell();
  const std::string host = "Host: " + hostHeader() + "\r\n";
  const std::string token = "X-Corvane-Token: " + shell_->token() + "\r\n";
  // Left without the closing blank line, so each block below can add the token or end the head as
  // it is.
  const std::string chunked = "POST /bridge/Echo HTTP/1.1\r\n" + host +
                              "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n";
  // The size line is hexadecimal: 100000 is 1,048,576 bytes, so each chunk carries exactly 1 MiB.
  const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  {
    SCOPED_TRACE("no token: refused on the head alone, body never read");
    RawClient cli(shell_->port());
    // Ends the head and sends no chunk at all; a server that waited for the body first could not
    // answer within the 3 seconds.
    cli.send(chunked + "\r\n");
    RawAnswer a = cli.read(3s);
    EXPECT_EQ(a.status, 403);
    EXPECT_TRUE(cli.closedByPeer());
  }
  {
    SCOPED_TRACE("with token: chunked body past the limit");
    RawClient cli(shell_->port());
    cli.send(chunked + token + "\r\n");
    // 24 chunks of 1 MiB pass the 16 MiB limit, and the closing zero-length chunk is never sent,
    // so the refusal has to come while the body is still open.
    for (int i = 0; i < 24; ++i) cli.send(chunk, 300ms);  // 24 MiB and more to come
    RawAnswer a = cli.read();
    EXPECT_EQ(a.status, 413);
    EXPECT_EQ(Json::parse(a.body), (Json{{"ok", false}, {"error", "请求内容过大"}}));
    EXPECT_TRUE(cli.closedByPeer());
  }
  {
    SCOPED_TRACE("endless header lines");
    RawClient cli(shell_->port());
    std::string head = "GET / HTTP/1.1\r\n" + host;
    // The lines are short, about 2 KB in total, so it is their number rather than their size that
    // is put to the test.
    for (int i = 0; i < 150; ++i) head += "X-Pad-" + std::to_string(i) + ": p\r\n";
    cli.send(head + "\r\n");
    EXPECT_EQ(cli.read().status, 431);
  }
  EXPECT_EQ(runs_.load(), 0);
  {
    SCOPED_TRACE("200 slow and idle connections");
    // Owns the connections so that they stay open until the block ends, after the real call has
    // been answered.
    std::vector<std::unique_ptr<RawClient>> crowd;
    // Two connections per pass make 200, each holding a thread; that stays below the default of
    // 256 and leaves room for the call.
    for (int i = 0; i < 100; ++i) {
      crowd.push_back(std::make_unique<RawClient>(shell_->port()));
      crowd.back()->send("GET / HTTP/1.1\r\n" + host);  // never finished
      crowd.push_back(std::make_unique<RawClient>(shell_->port()));
      crowd.back()->send("GET /corvane-bridge.js HTTP/1.1\r\n" + host + "\r\n");  // then left open
    }
    // Gives the shell time to take up the crowd, so the call really competes with it.
    std::this_thread::sleep_for(300ms);
    RawClient cli(shell_->port());
    // Content-Length matches the 7 bytes of {"a":1}; a larger value would leave the shell waiting
    // for more.
    cli.send("POST /bridge/Echo HTTP/1.1\r\n" + host + token + "Content-Length: 7\r\n\r\n{\"a\":1}");
    RawAnswer a = cli.read(3s);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(runs_.load(), 1);
  }
}

TEST_F(BrowserShellTest, MethodAndNameRules) {
  startShell();
  // The token is valid, so a 405 below is owed to the method and not to missing rights.
  httplib::Headers auth{{"X-Corvane-Token", shell_->token()}};
  auto get = client_->Get("/bridge/Echo", auth);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");
  for (auto* method : {"PUT", "DELETE", "OPTIONS", "PATCH"}) {
    SCOPED_TRACE(method);
    httplib::Request req;
    req.method = method;
    req.path = "/bridge/Echo";
    req.headers = auth;
    auto res = client_->send(req);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 405);
  }
  auto unknown = call("DropEverything", "{}");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(Json::parse(unknown->body)["error"], "未知的操作：DropEverything");
  EXPECT_EQ(runs_.load(), 0);
}

TEST_F(BrowserShellTest, BadInputIsExplainedAndShellKeepsServing) {
  startShell();
  struct Case {
    std::string op;
    std::string body;
    std::string wantPrefix;
  };
  // The first two bodies are not JSON at all, the second not even valid UTF-8. The Record bodies
  // do parse but cannot become a Sample: a number, an array, and an object whose name is not a
  // string.
  const Case cases[] = {
      {"Echo", "{\"a\":", "参数不是有效的 JSON："},
      {"Echo", "\xff\xfe", "参数不是有效的 JSON："},
      {"Record", "42", "参数格式不正确："},
      {"Record", "[1,2]", "参数格式不正确："},
      {"Record", "{\"name\":7}", "参数格式不正确："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op + " " + c.body);
    auto res = call(c.op, c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    auto j = Json::parse(res->body);
    EXPECT_EQ(j["ok"], false);
    EXPECT_THAT(j["error"].get<std::string>(), StartsWith(c.wantPrefix));
  }
  // A good call after the bad ones shows the shell still works; the spaces around x must come back
  // untrimmed.
  auto good = call("Record", R"({"name":" x "})");
  ASSERT_TRUE(good);
  EXPECT_EQ(Json::parse(good->body)["result"], (Json{{"hello", " x "}}));
}

TEST_F(BrowserShellTest, OperationsRunConcurrently) {
  // Each call waits until 16 calls are inside at once; a serializing shell
  // would leave every call waiting until its time-out.
  constexpr int kCalls = 16;
  std::mutex mu;
  std::condition_variable cv;
  int inside = 0;
  // Captures the locals by reference, so they must outlive every call; collecting all the futures
  // at the end ensures that.
  table_.add("Gather", [&](const std::optional<Json>&) -> Result<Json> {
    std::unique_lock<std::mutex> lock(mu);
    ++inside;
    cv.notify_all();
    // The count never falls, so once the 16th call raises it to 16 the condition holds for all of
    // them. If calls ran one by one, the first would wait 10 seconds and answer false.
    const bool all = cv.wait_for(lock, std::chrono::seconds(10), [&] { return inside >= kCalls; });
    return Json(all);
  });
  startShell();
  std::vector<std::future<bool>> calls;
  for (int i = 0; i < kCalls; ++i) {
    calls.push_back(std::async(std::launch::async, [this] {
      // One client per thread, because a shared httplib::Client sends its requests one after
      // another and would itself serialize the calls.
      httplib::Client c("127.0.0.1", shell_->port());
      // Longer than the 10 seconds an operation may wait, so a failed gathering arrives as a false
      // result instead of a client time-out.
      c.set_read_timeout(20, 0);
      auto res = c.Post("/bridge/Gather", {{"X-Corvane-Token", shell_->token()}}, "", "text/plain");
      return res && Json::parse(res->body)["result"] == true;
    }));
  }
  for (auto& f : calls) EXPECT_TRUE(f.get());
}

TEST_F(BrowserShellTest, PageWithoutBuiltInInterface) {
  // Empty but not null: a null pointer would select the built-in assets.
  MapAssets none;
  startShell(&none);
  auto res = client_->Get("/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_THAT(res->get_header_value("Content-Type"), StartsWith("text/html"));
  EXPECT_THAT(res->body, HasSubstr("没有内置界面"));
}

TEST_F(BrowserShellTest, ServesAssetsWithBridgeFirst) {
  MapAssets assets;
  assets.put("index.html",
             "<!doctype html><html><head><meta charset=\"UTF-8\">"
             "<script type=\"module\" src=\"/assets/index-1.js\"></script></head><body></body></html>",
             "text/html; charset=utf-8");
  assets.put("assets/index-1.js", "console.log(1)", "text/javascript");
  startShell(&assets);

  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // Searching for <head> and the tag as one string demands that nothing stands between them.
  const auto bridgeAt = page->body.find("<head><script src=\"/corvane-bridge.js\"></script>");
  ASSERT_NE(bridgeAt, std::string::npos);
  EXPECT_LT(bridgeAt, page->body.find("/assets/index-1.js"));
  // The page itself must not reveal the token, since GET / is answered without one.
  EXPECT_EQ(page->body.find(shell_->token()), std::string::npos);
  // The window's policy, except that the page reaches its own origin for
  // the bridge calls and nothing else.
  const std::string csp = page->get_header_value("Content-Security-Policy");
  EXPECT_THAT(csp, HasSubstr("default-src 'self'"));
  // The semicolon is part of the match, so an extra source after 'self', such as 'unsafe-inline',
  // would fail here.
  EXPECT_THAT(csp, HasSubstr("script-src 'self';"));
  EXPECT_THAT(csp, HasSubstr("connect-src 'self';"));
  EXPECT_THAT(csp, HasSubstr("object-src 'none'"));
  EXPECT_THAT(csp, HasSubstr("frame-ancestors 'none'"));

  auto script = client_->Get("/assets/index-1.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log(1)");
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript");

  auto missing = client_->Get("/assets/none.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  // Pages are guarded by Host as well: a rebinding host name gets nothing.
  auto rebound = client_->Get("/", {{"Host", "evil.example"}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
}

TEST(BrowserShellPage, StartOfHead) {
  const std::string tag = "<script src=\"/corvane-bridge.js\"></script>";
  struct Case {
    std::string html;
    std::string want;
  };
  // Tag and attribute case must not matter, and <head> may carry attributes. <header> starts with
  // the same letters but is no head; without a head the tag goes to the very front, and empty
  // input gives the tag alone.
  const Case cases[] = {
      {"<html><head><title>x</title></head></html>",
       "<html><head>" + tag + "<title>x</title></head></html>"},
      {"<!DOCTYPE html><HTML><HEAD lang=\"zh\">x", "<!DOCTYPE html><HTML><HEAD lang=\"zh\">" + tag + "x"},
      {"<html><header>h</header>", tag + "<html><header>h</header>"},
      {"", tag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(injectBridge(c.html), c.want);
  }
}

// Runs the served bridge script in Node against the live shell: window.corvane
// must resolve with the result and reject with the error text itself.
TEST_F(BrowserShellTest, BridgeScriptInNode) {
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  startShell();
  auto script = client_->Get("/corvane-bridge.js");
  ASSERT_TRUE(script);
  ASSERT_EQ(script->status, 200);

  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("corvane-bridge-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is complete before Node
  // reads it.
  std::ofstream(dir / "bridge.js") << script->body;
  // Supplies what a browser page would have: a window whose location carries the token, and a
  // fetch that puts the base address before the script's relative paths, which Node's own fetch
  // rejects. Whatever happens, the outcome is meant to be one line of JSON on standard output.
  std::ofstream(dir / "harness.js")
      << "const fs = require('fs');\n"
         "const [base, token, file] = process.argv.slice(2);\n"
         "globalThis.window = { location: { search: '?token=' + token } };\n"
         "const realFetch = fetch;\n"
         "globalThis.fetch = (url, init) => realFetch(base + url, init);\n"
         "new Function(fs.readFileSync(file, 'utf8'))();\n"
         "(async () => {\n"
         "  const out = {};\n"
         "  out.names = Object.keys(window.corvane).sort();\n"
         "  out.echo = await window.corvane.Echo({ a: '<b>' });\n"
         "  out.none = await window.corvane.Echo();\n"
         "  try { await window.corvane.Fail(); } catch (e) { out.fail = e; }\n"
         "  try { await window.corvane.Record(42); } catch (e) { out.bad = e; }\n"
         "  console.log(JSON.stringify(out));\n"
         "})().catch((e) => { console.log(JSON.stringify({ crashed: String(e) })); });\n";
  // The arguments follow the harness's order: base, token, file. Standard error is merged in, so a
  // Node failure shows up in the assertion message below.
  const std::string cmd = "/usr/bin/node " + (dir / "harness.js").string() + " http://" +
                          hostHeader() + " " + shell_->token() + " " +
                          (dir / "bridge.js").string() + " 2>&1";
  std::string output;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  // With exceptions off, unreadable output becomes a discarded value; empty output, as after a
  // failed popen, ends the same way.
  auto j = Json::parse(output, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << output;
  // The harness sorts the names, so the order of the table does not matter.
  EXPECT_EQ(j["names"], (Json{"Echo", "Fail", "Nothing", "Record"}));
  EXPECT_EQ(j["echo"], (Json{{"a", "<b>"}}));
  EXPECT_EQ(j["none"], nullptr);
  // Holds only if the script throws the bare string; an Error object would have been serialized as
  // {}.
  EXPECT_EQ(j["fail"], "[CV_TIMEOUT]");
  EXPECT_THAT(j["bad"].get<std::string>(), StartsWith("参数格式不正确："));
}

}  // namespace
}  // namespace corvane::shell
