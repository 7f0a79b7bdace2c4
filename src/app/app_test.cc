/*
 * These tests drive an App the way a shell would, by invoking named operations with JSON text on
 * an OperationTable. startApp() builds the App around a fake credential store, runs startup()
 * under the window context and then binds the operations, so a test holds the returned App for as
 * long as it uses the table. Tests about traffic point the App at a local fixture server and count
 * or inspect the requests it received. Tests about configuration leave the address to the real
 * loader and steer it through environment variables set before the App starts.
 */
#include "app/app.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/test_support.h"
#include "business/catalogue.h"
#include "platform/config.h"
#include "support/error_matchers.h"
#include "support/fixture_server.h"

namespace corvane::app {
namespace {

using corvane::testing::FailsWithCode;
using corvane::testing::FailsWithText;

using corvane::testing::FixtureServer;
using testing::FakeStore;
using ::testing::StartsWith;

// Operations with rules of their own (the session runtime's), and those that
// never involve the service (the status report and the update operations).
const std::set<std::string> kSessionOperations = {"GetAuthState", "LoginIdentity",
                                                  "BootstrapIdentity", "LogoutIdentity"};
// The loops over table_.names() skip these sets, so a newly bound operation listed in neither is
// expected to fail on a bad address and without a token.
const std::set<std::string> kLocalOperations = {
    "GetDatabaseStatus", "AcknowledgeUpdateLaunch", "GetUpdateStatus", "CheckForUpdate",
    "DownloadUpdate",    "SaveUpdatePreferences",   "InstallUpdate"};

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  // A null `value` removes the variable. The name is kept as a pointer and must outlive this
  // object, while setenv copies the value, so a temporary string's c_str() will do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before the change, because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // An empty `old_` means the variable did not exist, so it is removed again rather than set to an
  // empty string.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class AppTest : public ::testing::Test {
 protected:
  // An App whose credential store is the fake; `address` none: the real
  // configuration loader decides.
  std::unique_ptr<App> startApp(std::optional<std::string> address, std::string stored = "") {
    store_ = std::make_shared<FakeStore>(std::move(stored));
    AppOptions options;
    // The closure holds its own copy of the address. With no address, loadAddress stays unset and
    // the App uses its default loader.
    if (address) options.loadAddress = [a = *address]() -> Result<std::string> { return a; };
    // Records the address the App asks a store for, and shares the store so a test can read its
    // counters and token after the operations ran.
    options.makeStore = [this](const std::string& url) -> std::shared_ptr<identity::TokenStore> {
      storeURL_ = url;
      return store_;
    };
    auto app = std::make_unique<App>(std::move(options));
    app->startup(window_);
    app->bindOperations(table_);
    return app;
  }

  // Cancelling this context stands in for the window closing.
  Context window_ = Context::background().withCancel();
  OperationTable table_;
  std::shared_ptr<FakeStore> store_;
  std::string storeURL_;
};

// The interface's list of operation names (frontend/src/bridge/operations.ts)
// and the application's table hold the same names.
TEST_F(AppTest, BindsExactlyTheInterfacesOperations) {
  // The address only has to be accepted: start-up makes no network call and this test invokes no
  // operation.
  auto app = startApp("http://127.0.0.1:1");
  std::ifstream file(CORVANE_INTERFACE_OPERATIONS);
  ASSERT_TRUE(file) << CORVANE_INTERFACE_OPERATIONS;
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const auto begin = source.find("OPERATION_NAMES = [");
  const auto end = source.find("] as const", begin);
  // Both markers are checked before substr, which would throw on a start position of npos.
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string list = source.substr(begin, end - begin);
  std::vector<std::string> want;
  const std::regex quoted("'([A-Za-z]+)'");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted); it != std::sregex_iterator(); ++it) {
    want.push_back((*it)[1].str());
  }
  // The comparison is by position, so the interface may list its names in any order, but a name
  // listed twice there stays twice in `want`.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(table_.names(), want);
}

TEST_F(AppTest, AddressWithPathDisablesEveryServiceOperation) {
  ScopedEnv api("CORVANE_API_URL", "http://127.0.0.1:8088/api");
  auto app = startApp(std::nullopt, "t1");
  EXPECT_EQ(storeURL_, "");
  auto status = table_.invoke("GetDatabaseStatus", "");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, (Json{{"connected", false}, {"message", "[CV_CONFIG_INVALID]"}}));

  for (const auto& name : table_.names()) {
    if (kLocalOperations.count(name)) continue;
    SCOPED_TRACE(name);
    auto got = table_.invoke(name, "");
    EXPECT_THAT(got, FailsWithCode("CV_CONFIG_INVALID"));
    // Even a malformed argument meets the configuration failure first.
    auto bad = table_.invoke(name, "42");
    EXPECT_THAT(bad, FailsWithCode("CV_CONFIG_INVALID"));
  }
  // A token is waiting in the store, yet nothing touched it: loadToken() returns the
  // initialization error before it reaches store_->Get().
  EXPECT_EQ(store_->gets + store_->sets + store_->deletes, 0);
  EXPECT_TRUE(table_.invoke("AcknowledgeUpdateLaunch", "").has_value());
}

