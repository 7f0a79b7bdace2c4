/*
 * Pins down the identity rule sets: which message each bad input yields, which rule wins when
 * several are broken, and what the record holds afterwards. Most tests walk a table of inputs and
 * expected messages through one shared helper, which takes an empty message as success. Records
 * are also inspected after the call, because normalization writes into them even when validation
 * fails.
 */
#include "identity/rules.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "identity/errors.h"

namespace corvane::identity {
namespace {

// Empty `want` means the rule set passes.
void expectOutcome(const Status& st, const std::string& want) {
  // A success has no error to read, so this branch returns before the checks below touch
  // st.error().
  if (want.empty()) {
    EXPECT_TRUE(st) << st.error().text();
    return;
  }
  // ASSERT rather than EXPECT: it leaves the helper at once when the status is a success, so
  // error() is not read from it.
  ASSERT_FALSE(st) << "expected " << want;
  EXPECT_EQ(st.error().text(), want);
  EXPECT_TRUE(st.error().is(kErrValidation));
}

// The last row splits its literals after \xff because a hex escape takes in every hex digit that
// follows, and "B" is one.
TEST(NormalizeUsername, TrimsAndLowerCasesBeyondAscii) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"  Alice.Wang \t\n", "alice.wang"},
      {"\u3000ÀÉÎÕÜ\u00a0", "àéîõü"},           // Latin-1, ideographic and no-break spaces
      {"ŁĄŻŹĆŃ", "łążźćń"},                     // Latin Extended-A (alternating pairs)
      {"ΑΒΓΔΣΩ", "αβγδσω"},                     // Greek
      {"ПРИВЕТ Ёж", "привет ёж"},               // Cyrillic, inner space kept
      {"ＡＢＣｄ", "ａｂｃｄ"},                 // full-width Latin
      {"ԱԲ", "աբ"},                             // Armenian
      {"İ", "i\u0307"},                         // no one-letter lower-case form
      {"张三San", "张三san"},                   // letters without case untouched
      {std::string("A\xff" "B"), std::string("a\xff" "b")},  // invalid byte kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalizeUsername(c.in), c.want);
  }
}

// The rows sit on both sides of each limit: 64 and 65 bytes for the username, 7 and 8 for the
// password. The Chinese rows show that bytes are counted, three per character here, so two
// characters make a valid username but too short a password. The rows with inner blanks are long
// enough to get past the length rule and reach the space rule.
TEST(ValidateCredentials, FirstFailingRuleWins) {
  struct Case {
    std::string username, password, want;
  } cases[] = {
      {"abc", "12345678", ""},
      {std::string(64, 'a'), "12345678", ""},
      {std::string(65, 'a'), "12345678", "用户名需要 3 到 64 个字符"},
      {"ab", "12345678", "用户名需要 3 到 64 个字符"},
      {"a ", "1", "用户名需要 3 到 64 个字符"},  // length before the space rule
      {"张三", "12345678", ""},                    // 6 bytes, though two letters
      {"a b", "12345678", "用户名不能包含空格"},
      {"a\tb", "12345678", "用户名不能包含空格"},
      {"ab\r\n", "12345678", "用户名不能包含空格"},
      {"abc", "1234567", "密码至少需要 8 个字符"},
      {"abc", "密码", "密码至少需要 8 个字符"},   // 6 bytes
      {"abc", "密码密码", ""},                    // 12 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.username + " / " + c.password);
    expectOutcome(validateCredentials(c.username, c.password), c.want);
  }
}

TEST(LoginInputRules, NormalizesUsernameButNeverThePassword) {
  // The password is 11 bytes with its outer spaces and 9 without, so it would pass either way;
  // only the comparison below shows that it was left alone.
  LoginInput in{"  Alice.WANG  ", " pass word "};
  expectOutcome(NormalizeAndValidate(in), "");
  EXPECT_EQ(in.username, "alice.wang");
  EXPECT_EQ(in.password, " pass word ");

  LoginInput shortPw{"alice", "1234567"};
  expectOutcome(NormalizeAndValidate(shortPw), "密码至少需要 8 个字符");
}

