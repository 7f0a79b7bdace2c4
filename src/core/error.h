// Error values shared by every library of the client and the team service.
//
// An Error is a value: it carries the text shown to the user, an optional
// failure code ("CV_..."; the text of a coded failure is only "[CODE]"), an
// optional identity used for "is this that error" tests, transport details
// (libcurl result and OS errno) where the error came from a transfer, and an
// optional cause. `is` walks the whole cause chain, so wrapping an error never
// hides what it is. Errors are immutable after construction and cheap to copy
// (the cause is shared).
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class Error {
 public:
  Error() = default;

  // A plain error whose text is the message itself.
  static Error plain(std::string text);
  // A fixed error value with a stable identity (e.g. the identity service's
  // "session expired"); `is(id)` recognises it anywhere in a chain.
  static Error sentinel(std::string id, std::string text);
  // A coded failure: text "[CODE]", the cause kept for inspection only.
  static Error failure(std::string code, std::optional<Error> cause = std::nullopt);
  // An error with its own text that wraps a cause.
  static Error wrap(std::string text, Error cause);

  const std::string& text() const { return text_; }
  const std::string& code() const { return code_; }
  const std::string& id() const { return id_; }
  const Error* cause() const { return cause_.get(); }

  // True when this error or anything it wraps has identity `id`.
  bool is(std::string_view id) const;
  // The first error in the chain (this one included) carrying a failure code.
  const Error* findCoded() const;

  // Transport details (0 when not from a transfer / not a system error).
  int curlCode() const { return curlCode_; }
  int osErrno() const { return osErrno_; }
  Error& withTransport(int curlCode, int osErrno) {
    curlCode_ = curlCode;
    osErrno_ = osErrno;
    return *this;
  }
  Error& withId(std::string id) {
    id_ = std::move(id);
    return *this;
  }

 private:
  std::string text_;
  std::string code_;
  std::string id_;
  int curlCode_ = 0;
  int osErrno_ = 0;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline Status ok() { return {}; }

// Identities of the context errors (see context.h).
inline constexpr std::string_view kErrCanceled = "context.canceled";
inline constexpr std::string_view kErrDeadlineExceeded = "context.deadline_exceeded";

}  // namespace corvane
