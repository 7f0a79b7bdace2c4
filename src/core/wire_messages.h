// Refusal texts that the team service sends in {"error": "..."} and that the
// client recognises by their exact text. Both sides use these constants, so
// a changed wording cannot leave the two apart.
#pragma once

#include <string_view>

namespace corvane::wire {

// 401: no session, an unknown or ended one, or a disabled account.
inline constexpr std::string_view kSessionExpired = "登录状态已失效";
// 401 of a refused sign-in, whatever the reason.
inline constexpr std::string_view kInvalidCredentials = "用户名或密码错误";
// 403 of a business operation while the initial password is unchanged.
inline constexpr std::string_view kPasswordChangeRequired = "请先修改初始密码";
// 403 of team administration by a member who is not an administrator.
inline constexpr std::string_view kForbidden = "没有团队成员管理权限";
// 404 of a team administration request naming an unknown member.
inline constexpr std::string_view kMemberNotFound = "团队成员不存在";
// 404 of a business operation name the service does not know.
inline constexpr std::string_view kUnknownOperation = "业务接口不存在";
// 409 of a second first-time set-up.
inline constexpr std::string_view kAlreadyInitialized = "团队已经完成初始化";

}  // namespace corvane::wire
