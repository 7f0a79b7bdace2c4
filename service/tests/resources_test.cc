// Resources over real HTTP: who is responsible for a resource, what the
// matching counts as contact, and what an introduction stores.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "support/repeat.h"
#include "teamd_test.h"

namespace corvane::teamd::testing {
namespace {

using corvane::testing::repeat;

std::string daysAgo(int days) {
  const auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(24 * days));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

// Each test gets its own service: matching looks at every contact of the
// team, so contacts of one test must not score in another.
class ResourcesTest : public TeamdTest {
 protected:
  void SetUp() override {
    TeamdTest::SetUp();
    if (HasFatalFailure()) return;
    memberId_ = createMember(*teamd_, admin_, "member", "member-pass-1");
    member_ = login(*teamd_, "member", "member-pass-1");
    ASSERT_FALSE(member_.empty()) << teamd_->logText();
  }

  Json person(const std::string& name, const std::string& token, Json extra = Json::object()) {
    Json in = {{"name", name}, {"phone", "13900001111"}, {"tags", Json::array()}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return ok("people.create", in, token);
  }
  Json need(const std::string& token, Json extra = Json::object()) {
    Json in = {{"type", "demand"}, {"title", "消防改造总包"}, {"description", "寻找有经验的总包单位"},
               {"industry", "建筑工程"}, {"tags", {"消防"}}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return ok("resources.create", in, token);
  }
  void record(const std::string& personId, const std::string& kind, const std::string& token) {
    char requestId[40];
    std::snprintf(requestId, sizeof requestId, "00000000-0000-4000-8000-%012d", ++records_);
    ok("engagement.record.create",
       {{"requestId", requestId}, {"personId", personId}, {"kind", kind}, {"content", "聊了方案"},
        {"occurredAt", daysAgo(2)}, {"method", "wechat"}},
       token);
  }
  static const Json* find(const Json& candidates, const Json& personId) {
    for (const auto& c : candidates) {
      if (c["id"] == personId) return &c;
    }
    return nullptr;
  }
  static bool hasReasonStarting(const Json& cand, const std::string& prefix) {
    for (const auto& r : cand["reasons"]) {
      if (r.get<std::string>().rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  std::string member_, memberId_;
  int records_ = 0;
};

constexpr const char* kMissing = "00000000-0000-4000-8000-000000000000";

TEST_F(ResourcesTest, TheResponsiblePersonMayBeAContactAndIsShownByName) {
  Json owner = person("赵经理", admin_, {{"tags", {"消防"}}, {"industry", "建筑工程"}});
  Json other = person("钱工", admin_, {{"tags", {"消防"}}});
  Json ws = need(member_, {{"ownerPersonId", owner["id"]}});
  ASSERT_EQ(ws["resources"].size(), 1u);
  EXPECT_EQ(ws["resources"][0]["ownerPersonId"], owner["id"]);
  EXPECT_EQ(ws["resources"][0]["ownerName"], "赵经理");
  // The contact who brought the need is nobody's match for it, though their
  // tags and industry fit.
  EXPECT_EQ(find(ws["candidates"], owner["id"]), nullptr) << ws.dump();
  EXPECT_NE(find(ws["candidates"], other["id"]), nullptr) << ws.dump();

  // Read back by another account, the owner is still the contact.
  Json back = ok("resources.get", {{"id", ws["selectedResourceId"]}}, admin_);
  EXPECT_EQ(back["resources"][0]["ownerPersonId"], owner["id"]);
  EXPECT_EQ(back["resources"][0]["ownerName"], "赵经理");
  // The overview names the same person.
  EXPECT_EQ(ok("overview.get", Json::object(), member_)["opportunities"][0]["owner"], "赵经理");

  // A team account and the signed-in member (empty) remain possible owners.
  Json byMember = need(admin_, {{"ownerPersonId", memberId_}});
  EXPECT_EQ(byMember["resources"][0]["ownerPersonId"], memberId_);
  EXPECT_EQ(byMember["resources"][0]["ownerName"], "成员member");
  Json mine = need(member_, {{"ownerPersonId", "  "}});
  EXPECT_EQ(mine["resources"][0]["ownerPersonId"], memberId_);

  for (const char* bad : {kMissing, "not-an-id"}) {
    expectRefusal("resources.create",
                  {{"type", "demand"}, {"title", "标题"}, {"description", "说明"}, {"ownerPersonId", bad}}, member_, 400,
                  "负责人不存在");
  }
}

TEST_F(ResourcesTest, AMemoIsNotContactInScoresReasonsPathsOrInteractions) {
  // Both maintained by the member, both matching by tag and industry alike.
  const Json tags = {{"tags", {"消防"}}, {"industry", "建筑工程"}};
  Json memo = person("孙备忘", member_, tags);
  Json called = person("李联系", member_, tags);
  Json before = need(member_);
  const Json* m0 = find(before["candidates"], memo["id"]);
  ASSERT_NE(m0, nullptr) << before.dump();
  const int64_t base = (*m0)["score"];
  EXPECT_EQ(base, 40);  // one shared tag (20) + industry (20)

  record(memo["id"], "note", member_);
  record(called["id"], "contact", member_);
  // A colleague who only noted something about a contact has no link to it;
  // one who contacted them has.
  Json stranger = person("周外人", admin_, {{"tags", {"无关"}}});
  record(stranger["id"], "note", member_);

  Json ws = ok("resources.get", {{"id", before["selectedResourceId"]}}, member_);
  const Json* m = find(ws["candidates"], memo["id"]);
  const Json* c = find(ws["candidates"], called["id"]);
  ASSERT_TRUE(m && c) << ws.dump();

  EXPECT_EQ((*m)["score"], base);
  EXPECT_FALSE(hasReasonStarting(*m, "近 90 天"));
  EXPECT_TRUE((*m)["interactions"].empty()) << m->dump();
  EXPECT_EQ((*c)["score"], base + 5);
  EXPECT_TRUE(hasReasonStarting(*c, "近 90 天联系 1 次")) << c->dump();
  ASSERT_EQ((*c)["interactions"].size(), 1u);
  // The contacted candidate leads.
  EXPECT_EQ(ws["candidates"][0]["id"], called["id"]);

  // Member maintains both: one step each, confirmed only by the real contact.
  ASSERT_EQ((*m)["pathSteps"].size(), 1u);
  EXPECT_EQ((*m)["pathSteps"][0]["label"], "负责维护");
  EXPECT_FALSE((*m)["pathSteps"][0]["verified"].get<bool>());
  EXPECT_TRUE((*c)["pathSteps"][0]["verified"].get<bool>());

  // The admin reaches both through the member; only the verified link lets
  // the member introduce.
  Json asAdmin = ok("resources.get", {{"id", before["selectedResourceId"]}}, admin_);
  const Json* am = find(asAdmin["candidates"], memo["id"]);
  const Json* ac = find(asAdmin["candidates"], called["id"]);
  ASSERT_TRUE(am && ac) << asAdmin.dump();
  ASSERT_EQ((*ac)["pathNodes"].size(), 3u);
  EXPECT_EQ((*ac)["pathNodes"][1]["name"], "成员member");
  EXPECT_TRUE(hasReasonStarting(*ac, "可经 成员member 引荐"));
  EXPECT_FALSE(hasReasonStarting(*am, "可经"));

  // The admin maintains the stranger; the member's memo adds no path for the member.
  Json strangerNeed = need(member_, {{"title", "无关需求"}, {"tags", {"无关"}}, {"industry", ""}});
  const Json* s = find(strangerNeed["candidates"], stranger["id"]);
  ASSERT_NE(s, nullptr) << strangerNeed.dump();
  ASSERT_EQ((*s)["pathNodes"].size(), 3u);
  EXPECT_EQ((*s)["pathSteps"][0]["label"], "团队同事");
  EXPECT_EQ((*s)["pathSteps"][1]["label"], "负责维护");
  record(stranger["id"], "contact", member_);
  Json after = ok("resources.get", {{"id", strangerNeed["selectedResourceId"]}}, member_);
  const Json* s2 = find(after["candidates"], stranger["id"]);
  ASSERT_NE(s2, nullptr);
  ASSERT_EQ((*s2)["pathSteps"].size(), 1u);
  EXPECT_EQ((*s2)["pathSteps"][0]["label"], "有过联系");
  EXPECT_TRUE((*s2)["pathSteps"][0]["verified"].get<bool>());
}

TEST_F(ResourcesTest, ARegionReasonNamesTheContactsOwnOrganization) {
  // A contact is in the region of the organization it belongs to; one of
  // another organization is not, and neither is in a region of none.
  ok("organizations.create", {{"name", "华建集团"}, {"region", "上海"}}, admin_);
  ok("organizations.create", {{"name", "远景设计"}, {"region", "北京"}}, admin_);
  Json member = person("吴华建", admin_, {{"company", "华建集团"}});
  Json elsewhere = person("郑远景", admin_, {{"company", "远景设计"}});
  Json ws = need(member_, {{"tags", Json::array()}, {"industry", ""}, {"region", "上海"}});
  const Json* c = find(ws["candidates"], member["id"]);
  ASSERT_NE(c, nullptr) << ws.dump();
  EXPECT_EQ((*c)["reasons"][0], std::string("地区一致：上海"));
  EXPECT_EQ(find(ws["candidates"], elsewhere["id"]), nullptr);
  Json other = need(member_, {{"tags", Json::array()}, {"industry", ""}, {"region", "杭州"}});
  EXPECT_EQ(find(other["candidates"], member["id"]), nullptr);
}

TEST_F(ResourcesTest, AnIntroductionCapsItsPurposeAndNotes) {
  Json cand = person("王候选", member_, {{"tags", {"消防"}}});
  Json ws = need(member_);
  const Json base = {{"resourceId", ws["selectedResourceId"]}, {"candidatePersonId", cand["id"]},
                     {"contactMethod", "phone"}, {"title", "约王候选交流"}, {"scheduledAt", "2030-01-01T02:00:00Z"}};
  struct Case {
    const char* name;
    std::string purpose, notes, refusal;
  };
  for (const Case& k : {Case{"purpose over 50", repeat("目", 51), "", "对接目的不能超过 50 个字"},
                        Case{"notes over 500", "安排方案交流", repeat("注", 501), "对接备注不能超过 500 个字"}}) {
    SCOPED_TRACE(k.name);
    Json in = base;
    in["purpose"] = k.purpose;
    in["notes"] = k.notes;
    expectRefusal("resources.introduction", in, member_, 400, k.refusal);
  }

  // At both limits the plan is accepted; the follow-up task it creates keeps
  // its notes within a task's own limit.
  Json in = base;
  in["purpose"] = repeat("目", 50);
  in["notes"] = repeat("注", 500);
  Json intro = ok("resources.introduction", in, member_);
  bool found = false;
  for (const auto& t : ok("followups.list", Json::object(), member_)) {
    if (t["id"] != intro["followUpTaskId"]) continue;
    found = true;
    const std::string notes = t["planNotes"];
    EXPECT_EQ(notes.rfind(repeat("目", 50) + "\n" + repeat("注", 10), 0), 0u);
    // 500 code points, each of these three bytes but the line feed.
    EXPECT_EQ(notes.size(), 499u * 3 + 1);
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace corvane::teamd::testing
