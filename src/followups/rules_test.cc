/*
 * Exercises both NormalizeAndValidate overloads. The refusal tables start from an input that
 * passes, let a small edit spoil it and compare the message; the other tests expect success and
 * look at the fields as rewritten in place. Several cases pin the order of the steps, not only
 * their outcome.
 */
#include "followups/rules.h"

#include <gtest/gtest.h>

#include "support/error_matchers.h"
#include "support/repeat.h"

namespace corvane::followups {
namespace {

using corvane::testing::FailsWithText;
using corvane::testing::repeat;

constexpr char kDue[] = "2025-05-01T02:00:00.000Z";

// Filled by position, so it depends on the member order personId, title, dueAt, ownerName,
// planNotes. The blank owner and notes are valid: the owner gets the default and notes are
// optional.
CreateInput validCreate() { return {"p1", "回访报价", kDue, "", ""}; }

// Leaves scheduleNext and the next-step fields at their defaults; a test that needs a next step
// switches it on itself.
CompleteInput validComplete() {
  CompleteInput in;
  in.taskId = "t1";
  in.method = "phone";
  in.followedUpAt = kDue;
  in.content = "确认了报价";
  in.resultStatus = "progressed";
  return in;
}

void expectError(const corvane::Status& st, const char* want) {
  EXPECT_THAT(st, FailsWithText(want));
}

TEST(CreateInputRulesTest, RefusalsCarryTheFirstFailingMessage) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture; kDue is usable in them
    // because it lives at namespace scope.
    void (*edit)(CreateInput&);
    const char* want;
  };
  const Case cases[] = {
      {"blank person", [](CreateInput& in) { in.personId = "\u3000"; in.title = ""; },
       "请选择跟进对象"},
      {"blank title", [](CreateInput& in) { in.title = " "; }, "请填写行动事项"},
      {"201 characters", [](CreateInput& in) { in.title = repeat("跟", 201); },
       "行动事项不能超过200个字符"},
      {"due without T, seconds or offset",
       [](CreateInput& in) { in.dueAt = "2025-05-01 10:00"; }, "计划时间无效"},
      {"due with blanks is not trimmed",
       [](CreateInput& in) { in.dueAt = std::string(" ") + kDue; }, "计划时间无效"},
      {"501 characters of notes", [](CreateInput& in) { in.planNotes = repeat("备", 501); },
       "计划备注不能超过500个字符"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits a fresh valid input, so no edit leaks into the next one.
    CreateInput in = validCreate();
    c.edit(in);
    expectError(NormalizeAndValidate(in), c.want);
  }
}

TEST(CreateInputRulesTest, TrimsAndDefaultsTheOwner) {
  // The title has 202 code points before trimming (1 + 200 + 1) and exactly 200 after, so it
  // passes only because the trim comes before the length check.
  CreateInput in{" p1 ", " " + repeat("跟", 200) + "\u3000", "2025-05-01T10:00:00+08:00",
                 " \u3000 ", " 带上样品 "};
  ASSERT_TRUE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.personId, "p1");
  EXPECT_EQ(in.title, repeat("跟", 200));
  EXPECT_EQ(in.ownerName, "我");
  EXPECT_EQ(in.planNotes, "带上样品");

  CreateInput named = validCreate();
  named.ownerName = " 王五 ";
  ASSERT_TRUE(NormalizeAndValidate(named).has_value());
  EXPECT_EQ(named.ownerName, "王五");
}

TEST(CompleteInputRulesTest, RefusalsCarryTheFirstFailingMessage) {
  struct Case {
    const char* what;
    void (*edit)(CompleteInput&);
    const char* want;
  };
  // As above, the first case breaks two fields to pin the order. The last one sets nextTitle as
  // well, since a missing title would be refused before the date is looked at.
  const Case cases[] = {
      {"blank task", [](CompleteInput& in) { in.taskId = " "; in.method = ""; },
       "待完成的跟进任务不存在"},
      {"method outside the set", [](CompleteInput& in) { in.method = "email"; },
       "请选择跟进方式"},
      {"method is not trimmed", [](CompleteInput& in) { in.method = " phone"; },
       "请选择跟进方式"},
      {"bad follow-up time", [](CompleteInput& in) { in.followedUpAt = "2025-05-01"; },
       "跟进时间无效"},
      {"blank content", [](CompleteInput& in) { in.content = " \u3000"; }, "请填写沟通内容"},
      {"result outside the set", [](CompleteInput& in) { in.resultStatus = "done"; },
       "请选择跟进结果"},
      {"next without title",
       [](CompleteInput& in) { in.scheduleNext = true; in.nextDueAt = kDue; },
       "请填写下一步行动事项"},
      {"next with a bad time",
       [](CompleteInput& in) { in.scheduleNext = true; in.nextTitle = "签约"; in.nextDueAt = "明天"; },
       "下一步计划时间无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompleteInput in = validComplete();
    c.edit(in);
    expectError(NormalizeAndValidate(in), c.want);
  }
}

TEST(CompleteInputRulesTest, WithoutNextStepClearsTheNextFieldsUnchecked) {
  CompleteInput in = validComplete();
  in.content = " 确认了报价\u3000";
  in.nextTitle = "签约";
  // This would fail the date check if it were reached; success shows that the fields are cleared
  // first.
  in.nextDueAt = "not a date";
  in.nextOwnerName = "王五";
  ASSERT_TRUE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.content, "确认了报价");
  EXPECT_EQ(in.nextTitle, "");
  EXPECT_EQ(in.nextDueAt, "");
  EXPECT_EQ(in.nextOwnerName, "");
}

TEST(CompleteInputRulesTest, WithNextStepTrimsAndDefaultsTheOwner) {
  CompleteInput in = validComplete();
  in.scheduleNext = true;
  in.nextTitle = " 签约 ";
  in.nextDueAt = "2025-05-08T10:00:00+08:00";
  in.nextOwnerName = "\u3000";
  ASSERT_TRUE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.nextTitle, "签约");
  // The +08:00 form stays as given: validation does not convert it to UTC.
  EXPECT_EQ(in.nextDueAt, "2025-05-08T10:00:00+08:00");
  EXPECT_EQ(in.nextOwnerName, "我");
}

}  // namespace
}  // namespace corvane::followups
