/*
 * Cleans up identity input and then tests it, stopping at the first rule that fails. Texts are
 * trimmed, and usernames also lower-cased, before any check, so the checks see the values that
 * remain in the record. Passwords, roles and statuses are tested exactly as given. The username
 * and password rules are shared by sign-in, first-workspace creation and account creation.
 */
#include "identity/rules.h"

#include "core/text.h"
#include "identity/errors.h"

namespace corvane::identity {
using text::trimInPlace;

std::string normalizeUsername(std::string_view username) {
  return text::toLower(text::trimView(username));
}

Status validateCredentials(std::string_view username, std::string_view password) {
  if (username.size() < 3 || username.size() > 64) {
    return fail(ValidationError("用户名需要 3 到 64 个字符"));
  }
  if (username.find_first_of(" \t\r\n") != std::string_view::npos) {
    return fail(ValidationError("用户名不能包含空格"));
  }
  if (password.size() < 8) return fail(ValidationError("密码至少需要 8 个字符"));
  return ok();
}

Status NormalizeAndValidate(LoginInput& in) {
  // Must come before the length check, since normalizing can change the byte count: "  ab  "
  // shrinks from 6 bytes to 2 and is refused, while "İ" grows from 2 bytes to 3.
  in.username = normalizeUsername(in.username);
  return validateCredentials(in.username, in.password);
}

Status NormalizeAndValidate(BootstrapInput& in) {
  trimInPlace(in.workspaceName);
  trimInPlace(in.displayName);
  in.username = normalizeUsername(in.username);
  // A name of blanks alone is already empty here because of the trimming above.
  if (in.workspaceName.empty()) return fail(ValidationError("团队名称不能为空"));
  if (in.displayName.empty()) return fail(ValidationError("姓名不能为空"));
  return validateCredentials(in.username, in.password);
}

Status NormalizeAndValidate(CreateMemberInput& in) {
  trimInPlace(in.displayName);
  in.username = normalizeUsername(in.username);
  if (in.displayName.empty()) return fail(ValidationError("成员姓名不能为空"));
  // Returns the credential failure unchanged, so a bad role is reported only once username and
  // password pass.
  if (auto st = validateCredentials(in.username, in.password); !st) return st;
  if (!Role::valid(in.role)) return fail(ValidationError("系统角色不正确"));
  return ok();
}

Status NormalizeAndValidate(UpdateMemberRoleInput& in) {
  trimInPlace(in.memberId);
  if (in.memberId.empty()) return fail(ValidationError("成员标识不能为空"));
  if (!Role::valid(in.role)) return fail(ValidationError("系统角色不正确"));
  return ok();
}

Status NormalizeAndValidate(UpdateMemberStatusInput& in) {
  trimInPlace(in.memberId);
  if (in.memberId.empty()) return fail(ValidationError("成员标识不能为空"));
  if (!MemberStatus::valid(in.status)) return fail(ValidationError("账号状态不正确"));
  return ok();
}

Status NormalizeAndValidate(ResetMemberPasswordInput& in) {
  trimInPlace(in.memberId);
  if (in.memberId.empty()) return fail(ValidationError("成员标识不能为空"));
  if (in.password.size() < 8) return fail(ValidationError("密码至少需要 8 个字符"));
  return ok();
}

Status Validate(const ChangePasswordInput& in) {
  if (in.currentPassword.empty()) return fail(ValidationError("请输入当前密码"));
  if (in.newPassword.size() < 8) return fail(ValidationError("新密码至少需要 8 个字符"));
  // Reached only with a new password of 8 bytes or more; the comparison is exact, so a difference
  // in case or spaces counts as a new password.
  if (in.newPassword == in.currentPassword) {
    return fail(ValidationError("新密码不能与当前密码相同"));
  }
  return ok();
}

}  // namespace corvane::identity
