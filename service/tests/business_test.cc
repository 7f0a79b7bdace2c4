// Business operations of corvane-teamd over real HTTP: each operation's main
// path and its refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "teamd_test.h"

namespace corvane::teamd::testing {
namespace {

// Each test has its own service with an admin and two members.
class BusinessTest : public TeamdTest {
 protected:
  // An ASSERT in the base SetUp ends just that function, so HasFatalFailure has to be asked before
  // going on. A fatal failure here in turn keeps the test body from running.
  void SetUp() override {
    TeamdTest::SetUp();
    if (HasFatalFailure()) return;
    createMember(*teamd_, admin_, "owner", "owner-pass-1");
    createMember(*teamd_, admin_, "other", "other-pass-1");
    owner_ = login(*teamd_, "owner", "owner-pass-1");
    other_ = login(*teamd_, "other", "other-pass-1");
    ASSERT_FALSE(other_.empty()) << teamd_->logText();
  }

  // Creates a contact from defaults; `extra` is merged last, so its keys replace the defaults or
  // add to them. The default phone lets tests check that contact details are absent from an
  // answer.
  Json person(const std::string& name, const std::string& token, Json extra = Json::object()) {
    Json in = {{"name", name}, {"phone", "13900001111"}, {"company", ""}, {"tags", Json::array()}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return ok("people.create", in, token);
  }

  std::string owner_, other_;
};

// A well-formed id that the tests don't create, so a request passes the format check and fails at
// the lookup instead.
constexpr const char* kMissing = "00000000-0000-4000-8000-000000000000";

// Covers what people.create normalizes, what it fills in and what it refuses, then reads the
// contacts back.
TEST_F(BusinessTest, PeopleCreateGetAndList) {
  // The name and tags are trimmed, while the phone keeps its spaces. Of the five tags, the empty
  // one and the repeated "投资" go, and "AI" and "ai" both stay because tags are compared with case.
  // Empty relationship and blank source take their defaults.
  Json p = ok("people.create",
              {{"name", " 周明 "}, {"phone", " 138 0000 1234 "}, {"company", "测试公司"}, {"relationship", ""},
               {"source", "  "}, {"tags", {" 投资 ", "投资", "", "AI", "ai"}}},
              owner_);
  EXPECT_EQ(p["name"], "周明");
  EXPECT_EQ(p["phone"], " 138 0000 1234 ");
  EXPECT_EQ(p["relationship"], "normal");
  EXPECT_EQ(p["source"], "手动录入");
  EXPECT_EQ(p["tags"], Json({"投资", "AI", "ai"}));
  EXPECT_EQ(p["contactAccess"]["level"], "available");
  EXPECT_TRUE(p["introducedBy"].is_null());

  // The introducer's id is accepted in braces, and naming an introducer replaces the source that
  // was sent with "他人介绍".
  Json introduced = ok("people.create",
                       {{"name", "吴越"}, {"source", "活动会议"}, {"introducerPersonId", "{" + p["id"].get<std::string>() + "}"}},
                       owner_);
  EXPECT_EQ(introduced["source"], "他人介绍");
  EXPECT_EQ(introduced["introducedBy"]["id"], p["id"]);
  EXPECT_EQ(introduced["introducedBy"]["name"], "周明");

  EXPECT_EQ(ok("people.get", {{"id", p["id"]}}, owner_)["name"], "周明");
  Json list = ok("people.list", Json::object(), owner_);
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list[0]["id"], introduced["id"]);  // newest first

