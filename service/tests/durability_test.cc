// Durability of corvane-teamd: what was answered 200 survives a restart and
// a kill -9.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "teamd_fixture.h"

namespace corvane::teamd::testing {
namespace {

// The token, the ids and the person's reply live outside the inner scope, so the first service is
// gone before the second opens the same database and answers for them.
TEST(Durability, RestartKeepsEverything) {
  TempDir dir;
  const auto db = dir.path() / "teamd.db";
  std::string token, personId, orgId;
  Json before;
  {
    Teamd teamd(db);
    token = bootstrap(teamd);
    personId = teamd.call("people.create", Json{{"name", "持久联系人"}, {"phone", "13600001111"}}, token).body["id"];
    orgId = teamd.call("organizations.create", Json{{"name", "持久组织"}}, token).body["id"];
    ASSERT_EQ(teamd.call("followups.create",
                         Json{{"personId", personId}, {"title", "回访"}, {"dueAt", "2030-01-01T00:00:00Z"}}, token)
                  .status,
              200);
    before = teamd.call("people.get", Json{{"id", personId}}, token).body;
    // This is a wait status, not an exit code: WEXITSTATUS means something only once WIFEXITED
    // holds, and death by a signal fails the check.
    const int status = teamd.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM ends the service cleanly";
    EXPECT_NE(teamd.logText().find("stopped"), std::string::npos);
  }
  Teamd again(db);
  ASSERT_TRUE(again.running());
  EXPECT_EQ(again.request("GET", "/api/v1/setup/status").body["required"], false);
  // Sessions survive a restart too.
  EXPECT_EQ(again.call("people.get", Json{{"id", personId}}, token).body, before);
  EXPECT_EQ(again.call("organizations.get", Json{{"id", orgId}}, token).body["name"], "持久组织");
  EXPECT_EQ(again.call("followups.list", Json::object(), token).body.size(), 1u);
}

TEST(Durability, KillDuringWritesLosesNoAnsweredWrite) {
  TempDir dir;
  const auto db = dir.path() / "teamd.db";
  std::string token;
  std::vector<std::string> answered;
  std::mutex mu;
  {
    Teamd teamd(db);
    token = bootstrap(teamd);
    // This fatal check comes before the threads start: returning with a joinable std::thread would
    // terminate the test program.
    ASSERT_FALSE(token.empty());
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        for (int i = 0; !stop; ++i) {
          Reply r = teamd.call("people.create",
                               Json{{"name", "写入" + std::to_string(w) + "-" + std::to_string(i)}}, token);
          // An unanswered write may be stored or not; only ids from 200 replies are held against
          // the second service.
          if (r.status != 200) continue;  // the kill may cut a request short
          std::lock_guard<std::mutex> lock(mu);
          answered.push_back(r.body["id"]);
        }
      });
    }
    // At most 200 waits of 25 ms, 5 seconds, for 60 answers; the sleep is outside the lock so the
    // writers can add theirs.
    for (int waited = 0; waited < 200; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      std::lock_guard<std::mutex> lock(mu);
      if (answered.size() >= 60) break;
    }
    // The kill comes before the stop flag so that writers are still sending when the process dies;
    // setting the flag first could leave no write under way.
    teamd.kill9();
    stop = true;
    // The writers use teamd, mu and answered by reference, so they must end before the scope does;
    // afterwards answered is read without the lock.
    for (auto& t : writers) t.join();
  }
  ASSERT_GE(answered.size(), 10u);
  Teamd again(db);
  ASSERT_TRUE(again.running());
  Reply list = again.call("people.list", Json::object(), token);
  ASSERT_EQ(list.status, 200);
  std::set<std::string> stored;
  for (const auto& p : list.body) stored.insert(p["id"].get<std::string>());
  for (const auto& id : answered) EXPECT_TRUE(stored.count(id)) << id << " was answered 200 and then lost";
}

}  // namespace
}  // namespace corvane::teamd::testing

namespace corvane::teamd::testing {
namespace {

// A second service must not be able to bind an address already served: it
// would silently take a share of the connections on another database.
TEST(Listening, ASecondServiceCannotShareTheAddress) {
  TempDir dir;
  Teamd first(dir.path() / "first.db");
  ASSERT_TRUE(first.running());
  // Each service has its own database, so the address is the one thing they compete for.
  Teamd second(dir.path() / "second.db", {"--listen", "127.0.0.1:" + std::to_string(first.port())});
  EXPECT_FALSE(second.running());
  EXPECT_EQ(second.port(), 0);
}

}  // namespace
}  // namespace corvane::teamd::testing
