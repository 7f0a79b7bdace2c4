/*
 * Exercises the request rules from both sides: a table of refusals with the exact message
 * expected, then inputs that pass and are normalized in place.
 */
#include "contact_access/rules.h"

#include <gtest/gtest.h>

#include "support/error_matchers.h"

namespace corvane::contactaccess {
namespace {

using corvane::testing::FailsWithText;
using Fields = std::vector<std::string>;

TEST(RequestInputRulesTest, RefusalsCarryTheFirstFailingMessage) {
  struct Case {
    const char* what;
    std::string personId, reason;
    std::optional<Fields> fields;
    const char* want;
  };
  // The first row breaks three rules at once, so it fixes which message wins. The second holds
  // seven characters with its blanks but four once trimmed, so it would pass if the length were
  // taken too early.
  const Case cases[] = {
      {"empty person first", " \u3000", "", Fields{"fax"}, "联系人不能为空"},
      {"four characters with blanks", "p1", "  需要联系\u3000", Fields{"phone"},
       "申请原因至少需要 5 个字符"},
      {"valid field then an unknown one", "p1", "商务合作洽谈", Fields{"phone", "fax"},
       "联系方式字段无效"},
      {"capitalised field", "p1", "商务合作洽谈", Fields{"Phone"}, "联系方式字段无效"},
      {"field with a blank", "p1", "商务合作洽谈", Fields{" email"}, "联系方式字段无效"},
      {"empty list", "p1", "商务合作洽谈", Fields{}, "请选择需要查看的联系方式"},
      {"absent list", "p1", "商务合作洽谈", std::nullopt, "请选择需要查看的联系方式"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Initializers follow the record's declared order, with fields before reason; Case lists them
    // the other way round.
    RequestInput in{c.personId, c.fields, c.reason};
    const corvane::Status st = NormalizeAndValidate(in);
    EXPECT_THAT(st, FailsWithText(c.want));
  }
}

TEST(RequestInputRulesTest, TrimsAndDropsRepeatedFields) {
  RequestInput in{" p1 ", Fields{"email", "phone", "email"}, "\u3000商务合作洽谈 "};
  ASSERT_TRUE(NormalizeAndValidate(in).has_value());
  EXPECT_EQ(in.personId, "p1");
  EXPECT_EQ(in.reason, "商务合作洽谈");
  EXPECT_EQ(in.fields, (Fields{"email", "phone"}));

  // The lower boundary: the surrounding blanks are dropped and the remaining five characters are
  // just enough.
  RequestInput five{"p1", Fields{"wechat"}, " 需要联系他 "};  // exactly five characters
  EXPECT_TRUE(NormalizeAndValidate(five).has_value());
}

}  // namespace
}  // namespace corvane::contactaccess