TEST(BootstrapInputRules, NormalizesEverythingBeforeTheFirstCheck) {
  // Both names are blank and the password is too short, yet the workspace name is reported because
  // it is checked first.
  BootstrapInput blank{"  ", " ", " BOSS ", "x"};
  expectOutcome(NormalizeAndValidate(blank), "团队名称不能为空");
  EXPECT_EQ(blank.username, "boss");  // normalized although the record failed

  // With the workspace name valid, the blank display name becomes the first failure.
  BootstrapInput noName{" 星河团队 ", "  ", "boss", "12345678"};
  expectOutcome(NormalizeAndValidate(noName), "姓名不能为空");
  EXPECT_EQ(noName.workspaceName, "星河团队");

  BootstrapInput good{" 星河团队 ", " 王 ", " Boss ", "12345678"};
  expectOutcome(NormalizeAndValidate(good), "");
  EXPECT_EQ(good.displayName, "王");
  EXPECT_EQ(good.username, "boss");
}

// The first row breaks all four rules and the second repairs only the name, which moves the
// failure on to the username. The role rows have valid credentials, since the role is checked
// last.
TEST(CreateMemberInputRules, OrderAndExactRoles) {
  struct Case {
    CreateMemberInput in;
    std::string want;
  } cases[] = {
      {{" ", "ab", "1", "nobody", false}, "成员姓名不能为空"},
      {{"李四", "ab", "1", "nobody", false}, "用户名需要 3 到 64 个字符"},
      {{"李四", "lisi", "12345678", "Admin", false}, "系统角色不正确"},
      {{"李四", "lisi", "12345678", " admin", false}, "系统角色不正确"},
      {{"李四", "lisi", "12345678", "", false}, "系统角色不正确"},
      {{"李四", " LiSi ", "12345678", "member", true}, ""},
      {{"李四", "lisi", "12345678", "admin", false}, ""},
  };
  // The loop takes a non-const reference because validation rewrites the record inside the table.
  for (auto& c : cases) {
    SCOPED_TRACE(c.in.username + "/" + c.in.role);
    expectOutcome(NormalizeAndValidate(c.in), c.want);
  }
  // Row 5 is the one that started as " LiSi "; the loop above left its normalized form in the
  // table.
  EXPECT_EQ(cases[5].in.username, "lisi");
}

TEST(MemberAdministrationRules, MemberIdTrimmedThenValueChecked) {
  UpdateMemberRoleInput role{"  ", "admin"};
  expectOutcome(NormalizeAndValidate(role), "成员标识不能为空");
  // The role is refused, but the id has already been trimmed in the record.
  role = {" u1 ", "owner"};
  expectOutcome(NormalizeAndValidate(role), "系统角色不正确");
  EXPECT_EQ(role.memberId, "u1");
  role = {"u1", "member"};
  expectOutcome(NormalizeAndValidate(role), "");

  UpdateMemberStatusInput status{"", "active"};
  expectOutcome(NormalizeAndValidate(status), "成员标识不能为空");
  // Differs from an accepted value only in its capital letter.
  status = {"u1", "Disabled"};
  expectOutcome(NormalizeAndValidate(status), "账号状态不正确");
  status = {"u1", "disabled"};
  expectOutcome(NormalizeAndValidate(status), "");

  // A lone tab counts as white space, so trimming leaves an empty id.
  ResetMemberPasswordInput reset{"\t", "12345678", true};
  expectOutcome(NormalizeAndValidate(reset), "成员标识不能为空");
  reset = {"u1", "1234567", true};
  expectOutcome(NormalizeAndValidate(reset), "密码至少需要 8 个字符");
  reset = {"u1", "12345678", true};
  expectOutcome(NormalizeAndValidate(reset), "");
}

// The first row breaks two rules and the missing current password wins. The identical pair is 10
// bytes long so that it gets past the length rule and reaches the comparison. The last row shows
// that the current password has no minimum length and may carry outer spaces.
TEST(ChangePasswordInputRules, Order) {
  struct Case {
    ChangePasswordInput in;
    std::string want;
  } cases[] = {
      {{"", "short"}, "请输入当前密码"},
      {{"", "long-enough-1"}, "请输入当前密码"},
      {{"old", "1234567"}, "新密码至少需要 8 个字符"},
      {{"0123456789", "0123456789"}, "新密码不能与当前密码相同"},
      {{" old ", "new-password"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.currentPassword + " -> " + c.in.newPassword);
    expectOutcome(Validate(c.in), c.want);
  }
}

}  // namespace
}  // namespace corvane::identity
