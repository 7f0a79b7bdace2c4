/*
 * Pairs each fixed error's identity with its user-visible text, building the object on the first
 * call and returning a reference to that one object ever after. Validation refusals are built anew
 * per call.
 */
#include "identity/errors.h"

#include "core/wire_messages.h"

namespace corvane::identity {

namespace {

Error sentinel(std::string_view id, std::string_view text) {
  return Error::sentinel(std::string(id), std::string(text));
}

}  // namespace

const Error& ErrForbidden() {
  static const Error e = sentinel(kErrForbidden, wire::kForbidden);
  return e;
}

const Error& ErrMemberNotFound() {
  static const Error e = sentinel(kErrMemberNotFound, wire::kMemberNotFound);
  return e;
}

const Error& ErrAlreadyInitialized() {
  static const Error e = sentinel(kErrAlreadyInitialized, wire::kAlreadyInitialized);
  return e;
}

const Error& ErrInvalidCredentials() {
  static const Error e = sentinel(kErrInvalidCredentials, wire::kInvalidCredentials);
  return e;
}

const Error& ErrSessionExpired() {
  static const Error e = sentinel(kErrSessionExpired, wire::kSessionExpired);
  return e;
}

// The text differs per rule, so the shared id is what lets a caller recognise a refusal without
// comparing messages.
Error ValidationError(std::string message) {
  return Error::plain(std::move(message)).withId(std::string(kErrValidation));
}

}  // namespace corvane::identity
