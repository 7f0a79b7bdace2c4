// Contact details over every path that returns a person:
// {maintainer, admin, other member, disabled member}
//   x {no request, pending, approved, refused, revoked}
//   x {people.get, people.list, network.get, organizations.get, resources.get}.
// A real value may only reach the maintainer, an administrator, or the
// member holding a grant in force for that field.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

#include "people/records.h"
#include "teamd_fixture.h"

namespace corvane::teamd::testing {
namespace {

enum class State { kNone, kPending, kApproved, kRefused, kRevoked };
// One person is created per entry, and the same list later drives the checks, so a new state needs
// a setup branch below as well as an entry here.
const State kStates[] = {State::kNone, State::kPending, State::kApproved, State::kRefused, State::kRevoked};
// The text goes into both the person's name and the failure trace. The return after the switch
// serves a value outside the enum.
const char* stateName(State s) {
  switch (s) {
    case State::kNone: return "no request";
    case State::kPending: return "pending";
    case State::kApproved: return "approved";
    case State::kRefused: return "refused";
    case State::kRevoked: return "revoked";
  }
  return "";
}

// The values differ for each person, so finding one in a raw answer tells whose details it
// carries.
struct Secret {
  std::string id, phone, wechat, email;
};

// Builds one person per request state, then asks each operation as each viewer and searches the
// raw answer text. Searching the text instead of named fields also catches a value that turns up
// in an unexpected place, such as a label or a nested object.
TEST(ContactAccessMatrix, NoProtectedValueLeaks) {
  TempDir dir;
  Teamd teamd(dir.path() / "teamd.db");
  const std::string admin = bootstrap(teamd);
  createMember(teamd, admin, "keeper", "keeper-pass-1");
  createMember(teamd, admin, "viewer", "viewer-pass-1");
  const std::string goneId = createMember(teamd, admin, "gone", "gone-pass-1");
  const std::string keeper = login(teamd, "keeper", "keeper-pass-1");
  const std::string viewer = login(teamd, "viewer", "viewer-pass-1");
  // This login must come before the member is disabled: the 401 expected later is then the answer
  // to a token that was issued properly, not to a failed login.
  const std::string gone = login(teamd, "gone", "gone-pass-1");
  ASSERT_FALSE(gone.empty()) << teamd.logText();

  // The people below carry this name as their company, which is what makes them appear in
  // organizations.get.
  ASSERT_EQ(teamd.call("organizations.create", Json{{"name", "矩阵公司"}}, keeper).status, 200);
  std::map<State, Secret> people;
  int n = 0;
  for (State s : kStates) {
    ++n;
    // For n = 1 the phone is 13800001001. Adding n to 1000 keeps the last part at four digits, so
    // the number has 11 digits, as the mask check with substr(7) expects.
    Secret sec{"", "1380000" + std::to_string(1000 + n), "wx_secret_" + std::to_string(n),
               "secret" + std::to_string(n) + "@corp.example"};
    // The shared company, industry and tag link every person to the organization and the resource,
    // so that all five operations have a reason to return them.
    Reply p = teamd.call("people.create",
                         Json{{"name", std::string("矩阵") + stateName(s)}, {"phone", sec.phone}, {"wechat", sec.wechat},
                              {"email", sec.email}, {"company", "矩阵公司"}, {"industry", "矩阵行业"}, {"tags", {"矩阵标签"}}},
                         keeper);
    ASSERT_EQ(p.status, 200);
    sec.id = p.body["id"];
    people[s] = sec;
    if (s == State::kNone) continue;
    // WeChat is left out of the request, so the approved state also shows that a grant covers the
    // requested fields and no others.
    Reply req = teamd.call("contact-access.request",
                           Json{{"personId", sec.id}, {"fields", {"phone", "email"}}, {"reason", "需要联系洽谈合作"}}, viewer);
    ASSERT_EQ(req.status, 200);
    const Json rid = req.body["id"];
    // A grant has to be approved before it can be revoked, so kRevoked passes through this step
    // too.
    if (s == State::kApproved || s == State::kRevoked) {
      ASSERT_EQ(teamd.call("contact-access.decide", Json{{"requestId", rid}, {"approve", true}}, keeper).status, 200);
    }
    if (s == State::kRefused) {
      ASSERT_EQ(teamd.call("contact-access.decide", Json{{"requestId", rid}, {"approve", false}}, keeper).status, 200);
    }
    if (s == State::kRevoked) {
      ASSERT_EQ(teamd.call("contact-access.revoke", Json{{"requestId", rid}}, keeper).status, 200);
    }
  }
  // The member to be disabled holds a grant in force on one person.
  Reply goneReq = teamd.call("contact-access.request",
                             Json{{"personId", people[State::kApproved].id}, {"fields", {"phone", "wechat", "email"}},
                                  {"reason", "需要联系洽谈合作"}},
                             gone);
  // This grant covers all three fields, so the later refusals of this member can't be explained by
  // a missing grant.
  ASSERT_EQ(teamd.call("contact-access.decide", Json{{"requestId", goneReq.body["id"]}, {"approve", true}}, keeper).status, 200);
  ASSERT_EQ(teamd.request("PATCH", "/api/v1/team/members/status", Json{{"memberId", goneId}, {"status", "disabled"}}, admin)
                .status,
            200);
  // The tag matches the one on every person, so that resources.get has them to return as
  // candidates.
  Reply res = teamd.call("resources.create",
                         Json{{"type", "demand"}, {"title", "矩阵需求"}, {"description", "寻找合作"}, {"tags", {"矩阵标签"}}}, admin);
  ASSERT_EQ(res.status, 200);
  const std::string orgId = teamd.call("organizations.list", Json::object(), admin).body[0]["id"];

  struct Viewer {
    const char* name;
    std::string token;
    bool full;      // maintainer or admin
    bool disabled;
  } viewers[] = {{"maintainer", keeper, true, false}, {"admin", admin, true, false},
                 {"other member", viewer, false, false}, {"disabled member", gone, false, true}};

  for (const auto& v : viewers) {
    for (State s : kStates) {
      const Secret& sec = people[s];
      // This is also true for the disabled member on the approved person; `shows` below turns it
      // off, since that member gets no answer at all.
      const bool granted = !v.full && s == State::kApproved;
      // The three operations with carriesDetails false must name the person but omit the contact
      // values, even for the maintainer and the admin. The empty id for resources.get leaves the
      // choice of resource to the service.
      struct Op {
        std::string name;
        Json body;
        bool carriesDetails;
      } ops[] = {{"people.get", Json{{"id", sec.id}}, true},
                 {"people.list", Json::object(), true},
                 {"network.get", Json::object(), false},
                 {"organizations.get", Json{{"id", orgId}}, false},
                 {"resources.get", Json{{"id", ""}}, false}};
      for (const auto& op : ops) {
        SCOPED_TRACE(std::string(v.name) + " / " + stateName(s) + " / " + op.name);
        Reply r = teamd.call(op.name, op.body, v.token);
        if (v.disabled) {
          EXPECT_EQ(r.status, 401);
        } else {
          ASSERT_EQ(r.status, 200) << r.raw;
          // Without this check, an answer that dropped the person altogether would pass the
          // searches for leaked values.
          EXPECT_NE(r.raw.find(sec.id), std::string::npos) << "the person is missing from the answer";
        }
        const bool shows = !v.disabled && op.carriesDetails;
        // Comparing two booleans tests both directions: the value must be absent where it is
        // protected and present where the viewer is entitled to it.
        EXPECT_EQ(r.raw.find(sec.phone) != std::string::npos, shows && (v.full || granted));
        EXPECT_EQ(r.raw.find(sec.email) != std::string::npos, shows && (v.full || granted));
        EXPECT_EQ(r.raw.find(sec.wechat) != std::string::npos, shows && v.full);
        // The parts that stay visible in a mask never add up to the value.
        if (shows && !v.full && !granted) {
          // For 13800001001 the mask is 138****1001: the first three digits, four asterisks, and
          // the rest from index 7.
          EXPECT_NE(r.raw.find(sec.phone.substr(0, 3) + "****" + sec.phone.substr(7)), std::string::npos);
        }
      }
      if (v.disabled) continue;
      SCOPED_TRACE(std::string(v.name) + " / " + stateName(s));
      Json p = teamd.call("people.get", Json{{"id", sec.id}}, v.token).body;
      // The level sums up all the fields, so the approved person still reads "protected" for the
      // other member, although phone and email are shown.
      const char* level = v.full ? "available" : "protected";  // wechat is never granted to the other member
      EXPECT_EQ(p["contactAccess"]["level"], level);
      EXPECT_EQ(p["contactAccess"]["ownerName"], "成员keeper");
      // Held by name: a range over a member of a temporary reply would outlive the reply.
      const Json network = teamd.call("network.get", Json::object(), v.token).body;
      for (const auto& np : network["people"]) {
        if (np["id"] != sec.id) continue;
        // Unlike the level above, the network's access value follows the request: a partial grant
        // gives "granted", while refused and revoked requests fall back to "protected", the same
        // as no request.
        const char* expected = v.full                   ? "available"
                               : s == State::kPending  ? "pending"
                               : s == State::kApproved ? "granted"
                                                       : "protected";
        EXPECT_EQ(np["access"], expected);
      }
    }
  }

  // The audit trail records views, requests and decisions, never the values.
  sqlite3* db = nullptr;
  // Opens a second, read-only connection while the service still runs, so the check sees the
  // committed rows without going through the API.
  ASSERT_EQ(sqlite3_open_v2((dir.path() / "teamd.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT action, subject, detail FROM audit", -1, &st, nullptr), SQLITE_OK);
  std::map<std::string, int> actions;
  std::string all;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++actions[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))];
    for (int c = 0; c < 3; ++c) all += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + "\n";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Four requests come from the other member (every state but kNone) and one from the member
  // disabled later. The three approvals are the approved person, the revoked person before the
  // revocation, and the disabled member's grant.
  EXPECT_EQ(actions["contact.request"], 5);
  EXPECT_EQ(actions["contact.approve"], 3);
  EXPECT_EQ(actions["contact.reject"], 1);
  EXPECT_EQ(actions["contact.revoke"], 1);
  EXPECT_GE(actions["contact.view"], 5);  // the admin's and the grantee's people.get
  EXPECT_GE(actions["member.status"], 1);
  for (const auto& [s, sec] : people) {
    EXPECT_EQ(all.find(sec.phone), std::string::npos);
    EXPECT_EQ(all.find(sec.email), std::string::npos);
  }
}

// Rows of the audit table with `action`, read beside the running service.
std::vector<std::string> auditDetails(const std::filesystem::path& db, const std::string& action) {
  // Stays empty when the database can't be opened, so a caller sees a wrong row count instead of a
  // crash.
  std::vector<std::string> out;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  // Ordering by id puts the oldest row first, which the front() and back() checks below rely on.
  // Actor and detail are joined so that one search can match either.
  sqlite3_prepare_v2(h, "SELECT actor_id || ' ' || detail FROM audit WHERE action = ? ORDER BY id", -1, &st, nullptr);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
  sqlite3_bind_text(st, 1, action.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

// Walks one phone number through no grant, grant and revocation as seen in people.list, then
// counts audit rows under parallel load.
TEST(ContactAccessList, FollowsEveryChangeOfAccessAndAuditsEachDisclosingAnswer) {
  TempDir dir;
  Teamd teamd(dir.path() / "teamd.db");
  const std::string admin = bootstrap(teamd);
  createMember(teamd, admin, "keeper", "keeper-pass-1");
  const std::string viewerId = createMember(teamd, admin, "viewer", "viewer-pass-1");
  const std::string keeper = login(teamd, "keeper", "keeper-pass-1");
  const std::string viewer = login(teamd, "viewer", "viewer-pass-1");
  const std::string phone = "13800007777";
  Reply p = teamd.call("people.create", Json{{"name", "列表甲"}, {"phone", phone}}, keeper);
  ASSERT_EQ(p.status, 200) << p.raw;
  // Each call that returns the phone adds an audit row, so adding a call while the grant is in
  // force would change the count expected in `before`.
  auto listShowsPhone = [&](const std::string& token) {
    Reply r = teamd.call("people.list", Json::object(), token);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.raw.find(phone) != std::string::npos;
  };

  EXPECT_FALSE(listShowsPhone(viewer));
  // Asked again with nothing changed in between, so that a repeated answer is checked as well as a
  // first one.
  EXPECT_FALSE(listShowsPhone(viewer));
  Reply req = teamd.call("contact-access.request",
                         Json{{"personId", p.body["id"]}, {"fields", {"phone"}}, {"reason", "需要联系洽谈合作"}}, viewer);
  ASSERT_EQ(req.status, 200) << req.raw;
  ASSERT_EQ(teamd.call("contact-access.decide", Json{{"requestId", req.body["id"]}, {"approve", true}}, keeper).status, 200);
  EXPECT_TRUE(listShowsPhone(viewer));
  ASSERT_EQ(teamd.call("contact-access.revoke", Json{{"requestId", req.body["id"]}}, keeper).status, 200);
  EXPECT_FALSE(listShowsPhone(viewer));
  // The notes hold markup characters, U+2028 and quotes, which put the escaping of the list's text
  // to the test below.
  ASSERT_EQ(teamd.call("people.create", Json{{"name", "列表乙"}, {"notes", "<b>&</b>\u2028\"引号\""}}, keeper).status, 200);
  Reply both = teamd.call("people.list", Json::object(), viewer);
  ASSERT_EQ(both.body.size(), 2u) << both.raw;
  // Written as text, the answer is the record's JSON form byte for byte.
  EXPECT_EQ(both.raw, dumpEscaped(Json::parse(both.raw)));
  const Json shape = encode(people::Person{});
  // Each entry's keys are compared as whole lists with those of an encoded default Person, so a
  // missing or an extra field fails.
  for (const auto& e : both.body) {
    std::vector<std::string> keys, want;
    for (const auto& [k, v] : e.items()) keys.push_back(k);
    for (const auto& [k, v] : shape.items()) want.push_back(k);
    EXPECT_EQ(keys, want);
  }

  // Every answer that discloses details has its own audit row, also when
  // many arrive at once; masked answers have none.
  const std::size_t before = auditDetails(dir.path() / "teamd.db", "contact.view.list").size();
  EXPECT_EQ(before, 1u);  // the viewer's answer while the grant held
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int t = 0; t < 6; ++t) {
    // The threads just count successes; the checks run on the main thread after the join. Six
    // threads with five calls each make 30 answers.
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        if (teamd.call("people.list", Json::object(), admin).status == 200) ++answered;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered, 30);
  const auto rows = auditDetails(dir.path() / "teamd.db", "contact.view.list");
  // One earlier row plus 30 new ones gives 31. A smaller number would mean that parallel answers
  // shared a row or lost theirs.
  ASSERT_EQ(rows.size(), before + 30);
  EXPECT_NE(rows.front().find(viewerId), std::string::npos);
  // The list holds two people, but the second was created without contact details, so the
  // disclosed count is 1.
  EXPECT_NE(rows.back().find("people.list count=1"), std::string::npos);
}

}  // namespace
}  // namespace corvane::teamd::testing
