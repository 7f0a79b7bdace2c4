// Project operations of corvane-teamd over real HTTP: a project saved once
// can always be saved again unchanged.
#include <gtest/gtest.h>

#include <string>

#include "support/repeat.h"
#include "teamd_test.h"

namespace corvane::teamd::testing {
namespace {

using corvane::testing::repeat;

// Each test has its own service with two members besides the admin.
class ProjectsTest : public TeamdTest {
 protected:
  // The members exist for their ids, to be named as project owners; they never log in, and the
  // tests make their calls as the admin. As the base set-up may fail fatally, that is checked
  // before teamd_ is used.
  void SetUp() override {
    TeamdTest::SetUp();
    if (HasFatalFailure()) return;
    leaverId_ = createMember(*teamd_, admin_, "leaver", "leaver-pass-1");
    stayerId_ = createMember(*teamd_, admin_, "stayer", "stayer-pass-1");
    ASSERT_FALSE(stayerId_.empty()) << teamd_->logText();
  }

  // Builds a complete creation form with no organization, resource, owner or next action. Fields
  // in extra replace the defaults or are added to them, so a test names just what matters to it.
  static Json createInput(const std::string& name, Json extra = Json::object()) {
    Json in = {{"name", name},           {"organizationId", ""},  {"sourceResourceId", ""}, {"ownerPersonId", ""},
               {"stage", "lead"},        {"status", "active"},    {"nextActionTitle", ""},  {"nextActionAt", ""},
               {"nextActionOwnerName", "我"}, {"notes", ""}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return in;
  }
  // The update a client sends when it saves a project's detail unchanged.
  static Json unchanged(const Json& d) {
    // The detail calls the project's id "id", while the update expects it as "projectId"; the
    // other fields keep their names.
    Json in = {{"projectId", d["id"]}};
    // The detail must contain all of these keys, since d is const and reading a missing one cannot
    // add it. The list includes goal, which createInput leaves out.
    for (const char* key : {"name", "organizationId", "sourceResourceId", "ownerPersonId", "goal", "stage", "status",
                            "nextActionTitle", "nextActionAt", "nextActionOwnerName", "notes"}) {
      in[key] = d[key];
    }
    return in;
  }
  // Creates a project and returns its detail.
  Json created(const Json& in) {
    // Creation answers with the id of the selected project, so the detail takes a second call.
    // Tests thus start from what the service stored and not from what they sent.
    Reply r = teamd_->call("projects.create", in, admin_);
    EXPECT_EQ(r.status, 200) << r.raw;
    const std::string id = r.body["selectedProjectId"].get<std::string>();
    Reply d = teamd_->call("projects.detail", {{"id", id}}, admin_);
    EXPECT_EQ(d.status, 200) << d.raw;
    return d.body;
  }

  std::string leaverId_, stayerId_;
};

TEST_F(ProjectsTest, AnOwnerDisabledLaterStaysButCannotBeChosenAnew) {
  // Both projects are created while both members are active. Disabling the leaver first would make
  // this creation fail, as the last step of the test shows.
  Json kept = created(createInput("离职者负责的项目", {{"ownerPersonId", leaverId_}}));
  Json other = created(createInput("另一个项目", {{"ownerPersonId", stayerId_}}));
  Reply off = teamd_->request("PATCH", "/api/v1/team/members/status",
                              Json{{"memberId", leaverId_}, {"status", "disabled"}}, admin_);
  ASSERT_EQ(off.status, 200) << off.raw;

  // The owner is sent back as it was and only the notes change, which shows that the save went
  // through and was not just tolerated.
  Json again = unchanged(kept);
  again["notes"] = "负责人已停用，仍可维护";
  Reply saved = teamd_->call("projects.update", again, admin_);
  EXPECT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["ownerPersonId"], leaverId_);
  EXPECT_EQ(saved.body["notes"], "负责人已停用，仍可维护");

