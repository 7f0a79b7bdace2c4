/*
 * Exercises the organization rules through their visible effects: which message wins when several
 * fields are bad, what has been changed by the time a refusal returns, and what an accepted input
 * looks like afterwards. It also covers the update overload and the status check on its own.
 */
#include "organizations/rules.h"

#include <gtest/gtest.h>

#include "support/error_matchers.h"
#include "support/repeat.h"

namespace corvane::organizations {
namespace {

using corvane::testing::FailsWithText;
using corvane::testing::repeat;

// Several cases break more than one rule at once, so the expected message also proves the order of
// the checks. The second has an empty name, 501 characters of notes and a bad status, yet only the
// name is reported.
TEST(SaveInputRulesTest, RefusalsCarryTheFirstFailingMessage) {
  struct Case {
    const char* what;
    std::string name, notes, status;
    const char* want;
  };
  const Case cases[] = {
      {"blank name", "\u3000 ", "", "", "组织名称不能为空"},
      {"name before notes and status", "", repeat("字", 501), "bad", "组织名称不能为空"},
      {"501 characters of notes", "星河科技", repeat("字", 501), "", "组织备注不能超过 500 个字"},
      {"notes before status", "星河科技", repeat("a", 501), "Key", "组织备注不能超过 500 个字"},
      {"capitalised status", "星河科技", "", "Key", "关系状态无效"},
      {"status with a blank", "星河科技", "", "key ", "关系状态无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaveInput in;
    in.name = c.name;
    in.notes = c.notes;
    in.relationshipStatus = c.status;
    const Status st = NormalizeAndValidate(in);
    ASSERT_THAT(st, FailsWithText(c.want));
  }
}

// A refusal for the name returns before the other trims, so the blanks around the industry must
// survive.
TEST(SaveInputRulesTest, BlankNameFailsBeforeOtherFieldsAreTrimmed) {
  SaveInput in;
  in.name = " ";
  in.industry = " 金融 ";
  ASSERT_FALSE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.industry, " 金融 ");
}

// The 500 characters of notes take 1500 bytes in UTF-8, so passing shows that the limit counts
// code points. The status is left unset and must come back as the default.
TEST(SaveInputRulesTest, NormalizesEveryTextFieldStatusAndTags) {
  SaveInput in;
  in.name = " 星河科技\u3000";
  in.organizationType = " 企业 ";
  in.industry = "\t金融";
  in.region = "上海 ";
  // 500 characters pass; the blanks around them are trimmed before counting.
  in.notes = "  " + repeat("字", 500) + "\u3000";
  // After trimming, the second tag duplicates the first and the third is empty, so one tag
  // remains.
  in.tags = std::vector<std::string>{" 合作 ", "合作", ""};
  ASSERT_TRUE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.name, "星河科技");
  EXPECT_EQ(in.organizationType, "企业");
  EXPECT_EQ(in.industry, "金融");
  EXPECT_EQ(in.region, "上海");
  EXPECT_EQ(in.notes, repeat("字", 500));
  EXPECT_EQ(in.relationshipStatus, "stable");
  EXPECT_EQ(in.tags, (std::vector<std::string>{"合作"}));
}

// The id is a lone blank, which would change if it were trimmed and fail if it were checked.
TEST(UpdateInputRulesTest, AppliesTheSaveRulesAndLeavesTheIdAlone) {
  UpdateInput in;
  in.id = " ";
  in.name = " 星河科技 ";
  in.relationshipStatus = "inactive";
  ASSERT_TRUE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.id, " ");
  EXPECT_EQ(in.name, "星河科技");
  EXPECT_EQ(in.relationshipStatus, "inactive");

  // Reuses the accepted input with only the name emptied, so the refusal can have no other cause.
  in.name = "";
  const Status st = NormalizeAndValidate(in);
  EXPECT_THAT(st, FailsWithText("组织名称不能为空"));
}

TEST(RelationshipStatusTest, ValidExactlyForTheFiveValues) {
  for (const char* s : {"close", "stable", "key", "general", "inactive"}) {
    EXPECT_TRUE(ValidRelationshipStatus(s)) << s;
  }
  // Covers empty text, wrong case, a value from the people records' strength scale and a longer
  // word that starts with a valid one.
  for (const char* s : {"", "Stable", "normal", "closed"}) {
    EXPECT_FALSE(ValidRelationshipStatus(s)) << s;
  }
}

}  // namespace
}  // namespace corvane::organizations