  expectRefusal("people.create", {{"name", "   "}}, owner_, 400, "姓名不能为空");
  // The relationship codes are matched with case, so "Strong" is refused instead of being lowered.
  expectRefusal("people.create", {{"name", "某人"}, {"relationship", "Strong"}}, owner_, 400, "关系强度无效");
  expectRefusal("people.create", {{"name", "某人"}, {"introducerPersonId", "abc"}}, owner_, 400, "中间人无效");
  // An unknown introducer gets the same 400 as a malformed one, whereas people.get below answers
  // 404 for an unknown id.
  expectRefusal("people.create", {{"name", "某人"}, {"introducerPersonId", kMissing}}, owner_, 400, "中间人无效");
  expectRefusal("people.get", {{"id", kMissing}}, owner_, 404, "联系人不存在");
  expectRefusal("people.get", {{"id", ""}}, owner_, 404, "联系人不存在");
}

// Contacts belong to an organization through their company text: no organization id is passed when
// the person is created.
TEST_F(BusinessTest, OrganizationsCountTheirContactsAndTasks) {
  Json org = ok("organizations.create",
                {{"name", " 华东机电 "}, {"organizationType", "企业"}, {"region", "上海"}, {"relationshipStatus", ""},
                 {"tags", {"制造", "制造"}}, {"notes", " 重点客户 "}},
                owner_);
  EXPECT_EQ(org["name"], "华东机电");
  EXPECT_EQ(org["relationshipStatus"], "stable");
  EXPECT_EQ(org["tags"], Json({"制造"}));
  // With no contacts yet, both the count and the health start at zero.
  EXPECT_EQ(org["contactCount"], 0);
  EXPECT_EQ(org["relationshipHealth"], 0);

  // The company equals the organization's trimmed name, which is what links the two.
  Json p = person("钱工", owner_, {{"company", "华东机电"}, {"role", "总工"}});
  ok("followups.create", {{"personId", p["id"]}, {"title", "回访"}, {"dueAt", "2030-01-01T09:00:00+08:00"}}, owner_);
  ok("engagement.record.create",
     {{"requestId", "9b2f3c4d-1111-4222-8333-444455556666"}, {"personId", p["id"]}, {"kind", "contact"},
      {"content", "电话沟通"}, {"occurredAt", "2026-01-01T00:00:00.000Z"}, {"method", "phone"}},
     owner_);

  // Read by a member who neither created the task nor owns the contact: the organization shows its
  // pending work to the whole team, while followups.list would not show this task to them.
  Json d = ok("organizations.get", {{"id", org["id"]}}, other_);
  EXPECT_EQ(d["contactCount"], 1);
  EXPECT_EQ(d["pendingFollowUps"], 1);
  EXPECT_EQ(d["keyContacts"][0]["name"], "钱工");
  // The contact has a phone from person(), so its absence here shows that key contacts carry no
  // contact fields.
  EXPECT_FALSE(d["keyContacts"][0].contains("phone"));
  EXPECT_EQ(d["pendingTasks"][0]["title"], "回访");
  EXPECT_EQ(d["recentActivities"].size(), 1u);
  EXPECT_EQ(d["lastActivityAt"], "2026-01-01T00:00:00.000Z");

  Json updated = ok("organizations.update",
                    {{"id", org["id"]}, {"name", "华东机电"}, {"relationshipStatus", "key"}, {"notes", "升级为重点"}}, owner_);
  EXPECT_EQ(updated["relationshipStatus"], "key");
  // The name is sent unchanged, so the contact is still linked after the update.
  EXPECT_EQ(updated["contactCount"], 1);

  bool listed = false;
  for (const auto& s : ok("organizations.list", Json::object(), owner_)) {
    if (s["id"] == org["id"]) {
      listed = true;
      EXPECT_EQ(s["pendingFollowUps"], 1);
      // The list gives summaries: the counts are there, but the contacts themselves come with
      // organizations.get.
      EXPECT_FALSE(s.contains("keyContacts"));
    }
  }
  EXPECT_TRUE(listed);

  expectRefusal("organizations.create", {{"name", " "}}, owner_, 400, "组织名称不能为空");
  std::string notes;
  // 501 characters is one over the limit. Each takes three bytes in UTF-8, and the refusal speaks
  // of characters.
  for (int i = 0; i < 501; ++i) notes += "字";
  expectRefusal("organizations.create", {{"name", "某组织"}, {"notes", notes}}, owner_, 400, "组织备注不能超过 500 个字");
  expectRefusal("organizations.create", {{"name", "某组织"}, {"relationshipStatus", "Key"}}, owner_, 400, "关系状态无效");
  expectRefusal("organizations.update", {{"id", kMissing}, {"name", "某组织"}}, owner_, 404, "组织不存在");
  expectRefusal("organizations.get", {{"id", kMissing}}, owner_, 404, "组织不存在");
}

// Follows one request from refusal cases through pending and approved to revoked, and checks at
// each stage who may act and what the requester sees.
TEST_F(BusinessTest, ContactAccessRequestDecideRevoke) {
  Json p = person("郑总", owner_, {{"phone", "13712345678"}});
  const Json id = p["id"];

  // The reason is six characters with its spaces but four once trimmed, so the minimum of five
  // applies to the trimmed text.
  expectRefusal("contact-access.request", {{"personId", id}, {"fields", {"phone"}}, {"reason", " 四个字符 "}}, other_, 400,
                "申请原因至少需要 5 个字符");
  // One unknown field refuses the whole request, even though "phone" alone would be valid.
  expectRefusal("contact-access.request", {{"personId", id}, {"fields", {"phone", "fax"}}, {"reason", "洽谈合作项目"}},
                other_, 400, "联系方式字段无效");
  expectRefusal("contact-access.request", {{"personId", kMissing}, {"fields", {"phone"}}, {"reason", "洽谈合作项目"}},
                other_, 404, "联系人不存在");
  expectRefusal("contact-access.request", {{"personId", id}, {"fields", {"phone"}}, {"reason", "洽谈合作项目"}}, owner_,
                400, "你已可以查看该联系人的联系方式");

  // The repeated "email" is dropped and the order of first mention is kept.
  Json rec = ok("contact-access.request",
                {{"personId", id}, {"fields", {"email", "phone", "email"}}, {"reason", "洽谈合作项目"}}, other_);
  EXPECT_EQ(rec["status"], "pending");
  EXPECT_EQ(rec["fields"], Json({"email", "phone"}));
  EXPECT_EQ(rec["requesterUsername"], "other");
  EXPECT_FALSE(rec["canProcess"].get<bool>());
  // A second request for the same person waits for the first to be decided, even with a different
  // reason.
  expectRefusal("contact-access.request", {{"personId", id}, {"fields", {"phone"}}, {"reason", "再次申请查看"}}, other_,
                409, "已有待处理的申请，请等待负责人处理");

  Json ws = ok("contact-access.list", Json::object(), owner_);
  ASSERT_GE(ws["pending"].size(), 1u);
  EXPECT_EQ(ws["pending"][0]["id"], rec["id"]);
  EXPECT_TRUE(ws["pending"][0]["canProcess"].get<bool>());
  // Kept so that the summary after the decision can be compared by difference instead of by a
  // fixed count.
  const int64_t pendingBefore = ws["summary"]["pending"];
  // The pending list holds what the caller can decide, so the requester's own request is not in
  // it.
  EXPECT_EQ(ok("contact-access.list", Json::object(), other_)["pending"].size(), 0u);

  expectRefusal("contact-access.decide", {{"requestId", rec["id"]}, {"approve", true}}, other_, 403, "没有处理该申请的权限");
  expectRefusal("contact-access.decide", {{"requestId", kMissing}, {"approve", true}}, owner_, 404, "申请不存在");
  // Just an approved request can be revoked; a pending one gives a conflict.
  expectRefusal("contact-access.revoke", {{"requestId", rec["id"]}}, owner_, 409, "该授权不在有效期内");

  Json approved = ok("contact-access.decide", {{"requestId", rec["id"]}, {"approve", true}}, owner_);
  EXPECT_EQ(approved["status"], "approved");
  EXPECT_FALSE(approved["decidedAt"].get<std::string>().empty());
  // A decision is final: the opposite answer is refused as well, so taking access back goes
  // through revoke.
  expectRefusal("contact-access.decide", {{"requestId", rec["id"]}, {"approve", false}}, owner_, 409, "该申请已处理");
  Json summary = ok("contact-access.summary", Json::object(), owner_);
  EXPECT_EQ(summary["pending"], pendingBefore - 1);
  EXPECT_GE(summary["grants"], 1);
  EXPECT_GE(summary["handled"], 1);
  EXPECT_EQ(ok("people.get", {{"id", id}}, other_)["phone"], "13712345678");

  // An administrator may revoke any grant.
  EXPECT_EQ(ok("contact-access.revoke", {{"requestId", rec["id"]}}, admin_)["status"], "revoked");
  // The phone is masked again at once: 13712345678 becomes 137****5678.
  EXPECT_EQ(ok("people.get", {{"id", id}}, other_)["phone"], "137****5678");
}

// Takes a task through creation, completion with a next task, and completion without one, watching
// the contact's last contact time along the way.
TEST_F(BusinessTest, FollowUpsCreateListComplete) {
  Json p = person("孙经理", owner_);
  // The blank owner name becomes "我", and 10:00 at +08:00 is stored as 02:00 UTC with
  // milliseconds, the canonical form that the store compares as text.
  Json task = ok("followups.create",
                 {{"personId", p["id"]}, {"title", " 约见面 "}, {"dueAt", "2030-05-01T10:00:00+08:00"}, {"ownerName", "  "},
                  {"planNotes", " 带资料 "}},
                 owner_);
  EXPECT_EQ(task["title"], "约见面");
  EXPECT_EQ(task["ownerName"], "我");
  EXPECT_EQ(task["dueAt"], "2030-05-01T02:00:00.000Z");
  EXPECT_EQ(task["status"], "pending");
  EXPECT_EQ(task["personName"], "孙经理");

  bool listed = false;
  for (const auto& t : ok("followups.list", Json::object(), owner_)) listed |= t["id"] == task["id"];
  EXPECT_TRUE(listed);
  // The owner name "我" stands for the creator and matches no other member, so the task stays out
  // of this list.
  for (const auto& t : ok("followups.list", Json::object(), other_)) EXPECT_NE(t["id"], task["id"]);

  // The answer is 404, not 403, so the other member doesn't learn that the task exists.
  expectRefusal("followups.complete",
                {{"taskId", task["id"]}, {"method", "phone"}, {"followedUpAt", "2026-03-01T08:00:00Z"}, {"content", "聊过"},
                 {"resultStatus", "progressed"}},
                other_, 404, "待完成的跟进任务不存在");
  // The next title serves twice: as the next step of the completed task and as the title of the
  // new one. The contact's last contact time becomes followedUpAt.
  Json done = ok("followups.complete",
                 {{"taskId", task["id"]}, {"method", "visit"}, {"followedUpAt", "2026-03-01T08:00:00Z"},
                  {"content", "见面聊了方案"}, {"resultStatus", "continue"}, {"scheduleNext", true},
                  {"nextTitle", "发报价"}, {"nextDueAt", "2030-06-01T00:00:00Z"}, {"nextOwnerName", ""}},
                 owner_);
  EXPECT_EQ(done["completedTask"]["status"], "completed");
  EXPECT_EQ(done["completedTask"]["followUpMethod"], "visit");
  EXPECT_EQ(done["completedTask"]["nextStep"], "发报价");
  EXPECT_EQ(done["completedTask"]["lastContactAt"], "2026-03-01T08:00:00.000Z");
  EXPECT_EQ(done["nextTask"]["title"], "发报价");
  EXPECT_EQ(done["nextTask"]["ownerName"], "我");

  // With scheduleNext false the unreadable nextDueAt is ignored, so leftover form values don't
  // block a completion. The contact date, a month before the previous one, sets up the check
  // below.
  Json plain = ok("followups.complete",
                  {{"taskId", done["nextTask"]["id"]}, {"method", "phone"}, {"followedUpAt", "2026-02-01T08:00:00Z"},
                   {"content", "已发"}, {"resultStatus", "progressed"}, {"scheduleNext", false}, {"nextDueAt", "bad"}},
                  owner_);
  EXPECT_TRUE(plain["nextTask"].is_null());
  // An older contact never moves the last contact time back.
  EXPECT_EQ(ok("people.get", {{"id", p["id"]}}, owner_)["lastContactAt"], "2026-03-01T08:00:00.000Z");

  expectRefusal("followups.complete",
                {{"taskId", task["id"]}, {"method", "phone"}, {"followedUpAt", "2026-03-01T08:00:00Z"}, {"content", "又聊"},
                 {"resultStatus", "progressed"}},
                owner_, 409, "该跟进任务已完成");
  // A date with a space and no offset is refused, since it doesn't name one moment.
  expectRefusal("followups.create", {{"personId", p["id"]}, {"title", "x"}, {"dueAt", "2025-05-01 10:00"}}, owner_, 400,
                "计划时间无效");
  expectRefusal("followups.create", {{"personId", kMissing}, {"title", "x"}, {"dueAt", "2025-05-01T10:00:00Z"}}, owner_,
                404, "联系人不存在");
  // This task is already completed, yet the answer is 400: the method is checked before the task's
  // state.
  expectRefusal("followups.complete",
                {{"taskId", task["id"]}, {"method", "email"}, {"followedUpAt", "2026-03-01T08:00:00Z"}, {"content", "x"},
                 {"resultStatus", "progressed"}},
                owner_, 400, "请选择跟进方式");
}

// Checks the default contact interval, how it reaches single contacts, and how quick records
// change a contact's history.
TEST_F(BusinessTest, EngagementPreferencesCadenceAndQuickRecords) {
  Json prefs = ok("engagement.preferences", Json::object(), other_);
  // Nothing has been saved yet, so this is the default; the contact created below takes its 30
  // days from it.
  EXPECT_EQ(prefs["intervalDays"], 30);
  expectRefusal("engagement.preferences.update",
                {{"enabled", true}, {"intervalDays", 14}, {"summaryTime", "09:00"}, {"timezone", "Local"}}, other_, 400,
                "时区无效");
  // 366 is one over the longest interval allowed.
  expectRefusal("engagement.preferences.update",
                {{"enabled", true}, {"intervalDays", 366}, {"summaryTime", "09:00"}, {"timezone", "UTC"}}, other_, 400,
                "联系周期需要为1至365天");

  Json p = person("冯老师", other_);
  const std::string pid = p["id"];
  Json cadence = ok("engagement.cadence", {{"id", pid}}, other_);
  // "inherit" means that the contact has no setting of its own, though it still keeps the 30 days
  // in force when it was created.
  EXPECT_EQ(cadence["mode"], "inherit");
  EXPECT_EQ(cadence["intervalDays"], 30);
  EXPECT_TRUE(cadence["canManage"].get<bool>());

  // A new default without applyExisting leaves existing contacts on the old interval.
  Json saved = ok("engagement.preferences.update",
                  {{"enabled", true}, {"intervalDays", 14}, {"summaryTime", "08:30"}, {"timezone", "Asia/Shanghai"},
                   {"applyExisting", false}},
                  other_);
  EXPECT_EQ(saved["intervalDays"], 14);
  EXPECT_EQ(saved["summaryTime"], "08:30");
  EXPECT_EQ(ok("engagement.cadence", {{"id", pid}}, other_)["intervalDays"], 30);
  // A contact added after the change takes the new 14 days, while the older one above stays at 30.
  Json fresh = person("新联系人", other_);
  EXPECT_EQ(ok("engagement.cadence", {{"id", fresh["id"]}}, other_)["intervalDays"], 14);

  // Pausing still stores the interval and the snooze time, which comes back in canonical form.
  Json custom = ok("engagement.cadence.update",
                   {{"personId", pid}, {"mode", "paused"}, {"intervalDays", 60}, {"snoozedUntil", "2031-01-01T00:00:00Z"}},
                   other_);
  EXPECT_EQ(custom["mode"], "paused");
  EXPECT_EQ(custom["snoozedUntil"], "2031-01-01T00:00:00.000Z");
  expectRefusal("engagement.cadence.update", {{"personId", "nope"}, {"mode", "custom"}, {"intervalDays", 10}}, other_,
                400, "人脉ID无效");
  Json stranger = person("陌生人", owner_);
  // Another member's contact can be read but not managed, and the update below is refused to
  // match.
  EXPECT_FALSE(ok("engagement.cadence", {{"id", stranger["id"]}}, other_)["canManage"].get<bool>());
  expectRefusal("engagement.cadence.update", {{"personId", stranger["id"]}, {"mode", "custom"}, {"intervalDays", 10}},
                other_, 403, "没有维护该联系人提醒的权限");

  const Json record = {{"requestId", "0f0e0d0c-0b0a-4900-8800-112233445566"}, {"personId", pid}, {"kind", "contact"},
                       {"content", "微信聊了近况"}, {"occurredAt", "2026-06-01T01:00:00.000Z"}, {"method", "wechat"},
                       {"reminderAt", "2031-01-01T00:00:00.000Z"}, {"reminderTitle", "新年问候"}};
  Json first = ok("engagement.record.create", record, other_);
  // The same requestId marks a retry: it returns the first record's id, and the counts below show
  // that neither the interaction nor the reminder was made twice.
  Json again = ok("engagement.record.create", record, other_);
  EXPECT_EQ(first["id"], again["id"]);
  Json after = ok("people.get", {{"id", pid}}, other_);
  EXPECT_EQ(after["interactions"].size(), 1u);
  EXPECT_EQ(after["lastContactAt"], "2026-06-01T01:00:00.000Z");
  int reminders = 0;
  // Counts matching titles instead of stopping at the first, since a duplicate reminder is what
  // this looks for.
  for (const auto& t : ok("followups.list", Json::object(), other_)) reminders += t["title"] == "新年问候";
  EXPECT_EQ(reminders, 1);

  Json note = record;
  // A fresh requestId is needed, or the service would take this for a retry of the record above.
  note["requestId"] = "0f0e0d0c-0b0a-4900-8800-112233445567";
  note["kind"] = "note";
  // Dated a month after the contact, so the last contact time would move to July if a note counted
  // as contact. It must stay at June.
  note["occurredAt"] = "2026-07-01T01:00:00.000Z";
  note["reminderAt"] = "";
  ok("engagement.record.create", note, other_);
  EXPECT_EQ(ok("people.get", {{"id", pid}}, other_)["lastContactAt"], "2026-06-01T01:00:00.000Z");

  // An unknown kind is refused; the phone call of the other tests is a method, not a kind.
  note["kind"] = "call";
  note["requestId"] = "0f0e0d0c-0b0a-4900-8800-112233445568";
  expectRefusal("engagement.record.create", note, other_, 400, "记录类型无效");
}

// A reminder time can pass between a request and its retry. The retry must still return the stored
// record and not be refused for a reminder that now lies in the past.
TEST_F(BusinessTest, QuickRecordRetryAfterItsReminderTimeGetsTheSameAnswer) {
  Json p = person("重试联系人", other_);
  // Two seconds leaves the reminder ahead of the first call; the three-second sleep below then
  // puts it in the past before the second.
  const auto soon = std::chrono::system_clock::now() + std::chrono::seconds(2);
  const std::time_t t = std::chrono::system_clock::to_time_t(soon);
  std::tm tm{};
  // gmtime_r gives UTC, which the literal Z in the format promises. The text is 20 characters plus
  // the terminator, so the buffer has room.
  gmtime_r(&t, &tm);
  char reminder[32];
  std::strftime(reminder, sizeof reminder, "%Y-%m-%dT%H:%M:%SZ", &tm);
  const Json record = {{"requestId", "11111111-2222-4333-8444-555555555555"}, {"personId", p["id"]}, {"kind", "note"},
                       {"content", "备忘"}, {"occurredAt", "2026-01-01T00:00:00Z"}, {"reminderAt", reminder},
                       {"reminderTitle", "提醒"}};
  Json first = ok("engagement.record.create", record, other_);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(ok("engagement.record.create", record, other_)["id"], first["id"]);
}

// Personal relationships belong to the member who writes them, while introductions between
// contacts show up as edges that the whole network sees.
TEST_F(BusinessTest, NetworkAndPersonalRelationships) {
  Json a = person("林总", owner_);
  Json b = person("何总", owner_, {{"introducerPersonId", a["id"]}});
  Json rel = ok("network.personal", {{"id", a["id"]}}, other_);
  // A contact with no saved relationship gives an answer with exists false, not a 404; that is for
  // an unknown contact, as checked below.
  EXPECT_FALSE(rel["exists"].get<bool>());
  expectRefusal("network.personal.update", {{"personId", a["id"]}, {"strength", "Close"}}, other_, 400, "请选择熟悉程度");
  // A person can't be recorded as their own introducer.
  expectRefusal("network.personal.update", {{"personId", a["id"]}, {"strength", "close"}, {"introducerId", a["id"]}},
                other_, 400, "介绍人无效");
  expectRefusal("network.personal", {{"id", kMissing}}, other_, 404, "联系人不存在");
  // 2020 is a leap year, so February 29 must pass as a real date. The source and note are trimmed.
  Json saved = ok("network.personal.update",
                  {{"personId", a["id"]}, {"strength", "close"}, {"source", " 工作认识 "}, {"metOn", "2020-02-29"},
                   {"privateNote", " 老朋友 "}},
                  other_);
  EXPECT_TRUE(saved["exists"].get<bool>());
  EXPECT_EQ(saved["source"], "工作认识");
  EXPECT_EQ(saved["privateNote"], "老朋友");
  // The private note belongs to its author.
  EXPECT_FALSE(ok("network.personal", {{"id", a["id"]}}, owner_)["exists"].get<bool>());

  Json net = ok("network.get", Json::object(), other_);
  // The caller is listed first among the members.
  EXPECT_EQ(net["members"][0]["name"], net["currentUser"]["name"]);
  bool sawA = false;
  for (const auto& p : net["people"]) {
    if (p["id"] != a["id"]) continue;
    sawA = true;
    EXPECT_EQ(p["ownerName"], "成员owner");
    EXPECT_EQ(p["acquaintances"][0]["strength"], "close");
    EXPECT_EQ(p["access"], "protected");
    // This member saved a relationship but recorded no contact, so their own last contact is null.
    EXPECT_TRUE(p["myLastContact"].is_null());
  }
  EXPECT_TRUE(sawA);
  bool sawEdge = false;
  // The edge runs from the introducer to the person introduced, so swapping the ids would not
  // match.
  for (const auto& e : net["edges"]) sawEdge |= e["sourceId"] == a["id"] && e["targetId"] == b["id"] && e["label"] == "引荐";
  EXPECT_TRUE(sawEdge);
}

// Runs a project from creation through update, progress, archive and reactivation; each step
// relies on the state left by the one before.
TEST_F(BusinessTest, ProjectsLifecycle) {
  Json org = ok("organizations.create", {{"name", "项目甲方"}}, owner_);
  Json options = ok("projects.options", Json::object(), owner_);
  // The admin and the two members make three, and the caller comes first.
  EXPECT_GE(options["people"].size(), 3u);
  EXPECT_EQ(options["people"][0]["name"], "成员owner");

  // Creation is lenient: the unknown stage becomes "lead" and the empty status "active". The
  // update below refuses the same unknown stage.
  Json ws = ok("projects.create",
               {{"name", " 数字化项目 "}, {"organizationId", org["id"]}, {"stage", "unknown"}, {"status", ""},
                {"nextActionTitle", "启动会"}, {"nextActionAt", "2030-01-02T03:04:05Z"}},
               owner_);
  const std::string id = ws["selectedProjectId"];
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(ws["projects"][0]["stage"], "lead");
  EXPECT_EQ(ws["projects"][0]["status"], "active");
  EXPECT_EQ(ws["projects"][0]["organizationName"], "项目甲方");
  // The initial is the first character, not the first byte, of "成员owner".
  EXPECT_EQ(ws["projects"][0]["ownerInitial"], "成");
  EXPECT_FALSE(ws["demo"].get<bool>());
  // Taken while the new project is active, as the base for the count after archiving.
  const int64_t activeBefore = ws["metrics"]["active"];

  expectRefusal("projects.update", {{"projectId", id}, {"name", "x"}, {"stage", "unknown"}, {"status", "active"}}, owner_,
                400, "请选择有效的项目阶段和状态");
  expectRefusal("projects.create", {{"name", "x"}, {"organizationId", kMissing}}, owner_, 400, "组织不存在");
  // The next action is left out here, and the update clears the one set at creation instead of
  // keeping it.
  Json upd = ok("projects.update",
                {{"projectId", id}, {"name", "数字化项目二期"}, {"goal", "上线"}, {"stage", "evaluation"}, {"status", "risk"},
                 {"organizationId", org["id"]}},
                owner_);
  EXPECT_EQ(upd["name"], "数字化项目二期");
  EXPECT_EQ(upd["status"], "risk");
  EXPECT_EQ(upd["nextActionTitle"], "");

  // Adds two entries: the progress itself and the scheduled next action, which comes first as
  // pending.
  Json prog = ok("projects.progress",
                 {{"projectId", id}, {"channel", "wechat"}, {"occurredAt", "2026-05-01T08:00:00Z"}, {"title", "对齐需求"},
                  {"summary", "确认范围"}, {"stage", "negotiation"}, {"status", "active"}, {"scheduleNext", true},
                  {"nextActionTitle", "发方案"}, {"nextActionAt", "2030-02-01T00:00:00Z"}},
                 owner_);
  EXPECT_EQ(prog["stage"], "negotiation");
  ASSERT_GE(prog["updates"].size(), 2u);
  EXPECT_EQ(prog["updates"][0]["status"], "pending");
  EXPECT_EQ(prog["updates"][0]["title"], "发方案");
  bool sawWechat = false;
  for (const auto& u : prog["updates"]) sawWechat |= u["channel"] == "微信" && u["actorName"] == "成员owner";
  EXPECT_TRUE(sawWechat);
  // The channel goes in as a code and comes out as a label, so the label "微信" is not accepted as
  // input.
  expectRefusal("projects.progress",
                {{"projectId", id}, {"channel", "微信"}, {"occurredAt", "2026-05-01T08:00:00Z"}, {"title", "x"}, {"summary", "y"},
                 {"stage", "lead"}, {"status", "active"}},
                owner_, 400, "请选择有效的进展方式");

  Json archived = ok("projects.archive",
                     {{"projectId", id}, {"conclusion", "completed"}, {"reason", "交付完成"}, {"closedAt", "2026-06-01T00:00:00.000Z"}},
                     owner_);
  EXPECT_EQ(archived["metrics"]["active"], activeBefore - 1);
  EXPECT_GE(archived["metrics"]["completed"], 1);
  bool inArchive = false;
  // One entry must match both the id and the archiving member's name; a blank actor is not needed
  // for this.
  for (const auto& a : archived["archivedProjects"]) inArchive |= a["id"] == id && a["archiveOwnerName"] == "成员owner";
  EXPECT_TRUE(inArchive);
  expectRefusal("projects.archive",
                {{"projectId", id}, {"conclusion", "completed"}, {"reason", "再次"}, {"closedAt", "2026-06-01T00:00:00Z"}}, owner_,
                409, "项目已归档");
  // An archived project is read-only until it is reactivated.
  expectRefusal("projects.update", {{"projectId", id}, {"name", "x"}, {"stage", "lead"}, {"status", "active"}}, owner_, 409,
                "项目已归档，请先重新激活");
  Json back = ok("projects.reactivate", {{"projectId", id}, {"actorName", ""}}, owner_);
  EXPECT_EQ(back["selectedProjectId"], id);
  // The project is active again after the call above, so a second reactivation is a conflict, like
  // a second archive.
  expectRefusal("projects.reactivate", {{"projectId", id}}, owner_, 409, "项目未归档");
  expectRefusal("projects.detail", {{"id", kMissing}}, owner_, 404, "项目不存在");
  EXPECT_EQ(ok("projects.detail", {{"id", id}}, other_)["archivedAt"], "");
}

// Builds a chain of two links between a member and a candidate, then checks the score, the reasons
// and the path of the match, and the task and project that grow out of it.
TEST_F(BusinessTest, ResourcesMatchExplainAndIntroduce) {
  // Path: other -> (knows) connector -> (introduced) candidate.
  Json connector = person("桥梁人", owner_, {{"company", "中介所"}});
  Json candidate = person("目标人", owner_,
                          {{"industry", "半导体"}, {"tags", {"芯片", "融资"}}, {"relationship", "strong"},
                           {"introducerPersonId", connector["id"]}});
  // This gives the first link of the path; the candidate's introducerPersonId gives the second.
  ok("network.personal.update", {{"personId", connector["id"]}, {"strength", "familiar"}}, other_);

  expectRefusal("resources.create", {{"type", "demand"}, {"title", " "}, {"description", "x"}}, other_, 400, "请输入资源标题");
  // The type and status don't match known codes and fall back to "demand" and "active" instead of
  // being refused. The second "融资" equals the first once trimmed.
  Json ws = ok("resources.create",
               {{"type", "Supply"}, {"title", "芯片企业融资对接"}, {"description", "寻找投资方"}, {"industry", "半导体"},
                {"status", "whatever"}, {"tags", {"芯片", "融资", " 融资 "}}},
               other_);
  const std::string rid = ws["selectedResourceId"];
  EXPECT_EQ(ws["resources"][0]["type"], "demand");
  EXPECT_EQ(ws["resources"][0]["status"], "active");
  EXPECT_EQ(ws["resources"][0]["ownerName"], "成员other");
  ASSERT_FALSE(ws["candidates"].empty()) << ws.dump();
  const Json& top = ws["candidates"][0];
  EXPECT_EQ(top["id"], candidate["id"]);
  EXPECT_EQ(ws["selectedCandidateId"], candidate["id"]);
  // 2 shared tags (40) + industry (20) = 60, x1.2 for a close relationship.
  EXPECT_EQ(top["score"], 72);
  EXPECT_EQ(top["reasons"][0], "共同标签：芯片、融资");
  EXPECT_EQ(top["reasons"][1], "行业一致：半导体");
  // Three nodes are joined by two steps, so index 1 is the last step, from the connector to the
  // candidate.
  ASSERT_EQ(top["pathNodes"].size(), 3u);
  EXPECT_EQ(top["pathNodes"][0]["name"], "成员other");
  EXPECT_EQ(top["pathNodes"][1]["name"], "桥梁人");
  EXPECT_EQ(top["pathSteps"][1]["label"], "引荐");
  EXPECT_FALSE(top.contains("phone"));

  // With an empty id the service picks the resource itself; here that is the one just created,
  // also for another member.
  EXPECT_EQ(ok("resources.get", {{"id", ""}}, owner_)["selectedResourceId"], rid);
  expectRefusal("resources.get", {{"id", kMissing}}, owner_, 404, "资源不存在");

  expectRefusal("resources.introduction",
                {{"resourceId", rid}, {"candidatePersonId", candidate["id"]}, {"contactMethod", "email"}, {"title", "引荐"},
                 {"scheduledAt", "2030-01-01T00:00:00Z"}},
                other_, 400, "请选择有效的联系方式");
  // Midnight on January 1 at +08:00 is 16:00 UTC on December 31, so the task's due date below
  // falls in the previous year.
  Json intro = ok("resources.introduction",
                  {{"resourceId", rid}, {"candidatePersonId", candidate["id"]}, {"contactMethod", "wechat"},
                   {"purpose", "融资对接"}, {"title", "请桥梁人引荐"}, {"scheduledAt", "2030-01-01T00:00:00+08:00"}},
                  other_);
  EXPECT_FALSE(intro["followUpTaskId"].get<std::string>().empty());
  // The introduction's follow-up must be an ordinary task in the caller's own list, found by the
  // returned id.
  bool task = false;
  for (const auto& t : ok("followups.list", Json::object(), other_)) {
    if (t["id"] == intro["followUpTaskId"]) {
      task = true;
      EXPECT_EQ(t["title"], "请桥梁人引荐");
      EXPECT_EQ(t["dueAt"], "2029-12-31T16:00:00.000Z");
    }
  }
  EXPECT_TRUE(task);

  // A project from this resource names the connector and the candidate.
  Json pws = ok("projects.create", {{"name", "芯片融资"}, {"sourceResourceId", rid}}, other_);
  EXPECT_EQ(pws["projects"][0]["candidateName"], "目标人");
  EXPECT_EQ(pws["projects"][0]["connectorName"], "桥梁人");
  EXPECT_EQ(pws["projects"][0]["relationshipLabel"], "引荐");
}

// Checks the shape of the graph: the member is the first node and the selected one, with the
// contacts attached.
TEST_F(BusinessTest, OverviewPicturesTheMembersOwnNetwork) {
  person("概览联系人", other_, {{"tags", {"标签"}}});
  Json vm = ok("overview.get", Json::object(), other_);
  ASSERT_GE(vm["nodes"].size(), 2u);
  EXPECT_EQ(vm["nodes"][0]["kind"], "member");
  EXPECT_EQ(vm["selectedId"], vm["nodes"][0]["id"]);
  for (const auto& n : vm["nodes"]) {
    EXPECT_FALSE(n.contains("phone"));
    // A node without tags leaves the key out, so a tags key with an empty list is a failure.
    if (n.contains("tags")) {
      EXPECT_FALSE(n["tags"].empty());
    }
  }
  // One edge fewer than nodes is the count of a tree: each node besides the member adds a single
  // link.
  EXPECT_EQ(vm["edges"].size(), vm["nodes"].size() - 1);
  EXPECT_FALSE(vm["demo"].get<bool>());
}

// Starts its own service because the fixture runs without --demo.
TEST(DemoTest, SeedsASampleTeamAndFlagsItUntilRealDataArrives) {
  TempDir dir;
  Teamd teamd(dir.path() / "demo.db", {"--demo"});
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  const std::string banner = teamd.banner();
  const auto at = banner.find("wangmin");
  ASSERT_NE(at, std::string::npos) << banner;
  // The user name has seven letters, so at + 7 is just past it. The next two lines skip the
  // padding and cut at the following space, which ties this to the banner's layout of name, then
  // password.
  std::string password = banner.substr(at + 7);
  password = password.substr(password.find_first_not_of(' '));
  password = password.substr(0, password.find(' '));
  const std::string token = login(teamd, "wangmin", password);
  ASSERT_FALSE(token.empty());

  EXPECT_TRUE(teamd.call("projects.workspace", Json{{"id", ""}}, token).body["demo"].get<bool>());
  EXPECT_GE(teamd.call("people.list", Json::object(), token).body.size(), 300u);
  EXPECT_FALSE(teamd.call("resources.get", Json{{"id", ""}}, token).body["candidates"].empty());
  // One contact created through the API is enough to clear the demo flag, though the sample data
  // is still there.
  ASSERT_EQ(teamd.call("people.create", Json{{"name", "真实联系人"}}, token).status, 200);
  EXPECT_FALSE(teamd.call("projects.workspace", Json{{"id", ""}}, token).body["demo"].get<bool>());
  // The printed passwords are never written to the log.
  EXPECT_EQ(teamd.logText().find(password), std::string::npos);
}

}  // namespace
}  // namespace corvane::teamd::testing
