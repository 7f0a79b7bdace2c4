// The business client: the one way from the desktop client to the team
// service's business data.
//
// Every business operation is one POST to base URL + "/api/v1/business/" +
// the operation's name, with the input record (or "{}") as the JSON body and
// the bare output record as the answer. The client keeps no session: the
// caller passes the session token into every call. It neither validates nor
// normalizes input records; what the caller hands in is what the service
// receives, and what the service answers is what the caller gets.
//
// Errors: every failure is an Error value, either a coded failure ("[CV_...]",
// see platform/failures.h) or a plain error whose text is the service's own
// message. A 401 answer is "CV_SESSION_EXPIRED" wrapping
// identity::ErrSessionExpired(), which is what the session runtime tests for.
// Nothing is retried; a failed call may still have taken effect on the
// service.
//
// Thread safety: a Client is immutable after construction; any number of
// threads may call it at once. It is neither copyable nor movable (hold it by
// pointer).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "business/operations.h"
#include "contact_access/records.h"
#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "engagement/records.h"
#include "followups/records.h"
#include "network/records.h"
#include "organizations/records.h"
#include "overview/records.h"
#include "people/records.h"
#include "platform/exchange.h"
#include "platform/failures.h"
#include "platform/http.h"
#include "projects/records.h"
#include "resources/records.h"

namespace corvane::business {

// Turns a non-success answer into an error, first rule that applies:
//   1. failures::Status of the code (429, 408/504, >=500, 3xx, 405, 413),
//      without reading the body;
//   2. otherwise at most 1 MiB of the body is decoded as {"error": text};
//      any decoding problem leaves the message empty;
//   3. 401 -> "CV_SESSION_EXPIRED" caused by identity::ErrSessionExpired();
//   4. 403 -> "CV_PASSWORD_CHANGE_REQUIRED" when the message is exactly
//      "请先修改初始密码", else "CV_FORBIDDEN";
//   5. 404 with an empty message or exactly "业务接口不存在" ->
//      "CV_ENDPOINT_MISSING" (other 404s fall through: a record not found);
//   6. a non-empty message -> a plain error with that text; else
//      "CV_REQUEST_INVALID".
// Only rule 3 carries a cause. A body whose reading failed part-way
// (response.bodyError) has a message only when its object was read whole.
Error decodeError(const platform::HttpResponse& response);

// Decodes a success answer: the first JSON value of `body` (whatever follows
// it is not read) into T. Keys T lacks are dropped, missing keys and null
// leave fields unset, a literal null gives a default T. An empty or malformed
// body or a value of the wrong JSON type fails with "CV_RESPONSE_INVALID"
// (through failures::ResponseRead) carrying the decoding error. Records with
// a text mapping (lists of people, organizations, tasks) are read straight
// from the text when it allows (core/json_reader.h), with the same result.
Result<Json> parseAnswer(std::string_view body);
template <class T>
Result<T> decodeAnswer(std::string_view body) {
  if constexpr (json_detail::has_text_reading<T>::value) {
    T out{};
    if (json_detail::readText(body, out, TextValues::kFirst)) return out;
  }
  auto value = parseAnswer(body);
  if (!value) return fail(std::move(value.error()));
  auto out = decode<T>(*value);
  if (!out) return fail(failures::ResponseRead(out.error()));
  return out;
}

// The most of an error body that is ever decoded.
using platform::kErrorBodyLimit;

class Client {
 public:
  // `baseURL` loses every trailing "/"; nothing else is changed or checked
  // (a URL that does not parse fails each call with "CV_CONFIG_INVALID").
  // `timeout` bounds each whole exchange: connecting, sending, waiting and
  // reading the answer. Redirects are never followed.
  explicit Client(std::string baseURL,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& baseURL() const { return exchange_.baseURL(); }

  // Performs one business operation and decodes a 2xx answer into T.
  //   - body: "{}" without input, else encodeBody(*input);
  //   - headers: exactly "Content-Type: application/json" and
  //     "Authorization: Bearer " + token;
  //   - the exchange observes `ctx` (cancelling it aborts the request);
  //   - 2xx: the first JSON value of the body decoded into T (unknown keys
  //     dropped, missing keys and null leave fields unset, a literal null
  //     gives a default T), also when the stream broke after that value was
  //     read whole; an empty or malformed body, or a body whose reading
  //     failed before its first value ended, fails through
  //     failures::ResponseRead;
  //   - no answer: failures::Transport of the error; a URL that does not
  //     parse: "CV_CONFIG_INVALID" with the parse error as cause;
  //   - any other status: decodeError.
  // A token holding CR, LF or NUL would let the caller's text add header
  // lines; such a call sends nothing and fails as the service fails a
  // token it does not know: "CV_SESSION_EXPIRED".
  template <class T>
  Result<T> call(const Context& ctx, const std::string& token, std::string_view operation,
                 const std::optional<Json>& input) const {
    auto response = exchange(ctx, token, operation, input);
    if (!response) return fail(std::move(response.error()));
    if constexpr (json_detail::has_text_reading<T>::value) {
      // A first value read whole (never a bare number, which a broken
      // stream may have cut short) is the answer, as readAnswer decides.
      T out{};
      if (json_detail::readText(response->body, out, TextValues::kFirst)) return out;
    }
    auto value = platform::readAnswer(*response);
    if (!value) return fail(std::move(value.error()));
    auto out = decode<T>(*value);
    if (!out) return fail(failures::ResponseRead(out.error()));
    return out;
  }

  // One method per business operation of the catalogue (catalogue.h), named
  // as the bound operation. Each sends its input unchanged (nothing: "{}";
  // an identifier: {"id": id}, also when empty; a record: every key, as
  // given) and returns what call() returns, unchanged. A list answer of null
  // stays absent.
#define CORVANE_CLIENT_METHOD_None(bound, out, in) \
  Result<out> bound(const Context& ctx, const std::string& token) const;
#define CORVANE_CLIENT_METHOD_Id(bound, out, in) \
  Result<out> bound(const Context& ctx, const std::string& token, const std::string& id) const;
#define CORVANE_CLIENT_METHOD_Record(bound, out, in) \
  Result<out> bound(const Context& ctx, const std::string& token, const in& input) const;
#define CORVANE_CLIENT_METHOD(bound, wire, kind, in, out) CORVANE_CLIENT_METHOD_##kind(bound, out, in)
  CORVANE_BUSINESS_OPERATIONS(CORVANE_CLIENT_METHOD)
#undef CORVANE_CLIENT_METHOD
#undef CORVANE_CLIENT_METHOD_None
#undef CORVANE_CLIENT_METHOD_Id
#undef CORVANE_CLIENT_METHOD_Record

 private:
  // Steps shared by every call up to a 2xx answer; every failure already
  // classified.
  Result<platform::HttpResponse> exchange(const Context& ctx, const std::string& token,
                                          std::string_view operation,
                                          const std::optional<Json>& input) const;

  platform::Exchange exchange_;
};

}  // namespace corvane::business
