// Decisions on contact-detail requests over HTTP: a revocation keeps who
// made it and when (the approval's time stays), counts among "handled this
// month", and the month is the member's own, in their time zone.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>

#include "teamd_test.h"
#include "util.h"

namespace corvane::teamd::testing {
namespace {

struct Row {
  std::string status, decidedAt, decidedBy, revokedAt, revokedBy;
};

class ContactAccessDecisions : public TeamdTest {
 protected:
  void SetUp() override {
    TeamdTest::SetUp();
    if (HasFatalFailure()) return;
    keeperId_ = createMember(*teamd_, admin_, "keeper", "keeper-pass-1");
    createMember(*teamd_, admin_, "viewer", "viewer-pass-1");
    keeper_ = login(*teamd_, "keeper", "keeper-pass-1");
    viewer_ = login(*teamd_, "viewer", "viewer-pass-1");
  }

  // A contact kept by keeper, asked for by viewer; returns the request id.
  std::string pendingRequest(const std::string& name) {
    const std::string person = ok("people.create", Json{{"name", name}, {"phone", "13900000000"}}, keeper_)["id"];
    return ok("contact-access.request",
              Json{{"personId", person}, {"fields", {"phone"}}, {"reason", "合作需要电话沟通"}}, viewer_)["id"];
  }

  int64_t handled() { return ok("contact-access.summary", Json::object(), keeper_)["handled"]; }

  void setZone(const std::string& zone) {
    ok("engagement.preferences.update",
       Json{{"enabled", true}, {"intervalDays", 30}, {"summaryTime", "09:00"}, {"timezone", zone}}, keeper_);
  }

  // Runs SQL on the service's database (WAL: the service sees it at once).
  void exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.path() / "teamd.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  Row row(const std::string& id) {
    Row r;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir_.path() / "teamd.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT status, decided_at, decided_by, revoked_at, revoked_by FROM access_requests WHERE id = ?",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
      r = Row{text(0), text(1), text(2), text(3), text(4)};
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
  }

  std::string keeperId_, keeper_, viewer_;
};

TEST_F(ContactAccessDecisions, RevocationKeepsItsAuthorAndTimeAndCountsAsHandled) {
  const std::string id = pendingRequest("王小明");
  ok("contact-access.decide", Json{{"requestId", id}, {"approve", true}}, keeper_);
  const Row approved = row(id);
  ASSERT_EQ(approved.status, "approved");
  EXPECT_EQ(handled(), 1);

  ok("contact-access.revoke", Json{{"requestId", id}}, keeper_);
  const Row revoked = row(id);
  EXPECT_EQ(revoked.status, "revoked");
  EXPECT_EQ(revoked.decidedAt, approved.decidedAt);
  EXPECT_EQ(revoked.decidedBy, keeperId_);
  EXPECT_EQ(revoked.revokedBy, keeperId_);
  EXPECT_GE(revoked.revokedAt, revoked.decidedAt);
  EXPECT_EQ(revoked.revokedAt.size(), 24u) << revoked.revokedAt;
  // The approval and the revocation: two decisions.
  EXPECT_EQ(handled(), 2);

  // A refusal counts once; someone else's decisions do not count for keeper.
  ok("contact-access.decide", Json{{"requestId", pendingRequest("李华")}, {"approve", false}}, keeper_);
  EXPECT_EQ(handled(), 3);
  EXPECT_EQ(teamd_->call("contact-access.revoke", Json{{"requestId", id}}, keeper_).status, 409);
}

TEST_F(ContactAccessDecisions, MonthIsTheMembersOwn) {
  // Kiritimati is UTC+14 all year: its month starts 14 hours before UTC's.
  using namespace std::chrono;
  const int64_t nowMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const int64_t offset = 14 * 3'600'000;
  const year_month_day local{floor<days>(sys_time<milliseconds>(milliseconds(nowMs + offset)))};
  const int64_t monthStart =
      duration_cast<milliseconds>(sys_days{local.year() / local.month() / 1}.time_since_epoch()).count() - offset;
  auto text = [](int64_t ms) { return formatTime(ms); };

  const std::string inside = pendingRequest("月初");
  const std::string before = pendingRequest("上月");
  ok("contact-access.decide", Json{{"requestId", inside}, {"approve", false}}, keeper_);
  ok("contact-access.decide", Json{{"requestId", before}, {"approve", false}}, keeper_);
  // One decision a minute after the local month began, one a minute before.
  exec("UPDATE access_requests SET decided_at = '" + text(monthStart + 60'000) + "' WHERE id = '" + inside + "';"
       "UPDATE access_requests SET decided_at = '" + text(monthStart - 60'000) + "' WHERE id = '" + before + "';");

  setZone("Pacific/Kiritimati");
  EXPECT_EQ(handled(), 1);
  // In UTC the month begins 14 hours later: neither decision is in it, or,
  // on the last day of a UTC month (already the next month in Kiritimati),
  // both are.
  setZone("UTC");
  const int64_t utcHandled = handled();
  EXPECT_TRUE(utcHandled == 0 || utcHandled == 2) << utcHandled;
}

}  // namespace
}  // namespace corvane::teamd::testing
