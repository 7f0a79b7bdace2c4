// Error values of the identity service.
//
// The five fixed errors are sentinels: their text is the whole message shown
// to the user, and their identity survives wrapping, so `err.is(kErrX)` finds
// one anywhere in a cause chain (a "[CV_SESSION_EXPIRED]" failure wraps
// ErrSessionExpired, and the session runtime tests for exactly that).
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace corvane::identity {

inline constexpr std::string_view kErrForbidden = "identity.forbidden";
inline constexpr std::string_view kErrMemberNotFound = "identity.member_not_found";
inline constexpr std::string_view kErrAlreadyInitialized = "identity.already_initialized";
inline constexpr std::string_view kErrInvalidCredentials = "identity.invalid_credentials";
inline constexpr std::string_view kErrSessionExpired = "identity.session_expired";
// Identity of every ValidationError, whatever its message.
inline constexpr std::string_view kErrValidation = "identity.validation";

// "没有团队成员管理权限"
const Error& ErrForbidden();
// "团队成员不存在"
const Error& ErrMemberNotFound();
// "团队已经完成初始化"
const Error& ErrAlreadyInitialized();
// "用户名或密码错误"
const Error& ErrInvalidCredentials();
// "登录状态已失效"
const Error& ErrSessionExpired();

// A refusal by an input record's rule set; its text is `message` itself.
Error ValidationError(std::string message);

}  // namespace corvane::identity