// The update preferences need neither a session nor a service address.
TEST_F(AppTest, UpdatePreferencesWorkSignedOutWithABadAddress) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char dir[] = "/tmp/corvane-app-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Both variables point into the temporary directory, to keep the saved preferences away from the
  // real user's files.
  ScopedEnv home("HOME", dir);
  ScopedEnv config("XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str());
  ScopedEnv api("CORVANE_API_URL", "http://127.0.0.1:8088/api");
  auto app = startApp(std::nullopt);
  auto saved = table_.invoke("SaveUpdatePreferences", R"({"autoCheck":false,"autoDownload":true})");
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  auto status = table_.invoke("GetUpdateStatus", "");
  ASSERT_TRUE(status.has_value()) << status.error().text();
  EXPECT_EQ((*status)["preferences"]["autoCheck"], false) << status->dump();
  EXPECT_EQ((*status)["preferences"]["autoDownload"], true) << status->dump();
  std::filesystem::remove_all(dir);
}

TEST_F(AppTest, NoConfigurationUsesTheDefaultAddress) {
  ScopedEnv api("CORVANE_API_URL", nullptr);
  // A path that does not exist keeps a configuration file on the test machine from supplying an
  // address.
  ScopedEnv file("CORVANE_CONFIG_FILE", "/nonexistent/corvane/client.json");
  auto app = startApp(std::nullopt);
  EXPECT_EQ(storeURL_, platform::defaultApiURL());
  EXPECT_EQ(*table_.invoke("GetDatabaseStatus", ""),
            (Json{{"connected", true}, {"message", "团队数据通过认证服务访问"}}));
  // Start-up neither reads the store nor calls anyone.
  EXPECT_EQ(store_->gets, 0);
}

// The fake store holds an empty token, so tokenCall() answers with the session-expired error
// before it runs the request. The session operations are skipped because they do not go through
// that check first; GetAuthState, for one, asks the service for its setup status.
TEST_F(AppTest, WithoutTokenNoRequestLeaves) {
  FixtureServer srv;
  auto app = startApp(srv.url());
  for (const auto& name : table_.names()) {
    if (kLocalOperations.count(name) || kSessionOperations.count(name)) continue;
    SCOPED_TRACE(name);
    auto got = table_.invoke(name, "");
    EXPECT_THAT(got, FailsWithText("登录状态已失效"));
  }
  EXPECT_EQ(srv.requestCount(), 0u);
}

