// corvane-teamd under hostile clients, over raw sockets on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/raw_client.h"
#include "teamd_fixture.h"

namespace corvane::teamd::testing {
namespace {

using ::testing::HasSubstr;
using corvane::testing::RawAnswer;
using corvane::testing::RawClient;
using namespace std::chrono_literals;

// A complete request, ended by the blank line. HTTP/1.1 keeps the connection open by default, so a
// client can send it again on the same socket.
const std::string kStatus = "GET /api/v1/setup/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class LimitsTest : public ::testing::Test {
 protected:
  TempDir dir;
  Teamd teamd{dir.path() / "teamd.db"};
};

TEST_F(LimitsTest, OversizedRequestsAreRefusedBeforeTheyAreRead) {
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  {
    SCOPED_TRACE("unauthenticated chunked body that never ends");
    RawClient cli(teamd.port());
    cli.send("POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
             "Content-Type: application/json\r\n\r\n");
    // Chunk sizes are written in hexadecimal: 10000 is 65,536 bytes, the same number as 0x10000.
    // Forty-eight of them make 3 MiB, and the closing zero-size chunk is never sent, so the
    // service has to answer before the body ends.
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    for (int i = 0; i < 48; ++i) cli.send(chunk, 300ms);  // 3 MiB so far, and more to come
    RawAnswer a = cli.read();
    EXPECT_EQ(a.status, 413);
    EXPECT_THAT(a.body, HasSubstr("请求内容过大"));
    // The connection has to be closed, because the rest of the unread body could otherwise be
    // taken for the next request.
    EXPECT_TRUE(cli.closedByPeer());
  }
  {
    SCOPED_TRACE("endless header lines");
    RawClient cli(teamd.port());
    std::string head = "GET /api/v1/setup/status HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Each line has 51 to 53 bytes, about 7.8 kB in all. No single line is long; it is their sum
    // or number that has to be refused.
    for (int i = 0; i < 150; ++i) head += "X-Pad-" + std::to_string(i) + ": " + std::string(40, 'p') + "\r\n";
    cli.send(head + "\r\n");
    RawAnswer a = cli.read();
    EXPECT_EQ(a.status, 431);
    EXPECT_THAT(a.body, HasSubstr("请求头过大"));
    EXPECT_TRUE(cli.closedByPeer());
  }
  {
    SCOPED_TRACE("pipelined requests");
    RawClient cli(teamd.port());
    // All three requests go out in one piece, and each read() below takes one answer, so none may
    // be lost or merged.
    cli.send(kStatus + kStatus + kStatus);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cli.read().body, R"({"required":true})") << i;
  }
  EXPECT_EQ(teamd.request("GET", "/api/v1/setup/status").status, 200);
}

TEST_F(LimitsTest, NormalRequestIsAnsweredWhile200SlowOrIdleClientsHoldConnections) {
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  std::vector<std::unique_ptr<RawClient>> slow;
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 100; ++i) {
    slow.push_back(std::make_unique<RawClient>(teamd.port()));
    // The request line is complete, but the blank line that ends the headers never comes, so the
    // service keeps waiting for more.
    slow.back()->send("GET /api/v1/setup/status HTTP/1.1\r\n");
    idle.push_back(std::make_unique<RawClient>(teamd.port()));
    idle.back()->send(kStatus);
  }
  // The slow ones trickle header bytes, never finishing; the idle ones sent a
  // whole request and keep the connection open.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      // The bytes contain no line break, so they only make one unfinished header line longer.
      for (auto& c : slow) c->send("X", 10ms);
      std::this_thread::sleep_for(200ms);
    }
  });
  // Gives the service time to take on the 200 connections before the normal client arrives.
  std::this_thread::sleep_for(300ms);
  RawClient normal(teamd.port());
  normal.send(kStatus);
  // This must not be an ASSERT: leaving the test here would destroy a thread that is still
  // running, and that ends the whole program.
  EXPECT_EQ(normal.read(3s).status, 200);
  done = true;
  trickle.join();
}

