// corvane-teamd under hostile clients, over raw sockets on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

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
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    for (int i = 0; i < 48; ++i) cli.send(chunk, 300ms);  // 3 MiB so far, and more to come
    RawAnswer a = cli.read();
    EXPECT_EQ(a.status, 413);
    EXPECT_THAT(a.body, HasSubstr("请求内容过大"));
    EXPECT_TRUE(cli.closedByPeer());
  }
  {
    SCOPED_TRACE("endless header lines");
    RawClient cli(teamd.port());
    std::string head = "GET /api/v1/setup/status HTTP/1.1\r\nHost: 127.0.0.1\r\n";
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
    slow.back()->send("GET /api/v1/setup/status HTTP/1.1\r\n");
    idle.push_back(std::make_unique<RawClient>(teamd.port()));
    idle.back()->send(kStatus);
  }
  // The slow ones trickle header bytes, never finishing; the idle ones sent a
  // whole request and keep the connection open.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& c : slow) c->send("X", 10ms);
      std::this_thread::sleep_for(200ms);
    }
  });
  std::this_thread::sleep_for(300ms);
  RawClient normal(teamd.port());
  normal.send(kStatus);
  EXPECT_EQ(normal.read(3s).status, 200);
  done = true;
  trickle.join();
}

TEST_F(LimitsTest, SigtermStopsTakingRequestsAtOnce) {
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  RawClient kept(teamd.port());
  kept.send(kStatus);
  ASSERT_EQ(kept.read().status, 200);
  teamd.terminate();
  // Once new connections are refused, the kept-alive one answers nothing more.
  for (int i = 0; i < 100 && RawClient(teamd.port()).connected(); ++i) std::this_thread::sleep_for(20ms);
  kept.send(kStatus);
  EXPECT_EQ(kept.read(2s).status, 0);
  EXPECT_EQ(teamd.stop(), 0);
}

TEST(LimitsStartTest, StartsWhileAnotherProcessBrieflyHoldsTheDatabase) {
  TempDir dir;
  const auto db = dir.path() / "teamd.db";
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  std::thread release([&] {
    std::this_thread::sleep_for(700ms);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  });
  Teamd teamd(db);
  release.join();
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  EXPECT_EQ(teamd.request("GET", "/api/v1/setup/status").status, 200);
}

}  // namespace
}  // namespace corvane::teamd::testing
