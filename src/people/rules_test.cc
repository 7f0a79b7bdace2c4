/*
 * Exercises the rules for a new person through their visible effects: the message returned, the
 * fields rewritten and the fields left alone. Table-driven tests start from a minimal valid input
 * and change only what a case is about. The tag tests call the normalizer directly, in both its
 * list and optional forms.
 */
#include "people/rules.h"

#include <gtest/gtest.h>

#include "support/error_matchers.h"

namespace corvane::people {
namespace {

using corvane::testing::FailsWithText;
using Tags = std::vector<std::string>;

constexpr char kIntroducer[] = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

// A name is the only field without a default, so setting it alone is enough to pass. Failures in
// the tables then come from the edit under test.
CreatePersonInput validInput() {
  CreatePersonInput in;
  in.name = "张三";
  return in;
}

TEST(CreatePersonRulesTest, RefusalsCarryTheFirstFailingMessage) {
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*edit)(CreatePersonInput&);
    const char* want;
  };
  const Case cases[] = {
      {"blank name", [](CreatePersonInput& in) { in.name = " \u3000\t"; }, "姓名不能为空"},
      {"name fails before strength",
       [](CreatePersonInput& in) { in.name = ""; in.relationship = "bad"; }, "姓名不能为空"},
      {"capitalised strength", [](CreatePersonInput& in) { in.relationship = "Strong"; },
       "关系强度无效"},
      {"strength with a blank", [](CreatePersonInput& in) { in.relationship = " strong"; },
       "关系强度无效"},
      {"blank strength is not empty", [](CreatePersonInput& in) { in.relationship = " "; },
       "关系强度无效"},
      {"introducer not a uuid", [](CreatePersonInput& in) { in.introducerPersonId = "abc"; },
       "中间人无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each case, since the call edits its argument and changes would otherwise
    // leak into the next one.
    CreatePersonInput in = validInput();
    c.edit(in);
    const Status st = NormalizeAndValidate(in);
    EXPECT_THAT(st, FailsWithText(c.want));
  }
}

TEST(CreatePersonRulesTest, FailedNameLeavesLaterFieldsUntouched) {
  CreatePersonInput in;
  in.name = "\u3000 ";
  in.source = "  活动会议 ";
  // After trimming, these two tags would collapse into one, so finding both unchanged proves that
  // the tag step was not reached.
  in.tags = Tags{" a ", "a"};
  ASSERT_FALSE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.name, "");  // trimmed before the check
  // Still empty rather than "normal": the default is filled in only after the name passes.
  EXPECT_EQ(in.relationship, "");
  EXPECT_EQ(in.source, "  活动会议 ");
  EXPECT_EQ(in.tags, (Tags{" a ", "a"}));
}

TEST(CreatePersonRulesTest, NormalizesDefaultsAndSource) {
  struct Case {
    const char* what;
    std::string relationship, source, introducer;
    std::string wantRelationship, wantSource, wantIntroducer;
  };
  // Blank text counts as empty for source and introducer. The last two rows show that a valid
  // introducer decides the source, and that its text is only trimmed: the braces stay in the
  // stored value.
  const Case cases[] = {
      {"defaults", "", "", "", "normal", "手动录入", ""},
      {"blank source", "strong", " \u3000 ", "", "strong", "手动录入", ""},
      {"source trimmed", "normal", " 活动会议 ", "", "normal", "活动会议", ""},
      {"blank introducer counts as none", "", "项目合作", "\u3000 ", "normal", "项目合作", ""},
      {"introducer overrides source", "", "活动会议", std::string(" ") + kIntroducer + " ",
       "normal", "他人介绍", kIntroducer},
      {"braced introducer", "", "", std::string("{") + kIntroducer + "}", "normal", "他人介绍",
       std::string("{") + kIntroducer + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CreatePersonInput in = validInput();
    in.relationship = c.relationship;
    in.source = c.source;
    in.introducerPersonId = c.introducer;
    ASSERT_TRUE(NormalizeAndValidate(in).has_value());
    EXPECT_EQ(in.relationship, c.wantRelationship);
    EXPECT_EQ(in.source, c.wantSource);
    EXPECT_EQ(in.introducerPersonId, c.wantIntroducer);
  }
}

TEST(CreatePersonRulesTest, TrimsNameAndLeavesOtherFieldsAsGiven) {
  CreatePersonInput in;
  in.name = " 李四\u3000";
  in.phone = " 138 0000 0000 ";
  in.email = " a@b.c ";
  in.notes = "\u3000备注 ";
  in.company = " 公司 ";
  ASSERT_TRUE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.name, "李四");
  EXPECT_EQ(in.phone, " 138 0000 0000 ");
  EXPECT_EQ(in.email, " a@b.c ");
  EXPECT_EQ(in.notes, "\u3000备注 ");
  EXPECT_EQ(in.company, " 公司 ");
  ASSERT_TRUE(in.tags.has_value());  // absent tags become an empty list
  EXPECT_TRUE(in.tags->empty());
}

TEST(NormalizeTagsTest, TrimsDropsEmptiesAndExactDuplicates) {
  // " 投资 " and "投资" are equal once trimmed, as are "AI" and "AI ", so the first of each is kept.
  // "ai" survives because the comparison is case-sensitive, and the ideographic space trims to
  // nothing.
  EXPECT_EQ(normalizeTags(Tags{" 投资 ", "投资", "", "AI", "ai", "\u3000", "AI "}),
            (Tags{"投资", "AI", "ai"}));
  EXPECT_EQ(normalizeTags(std::optional<Tags>{}), Tags{});
}

}  // namespace
}  // namespace corvane::people
