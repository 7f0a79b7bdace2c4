// Follow-up and engagement rules of corvane-teamd over real HTTP: reminder
// defaults and cadences, who is due for contact, completion limits,
// quick-record request identifiers, plans made for a colleague, zones.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>
#include <string>

#include "teamd_test.h"

namespace corvane::teamd::testing {
namespace {

// RFC 3339 UTC text of now plus `seconds`.
std::string timeFromNow(int64_t seconds) {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + seconds;
  std::tm tm{};
  // gmtime_r fills the local tm in UTC, which the literal Z in the format relies on; the text is
  // 20 characters and a terminator.
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

constexpr int64_t kDay = 86400;

// Each test has its own service and signs in members of its own.
class EngagementTest : public TeamdTest {
 protected:
  // A new member, signed in; its display name is "成员" + username.
  std::string member(const std::string& username) {
    createMember(*teamd_, admin_, username, "member-pass-1");
    std::string token = login(*teamd_, username, "member-pass-1");
    // A non-fatal check, because ASSERT_ macros cannot be used in a function that returns a value;
    // the service's log explains a failed sign-in.
    EXPECT_FALSE(token.empty()) << teamd_->logText();
    return token;
  }

  std::string person(const std::string& name, const std::string& token) {
    return ok("people.create", {{"name", name}, {"tags", Json::array()}}, token)["id"];
  }
  Json cadence(const std::string& personId, const std::string& token) {
    return ok("engagement.cadence", {{"id", personId}}, token);
  }
  void setCadence(const std::string& personId, const std::string& mode, int days, const std::string& token,
                  const std::string& snoozedUntil = "") {
    ok("engagement.cadence.update",
       {{"personId", personId}, {"mode", mode}, {"intervalDays", days}, {"snoozedUntil", snoozedUntil}}, token);
  }
  // The summary time and zone are fixed, so calls differ only in the interval, the switch and
  // whether existing contacts take the new default.
  Json savePrefs(int days, bool applyExisting, const std::string& token, bool enabled = true) {
    return ok("engagement.preferences.update",
              {{"enabled", enabled}, {"intervalDays", days}, {"summaryTime", "09:00"}, {"timezone", "Asia/Shanghai"},
               {"applyExisting", applyExisting}},
              token);
  }
  // A recorded contact `daysAgo` days back.
  void contacted(const std::string& personId, int64_t daysAgo, const std::string& token) {
    // A request id stands for one record, so each call needs a fresh one. The counter fills the
    // last UUID group: the first call gives 5e1f0000-0000-4000-8000-000000000001, 36 characters
    // and a terminator in a buffer of 40.
    static int n = 0;
    char id[40];
    std::snprintf(id, sizeof id, "5e1f0000-0000-4000-8000-%012d", ++n);
    ok("engagement.record.create",
       {{"requestId", id}, {"personId", personId}, {"kind", "contact"}, {"content", "联系过"},
        {"occurredAt", timeFromNow(-daysAgo * kDay)}, {"method", "phone"}, {"reminderAt", ""}, {"reminderTitle", ""}},
       token);
  }
  // A set, so the order of the overview's follow-ups does not matter to the tests that compare it.
  std::set<std::string> suggested(const std::string& token) {
    std::set<std::string> ids;
    const Json overview = ok("overview.get", Json::object(), token);
    for (const auto& f : overview["followUps"]) ids.insert(f["personId"]);
    return ids;
  }
};

TEST_F(EngagementTest, NewDefaultNeverOverwritesIndividualSettings) {
  const std::string me = member("cadence");
  const std::string unset = person("未设置", me), inherit = person("继承", me), custom = person("单独", me),
                    paused = person("暂停", me);
  // The 30 sent with "inherit" does not bind the contact: the checks below expect it to read 14, 7
  // and then 60 as the default moves. What sets it apart from the unset contact is that a setting
  // was saved at all.
  setCadence(inherit, "inherit", 30, me);
  setCadence(custom, "custom", 10, me);
  setCadence(paused, "paused", 45, me);

  struct Want {
    std::string mode;
    int days;
  };
  // Checks only the contacts named in the map, so a step may list just those it is about. The
  // trace names the step in a failure and the id names the contact.
  auto expectCadences = [&](const char* when, std::map<std::string, Want> want) {
    SCOPED_TRACE(when);
    for (const auto& [id, w] : want) {
      Json got = cadence(id, me);
      EXPECT_EQ(got["mode"], w.mode) << id;
      EXPECT_EQ(got["intervalDays"], w.days) << id;
    }
  };

  // Without applyExisting, a contact without a setting keeps the old default;
  // one set to inherit follows the new one and stays "inherit".
  savePrefs(14, false, me);
  // Entered while the default is 14, so 14 is the interval it keeps when the default drops to 7,
  // whereas the unset contact still keeps 30 from before the first change.
  const std::string later = person("之后录入", me);
  expectCadences("14 days, not applied", {{unset, {"inherit", 30}},
                                          {inherit, {"inherit", 14}},
                                          {custom, {"custom", 10}},
                                          {paused, {"paused", 45}},
                                          {later, {"inherit", 14}}});

  // A second unapplied change keeps the first kept interval.
  savePrefs(7, false, me);
  expectCadences("7 days, not applied", {{unset, {"inherit", 30}}, {later, {"inherit", 14}}, {inherit, {"inherit", 7}}});

  // With applyExisting every contact without a setting takes the new default;
  // individual settings stay.
  savePrefs(60, true, me);
  expectCadences("60 days, applied", {{unset, {"inherit", 60}},
                                      {later, {"inherit", 60}},
                                      {inherit, {"inherit", 60}},
                                      {custom, {"custom", 10}},
                                      {paused, {"paused", 45}}});
}

TEST_F(EngagementTest, CadenceAndSwitchDecideWhoIsSuggested) {
  const std::string me = member("due");
  const std::string due = person("到期", me), paused = person("暂停", me), snoozed = person("稍后", me),
                    longer = person("长周期", me), shorter = person("短周期", me), fresh = person("新录入", me);
  // These four share one contact age, so only their settings can separate them: 40 days is past 30
  // for the paused and the snoozed one, which must be held back all the same, and short of the
  // custom 60.
  for (const auto& id : {due, paused, snoozed, longer}) contacted(id, 40, me);
  // 20 days is past the custom 10 but short of the default 30, so this contact is suggested only
  // if its own interval is used.
  contacted(shorter, 20, me);
  setCadence(paused, "paused", 30, me);
  setCadence(snoozed, "inherit", 30, me, timeFromNow(3 * kDay));
  setCadence(longer, "custom", 60, me);
  setCadence(shorter, "custom", 10, me);

  // 40 days against the default 30, 20 against a custom 10; a contact entered
  // today without any contact is counted from its entry and not yet due.
  EXPECT_EQ(suggested(me), (std::set<std::string>{due, shorter}));
  (void)fresh;

  // The interval stays at 30 so that the switch is the only change; turning it back on must bring
  // the same two contacts back, with their settings intact.
  savePrefs(30, false, me, /*enabled=*/false);
  EXPECT_TRUE(suggested(me).empty());
  savePrefs(30, false, me, /*enabled=*/true);
  EXPECT_EQ(suggested(me), (std::set<std::string>{due, shorter}));
}

TEST_F(EngagementTest, CompletionRefusesFutureTimesAndKeepsTitleLimits) {
  const std::string me = member("complete");
  const std::string pid = person("完成对象", me);
  // One open follow-up serves every attempt below: a refusal that closed it would make the final,
  // accepted completion fail.
  const std::string taskId =
      ok("followups.create", {{"personId", pid}, {"title", "回访"}, {"dueAt", timeFromNow(kDay)}}, me)["id"];
  // Everything but the time and the next title is fixed and valid, so a refusal can be put down to
  // the value a call varies.
  auto completion = [&](const std::string& at, const std::string& nextTitle) {
    return Json{{"taskId", taskId},          {"method", "phone"},     {"followedUpAt", at},
                {"content", "聊过了"},       {"resultStatus", "continue"}, {"scheduleNext", true},
                {"nextTitle", nextTitle},    {"nextDueAt", timeFromNow(7 * kDay)}, {"nextOwnerName", ""}};
  };
  // The limit is in characters, not bytes: each of these takes 3 bytes in UTF-8, so the accepted
  // title of 200 is already 600 bytes long, and the refused one is a single character longer.
  std::string title200, title201;
  for (int i = 0; i < 200; ++i) title200 += "跟";
  title201 = title200 + "进";

  // An hour ahead is refused, while the last completion below, 30 seconds ahead, is accepted: a
  // small lead is tolerated, and the test does not fix where between the two it ends.
  expectRefusal("followups.complete", completion(timeFromNow(3600), "下一步"), me, 400, "跟进时间无效或晚于现在");
  expectRefusal("followups.complete", completion(timeFromNow(-60), title201), me, 400,
                "下一步行动事项不能超过200个字符");
  Json bigContent = completion(timeFromNow(-60), "下一步");
  // One character over the limit; in ASCII, characters and bytes are the same number.
  bigContent["content"] = std::string(5001, 'x');
  expectRefusal("followups.complete", bigContent, me, 400, "沟通内容不能超过5000个字符");
  // Nothing of the refused attempts reached the person.
  EXPECT_EQ(ok("people.get", {{"id", pid}}, me)["lastContactAt"], "");

  Json done = ok("followups.complete", completion(timeFromNow(30), title200), me);
  EXPECT_EQ(done["nextTask"]["title"], title200);
  const std::string last = ok("people.get", {{"id", pid}}, me)["lastContactAt"];
  EXPECT_FALSE(last.empty());
  // Text comparison orders these times because both are UTC in the same layout, largest unit
  // first. The bound is computed later and reaches 61 seconds ahead, so it lies beyond the 30
  // seconds sent above.
  EXPECT_LE(last, timeFromNow(61));
}

TEST_F(EngagementTest, QuickRecordRequestIdStandsForOneRecord) {
  const std::string me = member("record");
  const std::string pid = person("记录对象", me);
  const Json record = {{"requestId", "7a7a7a7a-0000-4000-8000-000000000001"},
                       {"personId", pid},
                       {"kind", "contact"},
                       {"content", "电话沟通"},
                       {"occurredAt", "2026-01-05T02:00:00Z"},
                       {"method", "phone"},
                       {"reminderAt", ""},
                       {"reminderTitle", ""}};
  const std::string id = ok("engagement.record.create", record, me)["id"];

  // The unchanged retry, also with its time written in another offset.
  EXPECT_EQ(ok("engagement.record.create", record, me)["id"], id);
  // 10:00 at +08:00 is 02:00 UTC, the instant already recorded, so the retry must be matched by
  // time and not by its text.
  Json sameInstant = record;
  sameInstant["occurredAt"] = "2026-01-05T10:00:00.000+08:00";
  EXPECT_EQ(ok("engagement.record.create", sameInstant, me)["id"], id);

  for (const auto& [field, value] : std::map<std::string, Json>{
           {"content", "另一条记录"}, {"kind", "note"}, {"occurredAt", "2026-01-05T03:00:00Z"}, {"method", "visit"}}) {
    // A fresh copy each round, so every attempt differs from the stored record in exactly one
    // field and each field is shown to count on its own.
    Json changed = record;
    changed[field] = value;
    expectRefusal("engagement.record.create", changed, me, 409, "该记录标识已用于另一条记录，请重新保存");
  }
  // One creation, two accepted retries and four refusals leave a single interaction.
  EXPECT_EQ(ok("people.get", {{"id", pid}}, me)["interactions"].size(), 1u);
}

TEST_F(EngagementTest, PlanForAColleagueIsListedToThem) {
  const std::string planner = member("planner"), colleague = member("colleague"), bystander = member("bystander");
  const std::string pid = person("共同客户", planner);
  // The owner is given by display name, so this must match the name that member() describes for
  // the username "colleague".
  const std::string taskId = ok("followups.create",
                                {{"personId", pid}, {"title", "替同事安排"}, {"dueAt", timeFromNow(kDay)},
                                 {"ownerName", "成员colleague"}},
                                planner)["id"];
  auto listed = [&](const std::string& token) {
    for (const auto& t : ok("followups.list", Json::object(), token)) {
      if (t["id"] == taskId) return true;
    }
    return false;
  };
  EXPECT_TRUE(listed(planner));
  EXPECT_TRUE(listed(colleague));
  // Without the bystander, a list that showed every plan to everyone would pass the two checks
  // above.
  EXPECT_FALSE(listed(bystander));

  // A plan owned by "我" stays with its creator.
  const std::string own =
      ok("followups.create", {{"personId", pid}, {"title", "自己的"}, {"dueAt", timeFromNow(kDay)}}, planner)["id"];
  for (const auto& t : ok("followups.list", Json::object(), colleague)) EXPECT_NE(t["id"], own);

  // The colleague can complete it, which closes it for the planner too.
  ok("followups.complete",
     {{"taskId", taskId}, {"method", "wechat"}, {"followedUpAt", timeFromNow(-10)}, {"content", "已跟进"},
      {"resultStatus", "progressed"}, {"scheduleNext", false}},
     colleague);
  // The planner's list may drop the finished plan or still show it; if it is shown, it must be
  // marked completed.
  for (const auto& t : ok("followups.list", Json::object(), planner)) {
    if (t["id"] == taskId) {
      EXPECT_EQ(t["status"], "completed");
    }
  }
  // This plan is still open, so the refusal comes from who is asking. A stranger gets 404, as if
  // the plan did not exist, and not a reply that confirms it.
  expectRefusal("followups.complete",
                {{"taskId", own}, {"method", "wechat"}, {"followedUpAt", timeFromNow(-10)}, {"content", "x"},
                 {"resultStatus", "progressed"}, {"scheduleNext", false}},
                bystander, 404, "待完成的跟进任务不存在");
}

TEST_F(EngagementTest, ZoneMustBeAMembersOwnIanaName) {
  const std::string me = member("zone");
  // Time zone directories commonly hold files under these names, so being able to load a zone is
  // not enough for it to be accepted.
  for (const char* zone : {"localtime", "posixrules", "Factory", "right/Asia/Shanghai", "posix/UTC"}) {
    expectRefusal("engagement.preferences.update",
                  {{"enabled", true}, {"intervalDays", 30}, {"summaryTime", "09:00"}, {"timezone", zone}}, me, 400,
                  "时区无效");
  }
  // The other fields equal those of the refused calls, so the zone alone decides, and the reply
  // must give it back unchanged.
  Json saved = ok("engagement.preferences.update",
                  {{"enabled", true}, {"intervalDays", 30}, {"summaryTime", "09:00"}, {"timezone", "Europe/Berlin"}}, me);
  EXPECT_EQ(saved["timezone"], "Europe/Berlin");
}

}  // namespace
}  // namespace corvane::teamd::testing