TEST_F(LimitsTest, SigtermStopsTakingRequestsAtOnce) {
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  RawClient kept(teamd.port());
  kept.send(kStatus);
  // Shows that the connection works and stays open before the signal, so the later silence is due
  // to the shutdown.
  ASSERT_EQ(kept.read().status, 200);
  teamd.terminate();
  // Once new connections are refused, the kept-alive one answers nothing more.
  for (int i = 0; i < 100 && RawClient(teamd.port()).connected(); ++i) std::this_thread::sleep_for(20ms);
  kept.send(kStatus);
  // Status 0 stands for no answer at all.
  EXPECT_EQ(kept.read(2s).status, 0);
  // The service must end by itself with exit code 0, even though a client still holds a
  // connection.
  EXPECT_EQ(teamd.stop(), 0);
}

// Signs in from a chosen loopback address (any 127.x.x.x works on Linux).
Reply loginFrom(const Teamd& t, const std::string& source, const std::string& username, const std::string& password) {
  httplib::Client cli("127.0.0.1", t.port());
  // Has to be set before the first request, because the source address is bound when the
  // connection is made. The service then sees this address as the client.
  cli.set_interface(source);
  cli.set_read_timeout(30);
  auto res = cli.Post("/api/v1/auth/login", encodeBody(Json{{"username", username}, {"password", password}}),
                      "application/json");
  Reply r;
  // Without an HTTP answer the caller gets the default Reply, which matches none of the statuses
  // the tests expect.
  if (!res) return r;
  r.status = res->status;
  r.raw = res->body;
  if (auto j = parseJson(res->body)) r.body = *j;
  return r;
}

TEST_F(LimitsTest, SignInLimitSlowsGuessersWithoutLockingOthersOut) {
  const std::string admin = bootstrap(teamd);
  ASSERT_FALSE(createMember(teamd, admin, "mia", "mia-pass-1").empty());
  ASSERT_EQ(loginFrom(teamd, "127.0.0.4", "mia", "mia-pass-1").status, 200);  // mia's usual place
  {
    SCOPED_TRACE("one client guessing mia's password");
    // Five wrong guesses are checked and answered 401; the sixth try gets 429 without regard to
    // its password.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loginFrom(teamd, "127.0.0.2", "mia", "wrong-pass-x").status, 401) << i;
    EXPECT_EQ(loginFrom(teamd, "127.0.0.2", "mia", "wrong-pass-x").status, 429);
    EXPECT_EQ(loginFrom(teamd, "127.0.0.2", "mia", "mia-pass-1").status, 429) << "the guessing client waits";
    EXPECT_EQ(loginFrom(teamd, "127.0.0.1", "mia", "mia-pass-1").status, 200) << "an address that was not failing";
  }
  {
    SCOPED_TRACE("one address spraying names");
    // Bounded: the address's allowance (30, refilling one every 2 s) runs out
    // well before 80 attempts however slowly this machine hashes.
    int attempts = 0;
    Reply r;
    do {
      // Every try uses a new name, so no pair gets more than one failure and only the address's
      // limit can stop the loop. The counter goes up only after a 401, so at the end it holds the
      // number of guesses that were checked.
      r = loginFrom(teamd, "127.0.0.4", "user" + std::to_string(attempts), "wrong-pass-x");
    } while (r.status == 401 && ++attempts < 80);
    EXPECT_EQ(r.status, 429);
    // At least 30, not exactly 30, because tokens come back while the loop is running.
    EXPECT_GE(attempts, 30);
    EXPECT_EQ(loginFrom(teamd, "127.0.0.4", "admin", "admin-pass-1").status, 429) << "a name new to this address";
    EXPECT_EQ(loginFrom(teamd, "127.0.0.4", "mia", "mia-pass-1").status, 200) << "mia where she signed in before";
    EXPECT_EQ(loginFrom(teamd, "127.0.0.1", "admin", "admin-pass-1").status, 200) << "the same name elsewhere";
  }
}

