// Organizations of corvane-teamd over real HTTP: contacts belong by explicit
// link, names are unique, memos are not contact, every write path keeps the
// same limits, and older databases gain their links once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

#include <sqlite3.h>

#include "store.h"
#include "teamd_test.h"

namespace corvane::teamd::testing {
namespace {

// The canonical text of the instant `n` days before now.
std::string daysAgo(int n) {
  // Whole days are taken as 24-hour steps back from now. time_t counts seconds, so the format
  // below can write .000 for the milliseconds, and the text can be compared as it stands with a
  // time the service returns.
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(24 * n));
  std::tm tm{};
  // The conversion is to UTC because the format ends in a literal Z; local time here would shift
  // the instant by the machine's offset.
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  return text;
}

// Each test has its own service; operations are called as the member "owner".
class OrganizationsTest : public TeamdTest {
 protected:
  // The base set-up provides teamd_ and admin_. A fatal failure in it only leaves that function,
  // so it is checked before either is used. The member must exist before the login that fills
  // owner_.
  void SetUp() override {
    TeamdTest::SetUp();
    if (HasFatalFailure()) return;
    createMember(*teamd_, admin_, "owner", "owner-pass-1");
    owner_ = login(*teamd_, "owner", "owner-pass-1");
    ASSERT_FALSE(owner_.empty()) << teamd_->logText();
  }

