/*
 * Checks two layers of the project domain: how records map to and from JSON, and how
 * NormalizeAndValidate rewrites an input in place and reports a broken rule. The record tests
 * compare exact key order or exact text, so a field added to, renamed in or moved within a record
 * compared that way has to be changed here too. The failure tests share one pattern: build an
 * input that passes, apply one case's change, validate it and compare the message, where an empty
 * expected message means the input must still pass.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "projects/records.h"
#include "projects/rules.h"
#include "support/repeat.h"

namespace corvane::projects {
namespace {

using corvane::testing::repeat;

// The message of a failed status, or "" when it passed.
std::string messageOf(const Status& s) { return s ? "" : s.error().text(); }

// Takes the keys in iteration order and does not sort them, so comparing the result with a list
// checks order as well as presence.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  return keys;
}

// ---- records ----

TEST(ProjectRecords, WorkspaceDecodesLeniently) {
  // Unknown keys sit at both levels ("extra" in the row, "unknown" at the top), while
  // archivedProjects, demo and two of the metrics are missing, so one decode covers both dropping
  // and defaulting.
  auto ws = decodeJson<Workspace>(R"({
    "projects": [{"id": "p1", "name": "智慧园区", "stage": "lead", "extra": true}],
    "selectedProjectId": "p1",
    "metrics": {"active": 3, "risk": 1},
    "unknown": {"x": 1}
  })");
  ASSERT_TRUE(ws) << ws.error().text();
  // An ASSERT, because the lines below dereference the optional and index the list, which would be
  // undefined if either were missing.
  ASSERT_TRUE(ws->projects.has_value());
  ASSERT_EQ(ws->projects->size(), 1u);
  EXPECT_EQ((*ws->projects)[0].name, "智慧园区");
  // A missing list stays unset and does not become an empty one; the dump below shows the
  // difference as null.
  EXPECT_FALSE(ws->archivedProjects.has_value());
  EXPECT_EQ(ws->metrics.active, 3);
  EXPECT_EQ(ws->metrics.followUp, 0);
  // Encoding does not mirror the input: the unknown keys are gone, and fields the body lacked
  // appear as "", 0, false or null. The text is compared exactly, so key order, spacing and
  // unescaped Chinese characters all count.
  EXPECT_EQ(encode(*ws).dump(),
            R"({"projects":[{"id":"p1","name":"智慧园区","organizationName":"","sourceResourceId":"",)"
            R"("sourceResourceTitle":"","sourceResourceType":"","sourceResourceIndustry":"",)"
            R"("ownerName":"","ownerInitial":"","stage":"lead","status":"","nextActionTitle":"",)"
            R"("nextActionAt":"","nextActionOwnerName":"","connectorName":"","connectorInitial":"",)"
            R"("candidateName":"","candidateInitial":"","relationshipLabel":""}],)"
            R"("archivedProjects":null,"selectedProjectId":"p1",)"
            R"("metrics":{"active":3,"followUp":0,"risk":1,"completed":0},"demo":false})");
}

TEST(ProjectRecords, EncodedKeysFollowDeclaredOrder) {
  // A default-constructed Detail is enough to list the keys, because empty texts and the unset
  // updates list are still written.
  EXPECT_EQ(keysOf(encode(Detail{})),
            (std::vector<std::string>{
                "id", "name", "goal", "notes", "organizationId", "organizationName",
                "organizationType", "organizationRegion", "organizationRelationship",
                "sourceResourceId", "sourceResourceTitle", "sourceResourceType",
                "sourceResourceIndustry", "sourceResourceRegion", "ownerPersonId", "ownerName",
                "ownerInitial", "stage", "status", "nextActionTitle", "nextActionAt",
                "nextActionOwnerName", "connectorName", "connectorInitial", "candidateName",
                "candidateInitial", "relationshipLabel", "createdAt", "updatedAt",
                "archiveConclusion", "archiveReason", "finalResult", "closedAt",
                "archiveOwnerName", "archivedAt", "updates"}));
  EXPECT_EQ(keysOf(encode(ProgressInput{})),
            (std::vector<std::string>{"projectId", "channel", "occurredAt", "actorName", "title",
                                      "summary", "stage", "status", "scheduleNext",
                                      "nextActionTitle", "nextActionAt", "nextActionOwnerName"}));
  // Only the number of keys is checked for this record, not their names or order.
  EXPECT_EQ(encode(ArchivedProject{}).size(), 10u);
  // Unset lists encode as null, neither as [] nor as absent keys.
  EXPECT_EQ(encode(CreateOptions{}).dump(),
            R"({"organizations":null,"resources":null,"people":null})");
}

TEST(ProjectRecords, DetailKeepsTimelineAndRejectsWrongTypes) {
  auto d = decodeJson<Detail>(
      R"({"id":"p1","updates":[{"id":"u1","channel":"微信","status":"pending","occurredAt":"2026-01-02T03:04:05Z"}]})");
  ASSERT_TRUE(d) << d.error().text();
  ASSERT_TRUE(d->updates.has_value());
  EXPECT_EQ((*d->updates)[0].status, "pending");
  // The channel label passes through unchanged, since a timeline entry holds display text and not
  // a channel code. The title, summary and actorName missing from the body come back as empty
  // texts.
  EXPECT_EQ(encode(*d)["updates"][0].dump(),
            R"({"id":"u1","title":"","summary":"","actorName":"","channel":"微信","status":"pending","occurredAt":"2026-01-02T03:04:05Z"})");
  // Each body has one mismatch: a string for a nested number, an object for a list, a string for a
  // bool. Text that looks right, such as "3" or "true", is not converted.
  for (const char* body : {R"({"metrics":{"active":"3"}})", R"({"projects":{}})", R"({"demo":"true"})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeJson<Workspace>(body));
  }
}

// ---- CreateInput ----

TEST(ProjectRules, CreateFillsDefaultsAndTrims) {
  CreateInput in{.name = "\u3000 智慧园区 \t", .stage = "Won", .status = "", .notes = " 备注 "};
  ASSERT_TRUE(NormalizeAndValidate(in));
  EXPECT_EQ(in.name, "智慧园区");
  EXPECT_EQ(in.stage, "lead");
  EXPECT_EQ(in.status, "active");
  EXPECT_EQ(in.nextActionOwnerName, "我");
  EXPECT_EQ(in.notes, "备注");

  // Known codes are kept. The next action has a title but no time, which create accepts and update
  // does not.
  CreateInput kept{.name = "项目", .stage = "won", .status = "risk",
                   .nextActionTitle = "拜访", .nextActionOwnerName = " 王五 "};
  ASSERT_TRUE(NormalizeAndValidate(kept));
  EXPECT_EQ(kept.stage, "won");
  EXPECT_EQ(kept.status, "risk");
  EXPECT_EQ(kept.nextActionOwnerName, "王五");
}

TEST(ProjectRules, CreateFailures) {
  // Each change is applied to an input holding only a valid name, so the message can come only
  // from that change. Limits count characters, not bytes: 160 copies of a three-byte character are
  // 480 bytes and still pass. Bytes that are not valid UTF-8 count one each, so 501 of \xff exceed
  // the limit of 500.
  struct Case {
    const char* what;
    std::function<void(CreateInput&)> change;
    const char* message;
  } cases[] = {
      {"blank name", [](CreateInput& in) { in.name = " \u3000"; }, "请输入项目名称"},
      {"160-char name", [](CreateInput& in) { in.name = repeat("项", 160); }, ""},
      {"161-char name", [](CreateInput& in) { in.name = repeat("项", 161); }, "项目名称不能超过 160 个字"},
      {"bare date", [](CreateInput& in) { in.nextActionAt = "2026-12-16"; }, "请选择有效的下一步行动时间"},
      {"time without title", [](CreateInput& in) { in.nextActionAt = "2026-12-16T09:00:00Z"; }, ""},
      {"500-char notes", [](CreateInput& in) { in.notes = repeat("注", 500); }, ""},
      {"501-char notes", [](CreateInput& in) { in.notes = repeat("注", 501); }, "项目备注不能超过 500 个字"},
      {"invalid UTF-8 counts per byte", [](CreateInput& in) { in.notes = repeat("\xff", 501); },
       "项目备注不能超过 500 个字"},
  };
  for (const auto& c : cases) {
    // The cases share one assertion, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.what);
    // Built anew for each case because validation writes into its argument.
    CreateInput in{.name = "项目"};
    c.change(in);
    EXPECT_EQ(messageOf(NormalizeAndValidate(in)), c.message);
  }
}

// ---- UpdateInput ----

UpdateInput validUpdate() {
  // A baseline that passes unchanged, as the "valid" case confirms. Title and time are set
  // together because update rejects either one alone.
  return UpdateInput{.projectId = "p1", .name = "项目", .stage = "delivery", .status = "delivery",
                     .nextActionTitle = "回访", .nextActionAt = "2026-12-20T02:00:00.000Z"};
}

TEST(ProjectRules, UpdateFailuresInOrder) {
  // Only "id checked before name" breaks two rules at once; expecting the id message there pins
  // the order of the checks. Stage and status have no fallback here: "Won" or an empty status is
  // an error.
  struct Case {
    const char* what;
    std::function<void(UpdateInput&)> change;
    const char* message;
  } cases[] = {
      {"valid", [](UpdateInput&) {}, ""},
      {"blank project id", [](UpdateInput& in) { in.projectId = " "; }, "项目编号不能为空"},
      {"id checked before name", [](UpdateInput& in) { in.projectId = ""; in.name = ""; }, "项目编号不能为空"},
      {"empty name", [](UpdateInput& in) { in.name = ""; }, "请输入项目名称"},
      {"161-char name", [](UpdateInput& in) { in.name = repeat("名", 161); }, "项目名称不能超过 160 个字"},
      {"501-char goal", [](UpdateInput& in) { in.goal = repeat("目", 501); }, "项目目标不能超过 500 个字"},
      {"501-char notes", [](UpdateInput& in) { in.notes = repeat("注", 501); }, "项目备注不能超过 500 个字"},
      {"stage outside set", [](UpdateInput& in) { in.stage = "Won"; }, "请选择有效的项目阶段和状态"},
      {"empty status", [](UpdateInput& in) { in.status = ""; }, "请选择有效的项目阶段和状态"},
      {"title without time", [](UpdateInput& in) { in.nextActionAt = ""; }, "请选择有效的下一步行动时间"},
      {"time without title", [](UpdateInput& in) { in.nextActionTitle = ""; }, "请输入下一步行动事项"},
      {"200-char title", [](UpdateInput& in) { in.nextActionTitle = repeat("行", 200); }, ""},
      {"201-char title", [](UpdateInput& in) { in.nextActionTitle = repeat("行", 201); }, "下一步行动不能超过 200 个字"},
      {"bare date", [](UpdateInput& in) { in.nextActionAt = "2026-12-20"; }, "请选择有效的下一步行动时间"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateInput in = validUpdate();
    c.change(in);
    EXPECT_EQ(messageOf(NormalizeAndValidate(in)), c.message);
  }
}

TEST(ProjectRules, UpdateNextActionOwner) {
  // A blank title with no time means there is no next action, and that passes. The given owner is
  // then overwritten with the default, so no name is left attached to an absent action.
  UpdateInput none = validUpdate();
  none.nextActionTitle = " ";
  none.nextActionAt = "";
  none.nextActionOwnerName = "李四";
  ASSERT_TRUE(NormalizeAndValidate(none));
  EXPECT_EQ(none.nextActionOwnerName, "我");
  EXPECT_EQ(none.nextActionTitle, "");

  // With an action present, a given owner is kept and only trimmed.
  UpdateInput other = validUpdate();
  other.nextActionOwnerName = " 李四 ";
  ASSERT_TRUE(NormalizeAndValidate(other));
  EXPECT_EQ(other.nextActionOwnerName, "李四");

  // validUpdate leaves the owner empty, so this shows the default for an action that names nobody.
  UpdateInput unnamed = validUpdate();
  ASSERT_TRUE(NormalizeAndValidate(unnamed));
  EXPECT_EQ(unnamed.nextActionOwnerName, "我");
}

// ---- ProgressInput ----

ProgressInput validProgress() {
  // scheduleNext stays false and actorName empty, so tests must switch the next action on
  // themselves, and the actor default can be seen.
  return ProgressInput{.projectId = "p1", .channel = "wechat", .occurredAt = "2026-12-16T08:00:00Z",
                       .title = "电话沟通", .summary = "确认需求", .stage = "evaluation",
                       .status = "follow_up"};
}

TEST(ProjectRules, ProgressNormalizes) {
  ProgressInput in = validProgress();
  // Trimming happens before the code is looked up: " wechat " becomes "wechat", which is then
  // replaced by its label.
  in.channel = " wechat ";
  in.nextActionTitle = "发方案";
  // This text would fail a time check, so the input passing shows that next-action fields are not
  // validated while scheduleNext is false.
  in.nextActionAt = "not a time";
  in.nextActionOwnerName = "王五";
  ASSERT_TRUE(NormalizeAndValidate(in));
  EXPECT_EQ(in.channel, "微信");
  EXPECT_EQ(in.actorName, "我");
  // Without scheduleNext the next action is dropped whatever it held.
  EXPECT_EQ(in.nextActionTitle, "");
  EXPECT_EQ(in.nextActionAt, "");
  EXPECT_EQ(in.nextActionOwnerName, "我");

  // With scheduleNext set, the title and owner survive, and a time with a numeric offset is
  // accepted as well as one ending in Z.
  ProgressInput next = validProgress();
  next.channel = "onsite";
  next.actorName = "张三";
  next.scheduleNext = true;
  next.nextActionTitle = "发方案";
  next.nextActionAt = "2026-12-18T08:00:00+08:00";
  next.nextActionOwnerName = "王五";
  ASSERT_TRUE(NormalizeAndValidate(next));
  EXPECT_EQ(next.channel, "现场");
  EXPECT_EQ(next.actorName, "张三");
  EXPECT_EQ(next.nextActionTitle, "发方案");
  EXPECT_EQ(next.nextActionOwnerName, "王五");
}

TEST(ProjectRules, ProgressFailuresInOrder) {
  // A label is rejected as a channel although normalizing produces one, so an input that has been
  // normalized cannot be validated a second time. The 201-character next title also lacks a time,
  // yet the length message is expected: the title is checked before the time.
  struct Case {
    const char* what;
    std::function<void(ProgressInput&)> change;
    const char* message;
  } cases[] = {
      {"empty project id", [](ProgressInput& in) { in.projectId = ""; }, "项目编号不能为空"},
      {"label instead of code", [](ProgressInput& in) { in.channel = "微信"; }, "请选择有效的进展方式"},
      {"capitalised code", [](ProgressInput& in) { in.channel = "Phone"; }, "请选择有效的进展方式"},
      {"bare date", [](ProgressInput& in) { in.occurredAt = "2026-12-16"; }, "请选择有效的进展时间"},
      {"empty title", [](ProgressInput& in) { in.title = "\u3000"; }, "请输入进展标题"},
      {"161-char title", [](ProgressInput& in) { in.title = repeat("题", 161); }, "进展标题不能超过 160 个字"},
      {"empty summary", [](ProgressInput& in) { in.summary = ""; }, "请输入进展内容"},
      {"1000-char summary", [](ProgressInput& in) { in.summary = repeat("容", 1000); }, ""},
      {"1001-char summary", [](ProgressInput& in) { in.summary = repeat("容", 1001); }, "进展内容不能超过 1000 个字"},
      {"bad stage", [](ProgressInput& in) { in.stage = "closed"; }, "请选择有效的项目阶段和状态"},
      {"next without title",
       [](ProgressInput& in) { in.scheduleNext = true; in.nextActionAt = "2026-12-18T08:00:00Z"; },
       "请输入下一步行动事项"},
      {"next with 201-char title",
       [](ProgressInput& in) { in.scheduleNext = true; in.nextActionTitle = repeat("行", 201); },
       "下一步行动不能超过 200 个字"},
      {"next without time",
       [](ProgressInput& in) { in.scheduleNext = true; in.nextActionTitle = "发方案"; },
       "请选择有效的下一步行动时间"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy matters here, since a passing call replaces the channel code with its label and
    // the next case would then fail on the channel.
    ProgressInput in = validProgress();
    c.change(in);
    EXPECT_EQ(messageOf(NormalizeAndValidate(in)), c.message);
  }
}

// ---- ArchiveInput and ReactivateInput ----

TEST(ProjectRules, Archive) {
  // The closing date needs a full date-time with a zone. isDateTime gives the same answers:
  // "2026-12-16T08:00:00" has 19 characters, below its minimum of 20, and 2026 is not a leap year,
  // so February has 28 days and the 29th is refused.
  struct Case {
    const char* what;
    std::function<void(ArchiveInput&)> change;
    const char* message;
  } cases[] = {
      {"valid with milliseconds and Z", [](ArchiveInput&) {}, ""},
      {"empty project id", [](ArchiveInput& in) { in.projectId = ""; }, "项目编号不能为空"},
      {"capitalised conclusion", [](ArchiveInput& in) { in.conclusion = "Paused"; }, "请选择项目结论"},
      {"empty reason", [](ArchiveInput& in) { in.reason = " "; }, "请输入关闭说明"},
      {"501-char reason", [](ArchiveInput& in) { in.reason = repeat("因", 501); }, "关闭说明不能超过 500 个字"},
      {"1001-char result", [](ArchiveInput& in) { in.finalResult = repeat("果", 1001); }, "最终成果不能超过 1000 个字"},
      {"date without time", [](ArchiveInput& in) { in.closedAt = "2026-12-16"; }, "请选择有效的关闭日期"},
      {"empty closing date", [](ArchiveInput& in) { in.closedAt = ""; }, "请选择有效的关闭日期"},
      {"numeric offset", [](ArchiveInput& in) { in.closedAt = "2026-12-16T08:00:00+08:00"; }, ""},
      {"no zone", [](ArchiveInput& in) { in.closedAt = "2026-12-16T08:00:00"; }, "请选择有效的关闭日期"},
      {"day not in month", [](ArchiveInput& in) { in.closedAt = "2026-02-29T08:00:00Z"; }, "请选择有效的关闭日期"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // finalResult and ownerName are left empty and the input still passes: the result is optional
    // and the owner gets a default.
    ArchiveInput in{.projectId = "p1", .conclusion = "terminated", .reason = "客户预算取消",
                    .closedAt = "2026-12-16T00:00:00.000Z"};
    c.change(in);
    const Status s = NormalizeAndValidate(in);
    EXPECT_EQ(messageOf(s), c.message);
    // The default owner is checked only for inputs that passed; nothing is expected of the fields
    // of a rejected one.
    if (s) {
      EXPECT_EQ(in.ownerName, "我");
    }
  }
}

TEST(ProjectRules, Reactivate) {
  // The actor is filled in so that the blank id is the only broken rule; full-width spaces alone
  // count as blank.
  ReactivateInput blank{.projectId = " \u3000", .actorName = "张三"};
  EXPECT_EQ(messageOf(NormalizeAndValidate(blank)), "项目编号不能为空");
  // An actor made only of spaces is trimmed to empty first and then takes the default, while the
  // id is kept without its surrounding blanks.
  ReactivateInput in{.projectId = " p1 ", .actorName = " "};
  ASSERT_TRUE(NormalizeAndValidate(in));
  EXPECT_EQ(in.projectId, "p1");
  EXPECT_EQ(in.actorName, "我");
}

}  // namespace
}  // namespace corvane::projects