TEST_F(AppTest, AdaptersForwardInputAndResultUnchanged) {
  FixtureServer srv;
  srv.fallback([](const httplib::Request& req, httplib::Response& res) {
    res.status = 200;
    if (req.path == "/api/v1/business/people.list") {
      res.set_content("null", "application/json");
    } else if (req.path == "/api/v1/business/people.create") {
      res.set_content(R"({"id":"p9","name":"  王 芳 ","notInRecord":true})", "application/json");
    } else if (req.path == "/api/v1/team/members/role") {
      res.set_content(R"({"userId":"u2","role":"admin"})", "application/json");
    } else {
      res.set_content("{}", "application/json");
    }
  });
  auto app = startApp(srv.url(), "t1");

  // `arg` is the raw JSON text given to the table, with "" for no argument; `wantBody` is compared
  // byte for byte, including a trailing newline.
  struct Case {
    std::string op;
    std::string arg;
    std::string wantMethodPath;
    std::string wantBody;
  };
  const Case cases[] = {
      {"ListPeople", "", "POST /api/v1/business/people.list", "{}"},
      {"GetPerson", "\"p1\"", "POST /api/v1/business/people.get", "{\"id\":\"p1\"}\n"},
      {"GetProjectWorkspace", "\"\"", "POST /api/v1/business/projects.workspace", "{\"id\":\"\"}\n"},
      {"GetProjectWorkspace", "", "POST /api/v1/business/projects.workspace", "{\"id\":\"\"}\n"},
      {"GetPersonCadence", "\"p1\"", "POST /api/v1/business/engagement.cadence", "{\"id\":\"p1\"}\n"},
      {"CreatePerson", R"({"name":"  王 芳 ","tags":[" a "," a "],"notes":"<b>","unknown":1})",
       "POST /api/v1/business/people.create",
       R"({"name":"  王 芳 ","phone":"","wechat":"","email":"","company":"","role":"",)"
       R"("industry":"","relationship":"","source":"","tags":[" a "," a "],)"
       R"("notes":"\u003cb\u003e","introducerPersonId":""})"
       "\n"},
      {"UpdateTeamMemberRole", R"({"memberId":" u2 ","role":"Admin"})",
       "PATCH /api/v1/team/members/role", "{\"memberId\":\" u2 \",\"role\":\"Admin\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op + " " + c.arg);
    const auto before = srv.requestCount();
    auto got = table_.invoke(c.op, c.arg);
    ASSERT_TRUE(got.has_value()) << got.error().text();
    // Exactly one new request must have arrived; otherwise back() below could be an earlier case's
    // request, or be called on an empty list.
    ASSERT_EQ(srv.requestCount(), before + 1);
    const auto req = srv.requests().back();
    EXPECT_EQ(req.method + " " + req.path, c.wantMethodPath);
    EXPECT_EQ(req.body, c.wantBody);
    EXPECT_EQ(req.header("Authorization"), "Bearer t1");
  }

  // A null answer stays null and does not turn into an empty list.
  EXPECT_EQ(*table_.invoke("ListPeople", ""), Json(nullptr));
  auto created = table_.invoke("CreatePerson", R"({"name":"  王 芳 "})");
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ((*created)["name"], "  王 芳 ");
  // The answer passes through the record type, so a key the record does not know is lost on the
  // way back.
  EXPECT_FALSE(created->contains("notInRecord"));
}

// The list operations travel as text from the answer to the shell: the
// very bytes the tree path gives, and the same failure for a malformed answer.
TEST_F(AppTest, ListAnswersReachTheShellAsTheTreeWouldWriteThem) {
  std::string people = R"([{"id":"p1","name":"<甲> \u2028","tags":["a",null],"score":1,)"
                       R"("contactAccess":{"visibleFields":["phone"]},"introducedBy":{"id":"p0"}},null])";
  std::string organizations = R"([{"id":"o1","contactCount":3,"extra":[{}]}])";
  std::string tasks = R"([{"id":"t1","title":"回访","status":"pending"}])";
  FixtureServer srv;
  // The answers are captured by reference, so assigning `people` later in the test changes what
  // the running server sends.
  srv.fallback([&](const httplib::Request& req, httplib::Response& res) {
    res.status = 200;
    if (req.path == "/api/v1/business/people.list") {
      res.set_content(people, "application/json");
    } else if (req.path == "/api/v1/business/organizations.list") {
      res.set_content(organizations, "application/json");
    } else {
      res.set_content(tasks, "application/json");
    }
  });
  auto app = startApp(srv.url(), "t1");
  // The expected text is the same answer decoded into records, encoded to a tree and dumped with
  // escaping. The sample includes "<", U+2028, a null tag and a null element, where a direct text
  // path could differ.
  EXPECT_EQ(table_.invokeText("ListPeople", "").value(),
            dumpEscaped(encode(decodeJson<business::PeopleList>(people).value())));
  EXPECT_EQ(table_.invokeText("ListOrganizations", "").value(),
            dumpEscaped(encode(decodeJson<business::OrganizationList>(organizations).value())));
  EXPECT_EQ(table_.invokeText("ListFollowUps", "").value(),
            dumpEscaped(encode(decodeJson<business::TaskList>(tasks).value())));
  // The first person is valid and the second has a number among its tags: one bad element fails
  // the whole list.
  people = R"([{"id":"p1"},{"tags":[1]}])";
  EXPECT_THAT(table_.invokeText("ListPeople", ""), FailsWithCode("CV_RESPONSE_INVALID"));
}

TEST_F(AppTest, WrongArgumentTypesAreExplainedWithoutRequest) {
  FixtureServer srv;
  auto app = startApp(srv.url(), "t1");
  struct Case {
    std::string op;
    std::string arg;
    std::string wantPrefix;
  };
  // The first five are valid JSON of the wrong type and the last is cut off mid-object, which has
  // a prefix of its own. A token is stored, so a missing session cannot be what stops these calls.
  const Case cases[] = {
      {"CreatePerson", "42", "参数格式不正确："},
      {"CreatePerson", R"({"tags":"a"})", "参数格式不正确："},
      {"LoginIdentity", "[]", "参数格式不正确："},
      {"GetPerson", "7", "参数格式不正确："},
      {"GetPerson", R"({"id":"p1"})", "参数格式不正确："},
      {"CreateTeamMember", "{\"displayName\":", "参数不是有效的 JSON："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op + " " + c.arg);
    auto got = table_.invoke(c.op, c.arg);
    ASSERT_FALSE(got.has_value());
    EXPECT_THAT(got.error().text(), StartsWith(c.wantPrefix));
  }
  EXPECT_EQ(srv.requestCount(), 0u);
}

TEST_F(AppTest, RequestsRunUnderTheWindowContext) {
  FixtureServer srv;
  srv.on("POST", "/api/v1/business/people.list",
         [&srv](const httplib::Request&, httplib::Response&) { srv.stall(); });
  auto app = startApp(srv.url(), "t1");
  // Waits until the server has counted the request, so the cancellation meets a call in flight and
  // not one that has yet to start.
  std::thread closer([this, &srv] {
    while (srv.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    window_.cancel();
  });
  auto got = table_.invoke("ListPeople", "");
  closer.join();
  EXPECT_THAT(got, FailsWithCode("CV_CANCELLED"));
  // Only a session-expired error makes tokenCall() clear the token; a cancelled request leaves the
  // user signed in.
  EXPECT_EQ(store_->stored(), "t1");
}

}  // namespace
}  // namespace corvane::app