  // These two-argument forms hide the base class's versions of the same name, so the calls inside
  // have to be qualified with TeamdTest to reach the ones that take a token.
  Json ok(const std::string& op, const Json& body) { return TeamdTest::ok(op, body, owner_); }
  Reply call(const std::string& op, const Json& body) { return TeamdTest::call(op, body, owner_); }
  Json person(const std::string& name, const std::string& company) {
    return ok("people.create", {{"name", name}, {"company", company}});
  }
  // Records a contact or a note about a person and returns the reply body. An empty token means
  // the owner; AMemoIsNotContact passes another member's. A refusal is reported with EXPECT, so
  // the test goes on with whatever body came back.
  Json record(const Json& person, const std::string& kind, const std::string& at, const std::string& requestId,
              const std::string& token = "") {
    Json in = {{"requestId", requestId}, {"personId", person["id"]}, {"kind", kind}, {"content", "内容"},
               {"occurredAt", at}};
    if (kind == "contact") in["method"] = "phone";
    Reply r = teamd_->call("engagement.record.create", in, token.empty() ? owner_ : token);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.body;
  }
  // Sorting makes the comparison independent of the order the service lists contacts in. The order
  // is by UTF-8 bytes, so expected lists must be written that way: 后到, then 新名下, then 早到.
  std::vector<std::string> keyContactNames(const Json& detail) {
    std::vector<std::string> names;
    for (const auto& c : detail["keyContacts"]) names.push_back(c["name"]);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string owner_;
};

TEST_F(OrganizationsTest, ContactsBelongByLinkAndStayThroughARename) {
  // A contact entered before its organization joins when the organization is
  // created; one entered after joins at once. Blanks around either name do
  // not matter.
  Json early = person("早到", " 北辰设计院\u3000");
  Json org = ok("organizations.create", {{"name", "  北辰设计院 "}});
  Json late = person("后到", "北辰设计院 ");
  // This company is a proper prefix of the organization's name, so it shows that whole names are
  // compared. The contact stays unlinked until the last step of the test renames an organization
  // to exactly this text.
  Json other = person("别家", "北辰设计");
  EXPECT_EQ(keyContactNames(ok("organizations.get", {{"id", org["id"]}})), (std::vector<std::string>{"后到", "早到"}));

  const std::string now = "2026-01-05T08:00:00.000Z";
  // One pending task and one contact are added before the snapshot below, so that the comparison
  // after the rename has something to lose. The task is due in 2030 and hangs on one contact, the
  // record on the other.
  ok("followups.create", {{"personId", late["id"]}, {"title", "送样"}, {"dueAt", "2030-01-01T09:00:00Z"}});
  record(early, "contact", now, "a1b2c3d4-0000-4000-8000-000000000001");
  Json before = ok("organizations.get", {{"id", org["id"]}});

  // A rename keeps contacts, tasks, activity and health; a contact of the
  // new name joins, the old name's newcomers no longer do.
  Json renamed = ok("organizations.update", {{"id", org["id"]}, {"name", "北辰工程设计集团"}, {"notes", "更名"}});
  for (const char* key : {"contactCount", "pendingFollowUps", "lastActivityAt", "relationshipHealth"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(renamed[key], before[key]);
  }
  // The loop above would also pass if both replies lacked a field, so these lines pin the numbers:
  // two contacts, 早到 and 后到, one open task and one activity.
  EXPECT_EQ(renamed["contactCount"], 2);
  EXPECT_EQ(renamed["pendingFollowUps"], 1);
  EXPECT_EQ(renamed["recentActivities"].size(), 1u);
  // Both people are entered after the rename. The first matches the new name and joins; the second
  // names the old one, which no organization bears any longer, and must be missing from the three
  // names expected below.
  person("新名下", "北辰工程设计集团");
  person("旧名下", "北辰设计院");
  EXPECT_EQ(keyContactNames(ok("organizations.get", {{"id", org["id"]}})),
            (std::vector<std::string>{"后到", "新名下", "早到"}));

  // Renaming to the name of unlinked contacts links them.
  Json second = ok("organizations.create", {{"name", "南岭咨询"}});
  // No contact names 南岭咨询, so the count starts at zero and whatever appears after the next update
  // comes from the rename alone.
  EXPECT_EQ(second["contactCount"], 0);
  Json moved = ok("organizations.update", {{"id", second["id"]}, {"name", "北辰设计"}});
  EXPECT_EQ(keyContactNames(moved), (std::vector<std::string>{"别家"}));
  (void)other;
}

TEST_F(OrganizationsTest, TwoOrganizationsCannotShareATrimmedName) {
  Json a = ok("organizations.create", {{"name", "同名协会"}});
  Json b = ok("organizations.create", {{"name", "异名协会"}});
  // One case takes the used name on creation, the other by renaming b. Both add a blank, a tab or
  // a space, so a comparison of the raw text would let them through.
  struct Case {
    const char* op;
    Json body;
  } cases[] = {
      {"organizations.create", {{"name", " 同名协会\t"}}},
      {"organizations.update", {{"id", b["id"]}, {"name", "同名协会 "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    Reply r = call(c.op, c.body);
    EXPECT_EQ(r.status, 409) << r.raw;
    // The message quotes the name without the blanks that were sent, so both cases expect the same
    // text.
    EXPECT_EQ(r.error(), "已存在同名组织：同名协会");
  }
  // Saving an organization under its own name is no clash.
  EXPECT_EQ(call("organizations.update", {{"id", a["id"]}, {"name", " 同名协会 "}, {"region", "苏州"}}).status, 200);
  // The refused rename must have left b as it was.
  EXPECT_EQ(ok("organizations.get", {{"id", b["id"]}})["name"], "异名协会");
}

TEST_F(OrganizationsTest, AMemoIsNotContact) {
  // A member of their own, so that the overview's few suggestions are theirs alone.
  createMember(*teamd_, admin_, "memo", "memo-pass-1");
  const std::string memo = login(*teamd_, "memo", "memo-pass-1");
  Json org = ok("organizations.create", {{"name", "只记备忘的公司"}});
  Json p = teamd_->call("people.create", {{"name", "备忘对象"}, {"company", "只记备忘的公司"}}, memo).body;
  record(p, "note", "2026-02-01T00:00:00.000Z", "b1b2c3d4-0000-4000-8000-000000000001", memo);
  Json d = ok("organizations.get", {{"id", org["id"]}});
  // The organization is read as the owner, while the contact and its records belong to another
  // member, so these figures cover the work of the whole team. With just a note on record they are
  // still empty or zero.
  EXPECT_EQ(d["lastActivityAt"], "");
  EXPECT_EQ(d["relationshipHealth"], 0);
  EXPECT_EQ(d["activeRelationCount"], 0);

  // Real contact counts; a later memo moves neither the time nor the score.
  const std::string twoDaysAgo = daysAgo(2), yesterday = daysAgo(1);
  // Both dates were computed once and kept in variables. Calling daysAgo again for the comparison
  // could fall in the next second and give a different text.
  record(p, "contact", twoDaysAgo, "b1b2c3d4-0000-4000-8000-000000000002", memo);
  Json contacted = ok("organizations.get", {{"id", org["id"]}});
  EXPECT_EQ(contacted["lastActivityAt"], twoDaysAgo);
  EXPECT_GT(contacted["relationshipHealth"].get<int>(), 0);
  // This note is a day newer than the contact. If notes counted, lastActivityAt would move from
  // two days ago to yesterday.
  record(p, "note", yesterday, "b1b2c3d4-0000-4000-8000-000000000003", memo);
  Json after = ok("organizations.get", {{"id", org["id"]}});
  EXPECT_EQ(after["lastActivityAt"], twoDaysAgo);
  EXPECT_EQ(after["relationshipHealth"], contacted["relationshipHealth"]);
  const Json list = ok("organizations.list", Json::object());
  for (const auto& s : list) {
    if (s["id"] == org["id"]) {
      EXPECT_EQ(s["lastActivityAt"], twoDaysAgo);
    }
  }

  // Nor does a memo end the member's suggestion to get in touch again.
  Json q = teamd_->call("people.create", {{"name", "久未联系"}}, memo).body;
  record(q, "contact", "2026-01-10T00:00:00.000Z", "b1b2c3d4-0000-4000-8000-000000000004", memo);
  // Looks up the member's suggestion for this person in a fresh overview, and gives null when
  // there is none.
  auto suggestion = [&]() -> Json {
    const Json overview = teamd_->call("overview.get", Json::object(), memo).body;
    for (const auto& f : overview["followUps"]) {
      if (f["personId"] == q["id"]) return f;
    }
    return nullptr;
  };
  const Json suggested = suggestion();
  // Without this check, a suggestion missing both before and after the note would compare as null
  // with null and pass.
  ASSERT_TRUE(suggested.is_object());
  record(q, "note", yesterday, "b1b2c3d4-0000-4000-8000-000000000005", memo);
  EXPECT_EQ(suggestion(), suggested);
}

TEST_F(OrganizationsTest, EveryWritePathKeepsTheSameLimits) {
  // Repeats one character n times. The default takes three bytes in UTF-8, so the tests tell
  // characters from bytes: 100 of them are 300 bytes and must still pass as a name of 100.
  auto chars = [](int n, const std::string& c = "字") {
    std::string s;
    for (int i = 0; i < n; ++i) s += c;
    return s;
  };
  // The 21 tags, numbered 0 to 20, all differ, so dropping duplicates could not bring them back to
  // the limit of 20.
  Json tooManyTags = Json::array();
  for (int i = 0; i < 21; ++i) tooManyTags.push_back("标签" + std::to_string(i));
  struct Case {
    Json fields;
    const char* message;
  } cases[] = {
      {{{"name", chars(101)}}, "组织名称不能超过 100 个字"},
      {{{"organizationType", chars(51)}}, "组织类型不能超过 50 个字"},
      {{{"industry", chars(51)}}, "所属行业不能超过 50 个字"},
      {{{"region", chars(51)}}, "所在地区不能超过 50 个字"},
      {{{"tags", tooManyTags}}, "组织标签不能超过 20 个"},
      {{{"tags", {chars(31)}}}, "单个组织标签不能超过 30 个字"},
      {{{"notes", chars(501)}}, "组织备注不能超过 500 个字"},
  };
  Json target = ok("organizations.create", {{"name", "限长测试"}});
  for (const auto& c : cases) {
    // The seven cases run once as a creation and once as an update, and must give the same message
    // both times.
    for (const bool update : {false, true}) {
      // A creation needs a name of its own because the target already holds 限长测试; otherwise the
      // clash of names could answer in place of the limit. The case's field is laid over this body
      // last, so the name case replaces it.
      Json body = {{"name", "限长测试" + std::string(update ? "" : "二")}};
      if (update) body["id"] = target["id"];
      for (const auto& [k, v] : c.fields.items()) body[k] = v;
      SCOPED_TRACE(std::string(update ? "update " : "create ") + c.message);
      Reply r = call(update ? "organizations.update" : "organizations.create", body);
      EXPECT_EQ(r.status, 400) << r.raw;
      EXPECT_EQ(r.error(), c.message);
    }
  }
  // The limits themselves pass, blanks around them trimmed first.
  Json atLimit = ok("organizations.update", {{"id", target["id"]},
                                             {"name", " " + chars(100) + " "},
                                             {"region", chars(50, "a") + "  "},
                                             {"tags", {chars(30)}},
                                             {"notes", chars(500)}});
  // With its two blanks the name sent has 102 characters. It passes because trimming comes before
  // counting, and what is stored has exactly 100.
  EXPECT_EQ(atLimit["name"], chars(100));
}

// A database written before explicit links: contacts are linked once, when
// the service first opens it, by their trimmed company.
TEST(OrganizationsMigrationTest, LinksTodaysContactsOnce) {
  TempDir dir;
  const auto path = (dir.path() / "old.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  auto exec = [&](const std::string& sql) {
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
  };
  // The first migration alone builds the old schema, and user_version records that the file stands
  // at that step, so the service has the later ones still to apply.
  exec(migrationSql(1));
  exec("PRAGMA user_version=1");
  const std::string t = "'2025-01-01T00:00:00.000Z'";
  exec("INSERT INTO users(id, username, display_name, password_hash, role, status, created_at) "
       "VALUES ('u', 'old', '老用户', 'x', 'admin', 'active', " + t + ")");
  // The names of o-old and o-dup are equal once trimmed. The contact is expected to go to o-old,
  // created five months earlier, although o-dup comes first by id.
  exec("INSERT INTO organizations(id, name, created_by, created_at, updated_at) VALUES "
       "('o-old', '北辰设计院', 'u', '2025-01-01T00:00:00.000Z', " + t + "), "
       "('o-dup', ' 北辰设计院', 'u', '2025-06-01T00:00:00.000Z', " + t + "), "
       "('o-city', '城建集团', 'u', " + t + ", " + t + ")");
  // p-blank ends in a full-width space, which SQLite's trim() leaves in place by default. p-kept
  // already has a link that disagrees with its company and must keep it. p-alone matches no
  // organization, and p-none has nothing but blanks.
  exec("INSERT INTO people(id, owner_id, name, company, organization_id, created_at, updated_at) VALUES "
       "('p-blank', 'u', '甲', '北辰设计院　', NULL, " + t + ", " + t + "), "
       "('p-kept', 'u', '乙', '北辰设计院', 'o-city', " + t + ", " + t + "), "
       "('p-city', 'u', '丙', '城建集团', NULL, " + t + ", " + t + "), "
       "('p-alone', 'u', '丁', '独立顾问', NULL, " + t + ", " + t + "), "
       "('p-none', 'u', '戊', '  ', NULL, " + t + ", " + t + ")");
  sqlite3_close(db);

  {
    // The service runs inside this block and is stopped before the file is opened again, so the
    // rows read below are what it left behind after a normal exit.
    Teamd teamd(path);
    ASSERT_TRUE(teamd.running()) << teamd.logText();
    EXPECT_EQ(teamd.request("GET", "/api/v1/setup/status").status, 200);
    EXPECT_EQ(teamd.stop(), 0);
  }

  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::map<std::string, std::string> links;
  sqlite3_stmt* st = nullptr;
  // An unlinked person is read as '-', because sqlite3_column_text returns a null pointer for NULL
  // and a std::string cannot be built from one.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, coalesce(organization_id, '-') FROM people", -1, &st, nullptr), SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW) {
    // The text belongs to SQLite and is valid only until the next step, so it is copied into the
    // map here.
    links[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
        reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Comparing the whole map also catches a person lost or added by the migration.
  EXPECT_EQ(links, (std::map<std::string, std::string>{
                       {"p-blank", "o-old"}, {"p-kept", "o-city"}, {"p-city", "o-city"}, {"p-alone", "-"}, {"p-none", "-"}}));
}

}  // namespace
}  // namespace corvane::teamd::testing