  // The same operation is refused when it moves a project from the stayer to the disabled member.
  // What counts is whether the owner changes, not just whether the owner is active.
  Json moved = unchanged(other);
  moved["ownerPersonId"] = leaverId_;
  Reply refused = teamd_->call("projects.update", moved, admin_);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.error(), "负责人不存在");
  Reply fresh = teamd_->call("projects.create", createInput("新项目", {{"ownerPersonId", leaverId_}}), admin_);
  EXPECT_EQ(fresh.status, 400);
  EXPECT_EQ(fresh.error(), "负责人不存在");
}

TEST_F(ProjectsTest, CreationJudgesTheNextActionLikeAnEdit) {
  const std::string at = "2026-06-01T02:00:00.000Z";
  // Title and time must come together: either one alone is refused, with a message about the
  // missing half. A date without a time of day counts as no valid time, and the title's limit is
  // in characters, 201 being one too many.
  struct Case {
    const char* what;
    std::string title, time;
    const char* message;
  } cases[] = {
      {"time without a title", "", at, "请输入下一步行动事项"},
      {"title without a time", "确认需求", "", "请选择有效的下一步行动时间"},
      {"title without a valid time", "确认需求", "2026-06-01", "请选择有效的下一步行动时间"},
      {"title of 201 characters", repeat("事", 201), at, "下一步行动不能超过 200 个字"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Reply r = teamd_->call("projects.create",
                           createInput("下一步校验", {{"nextActionTitle", k.title}, {"nextActionAt", k.time}}), admin_);
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(r.error(), k.message);
  }

  // What creation accepts, an unchanged edit accepts too.
  for (const Json& extra : {Json{{"nextActionTitle", repeat("事", 200)}, {"nextActionAt", at}, {"nextActionOwnerName", ""}},
                            Json{{"nextActionTitle", ""}, {"nextActionAt", ""}, {"nextActionOwnerName", "王五"}}}) {
    // The first input has a title of exactly 200 characters and an empty owner name; the second
    // names an owner but has neither title nor time. Both are saved once and then sent back
    // untouched.
    SCOPED_TRACE(extra.dump());
    Json d = created(createInput("往返保存", extra));
    Reply r = teamd_->call("projects.update", unchanged(d), admin_);
    EXPECT_EQ(r.status, 200) << r.raw;
    // The reply is compared with the stored detail and not with the input, so the test does not
    // depend on how creation writes the values down.
    EXPECT_EQ(r.body["nextActionTitle"], d["nextActionTitle"]);
    EXPECT_EQ(r.body["nextActionAt"], d["nextActionAt"]);
  }
}

TEST_F(ProjectsTest, ArchivingClearsTheNextActionAndKeepsTheTimeline) {
  // The project starts with a complete next action, so the empty title and time expected after
  // archiving are a real change.
  Json d = created(createInput("归档项目", {{"nextActionTitle", "回访"}, {"nextActionAt", "2026-06-01T02:00:00Z"}}));
  const std::string id = d["id"].get<std::string>();
  Reply archived = teamd_->call("projects.archive",
                                {{"projectId", id},
                                 {"conclusion", "paused"},
                                 {"reason", "预算冻结"},
                                 {"finalResult", ""},
                                 {"closedAt", "2026-05-20T04:00:00.000Z"},
                                 {"ownerName", ""}},
                                admin_);
  ASSERT_EQ(archived.status, 200) << archived.raw;
  Reply after = teamd_->call("projects.detail", {{"id", id}}, admin_);
  EXPECT_EQ(after.body["nextActionTitle"], "");
  EXPECT_EQ(after.body["nextActionAt"], "");
  // Exactly two entries are expected, with archiving ahead of creation. The conclusion sent as
  // "paused" appears in the title as 暂缓.
  ASSERT_EQ(after.body["updates"].size(), 2u) << after.raw;
  EXPECT_EQ(after.body["updates"][0]["title"], "归档项目：暂缓");
  EXPECT_EQ(after.body["updates"][1]["title"], "创建项目");

  Reply back = teamd_->call("projects.reactivate", {{"projectId", id}, {"actorName", "我"}}, admin_);
  ASSERT_EQ(back.status, 200) << back.raw;
  EXPECT_EQ(back.body["selectedProjectId"], id);
  // The detail is read again after reactivation, because the one in d still holds the next action
  // that archiving cleared. Title and time are now both empty, a pair that an update accepts.
  Reply again = teamd_->call("projects.update", unchanged(teamd_->call("projects.detail", {{"id", id}}, admin_).body), admin_);
  EXPECT_EQ(again.status, 200) << again.raw;
}

// The admin enters the candidate, creates the resource and plans the introduction, so no other
// member stands between them.
TEST_F(ProjectsTest, ACandidateReachedDirectlyHasNoConnector) {
  Reply candidate = teamd_->call("people.create", {{"name", "直接认识的人"}, {"phone", "13900003333"}}, admin_);
  ASSERT_EQ(candidate.status, 200) << candidate.raw;
  Reply resource = teamd_->call("resources.create", {{"type", "demand"}, {"title", "直连资源"}, {"description", "说明"}}, admin_);
  ASSERT_EQ(resource.status, 200) << resource.raw;
  Reply intro = teamd_->call("resources.introduction",
                             {{"resourceId", resource.body["selectedResourceId"]},
                              {"candidatePersonId", candidate.body["id"]},
                              {"contactMethod", "wechat"},
                              {"title", "直接联系"},
                              {"scheduledAt", "2030-01-01T00:00:00Z"}},
                             admin_);
  ASSERT_EQ(intro.status, 200) << intro.raw;
  // The project names the resource as its source but not the candidate. The introduction planned
  // above must not fill in either name.
  Json d = created(createInput("直连项目", {{"sourceResourceId", resource.body["selectedResourceId"]}}));
  EXPECT_EQ(d["connectorName"], "");
  EXPECT_EQ(d["candidateName"], "");
}

}  // namespace
}  // namespace corvane::teamd::testing
