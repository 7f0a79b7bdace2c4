#include "identity/errors.h"

namespace corvane::identity {

const Error& ErrForbidden() {
  static const Error e = Error::sentinel(std::string(kErrForbidden), "没有团队成员管理权限");
  return e;
}

const Error& ErrMemberNotFound() {
  static const Error e = Error::sentinel(std::string(kErrMemberNotFound), "团队成员不存在");
  return e;
}

const Error& ErrAlreadyInitialized() {
  static const Error e =
      Error::sentinel(std::string(kErrAlreadyInitialized), "团队已经完成初始化");
  return e;
}

const Error& ErrInvalidCredentials() {
  static const Error e = Error::sentinel(std::string(kErrInvalidCredentials), "用户名或密码错误");
  return e;
}

const Error& ErrSessionExpired() {
  static const Error e = Error::sentinel(std::string(kErrSessionExpired), "登录状态已失效");
  return e;
}

Error ValidationError(std::string message) {
  return Error::plain(std::move(message)).withId(std::string(kErrValidation));
}

}  // namespace corvane::identity