TEST_F(LimitsTest, PasswordChangeFloodNeitherGuessesOnNorStallsSignIns) {
  const std::string admin = bootstrap(teamd);
  ASSERT_FALSE(createMember(teamd, admin, "mia", "mia-pass-1").empty());
  const std::string mia = login(teamd, "mia", "mia-pass-1");
  ASSERT_FALSE(mia.empty());
  // One member floods password/change from 16 connections while admin signs in.
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0}, limited{0}, other{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < 16; ++i) {
    flood.emplace_back([&, i] {
      for (int n = 0; n < 200 && !done; ++n) {
        // The guesses never repeat: i * 1000 + n keeps the threads apart, since n stays below 200.
        Reply r = teamd.request("POST", "/api/v1/auth/password/change",
                                Json{{"currentPassword", "guess-" + std::to_string(i * 1000 + n)},
                                     {"newPassword", "brand-new-pass"}},
                                mia);
        (r.status == 400 ? wrong : r.status == 429 ? limited : other)++;
      }
    });
  }
  std::this_thread::sleep_for(300ms);
  // Runs while the flood is on. The result is checked only after the threads are joined, since an
  // early return would leave them running.
  Reply signIn = loginFrom(teamd, "127.0.0.1", "admin", "admin-pass-1");
  // Let the flood use up mia's allowance of wrong guesses (bounded in time).
  for (int i = 0; i < 100 && wrong < 5; ++i) std::this_thread::sleep_for(100ms);
  done = true;
  for (auto& t : flood) t.join();
  EXPECT_EQ(signIn.status, 200);
  // The threads send at the same time, so this also shows that parallel requests cannot slip past
  // the limit of five together.
  EXPECT_LE(wrong.load(), 5) << "guesses checked before the limit";
  EXPECT_GT(limited.load(), 0);
  // Counts everything that is neither 400 nor 429, including lost connections and accidental
  // successes.
  EXPECT_EQ(other.load(), 0);
  // The right password waits too, until the limit refills.
  Reply right = teamd.request("POST", "/api/v1/auth/password/change",
                              Json{{"currentPassword", "mia-pass-1"}, {"newPassword", "brand-new-pass"}}, mia);
  EXPECT_EQ(right.status, 429);
  EXPECT_EQ(right.error(), "尝试次数过多，请稍后再试");
}

TEST_F(LimitsTest, TextFieldsAreCappedAndNamesHoldNoControlCharacters) {
  const std::string admin = bootstrap(teamd);
  // The user name with the NUL is given its full length of 9, or it would arrive as plain "mia".
  // Half a MiB of notes gets 400, not 413, so it is the limit per text that refuses it, not the
  // one on the whole body.
  struct Case {
    const char* what;
    std::string path;
    Json body;
    int status;
    const char* error;
  } cases[] = {
      {"NUL in a member's user name", "/api/v1/team/members",
       Json{{"displayName", "米娅"}, {"username", std::string("mia\0admin", 9)}, {"password", "mia-pass-1"},
            {"role", "member"}, {"mustChangePassword", false}},
       400, "名称不能包含控制字符"},
      {"line break in a display name", "/api/v1/team/members",
       Json{{"displayName", "米\n娅"}, {"username", "mia"}, {"password", "mia-pass-1"}, {"role", "member"},
            {"mustChangePassword", false}},
       400, "名称不能包含控制字符"},
      {"half a MiB of notes on a person", "/api/v1/business/people.create",
       Json{{"name", "张三"}, {"notes", std::string(512 * 1024, 'n')}}, 400, "每项内容不能超过 10000 个字符"},
      {"notes at the cap", "/api/v1/business/people.create", Json{{"name", "李四"}, {"notes", std::string(10000, 'n')}},
       200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = teamd.request("POST", c.path, c.body, admin);
    // Only the first 200 bytes of an answer are printed, to keep a failure message readable.
    EXPECT_EQ(r.status, c.status) << r.raw.substr(0, 200);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(LimitsStartTest, StartsWhileAnotherProcessBrieflyHoldsTheDatabase) {
  TempDir dir;
  const auto db = dir.path() / "teamd.db";
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
  // The table is created before the transaction begins, then BEGIN EXCLUSIVE keeps other
  // connections from writing until COMMIT.
  ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  // The lock has to be released from a second thread, because the constructor below runs while it
  // is still held, for about 700 ms.
  std::thread release([&] {
    std::this_thread::sleep_for(700ms);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  });
  Teamd teamd(db);
  // Joined before the first ASSERT, because a failed ASSERT returns from the test and a thread not
  // yet joined would end the program.
  release.join();
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  EXPECT_EQ(teamd.request("GET", "/api/v1/setup/status").status, 200);
}

}  // namespace
}  // namespace corvane::teamd::testing
