// One JSON exchange with the team service, shared by the identity and the
// business clients.
//
// Exchange::send builds the request (JSON body, bearer token), refuses what
// cannot be sent safely, sends it over HttpClient and classifies every
// failure: a URL that does not parse or an empty address is
// "CV_CONFIG_INVALID", no answer is failures::Transport, and a non-2xx answer
// goes through the caller's refusal decoder (each client maps the service's
// refusals to its own errors). What comes back is a 2xx response; readAnswer
// turns its body into the first JSON value.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "platform/http.h"

namespace corvane::platform {

// The most of an error body that is ever read or decoded.
inline constexpr std::size_t kErrorBodyLimit = std::size_t{1} << 20;

// Reads the first JSON value of `text`; whatever follows it is not looked
// at. An empty text, or one holding only white space, is an error with
// identity "json.decode".
Result<Json> parseFirstValue(std::string_view text);

// The `error` text of a refusal body {"error": text}: "" when the body is not
// such an object, or its `error` is not a text. An object read whole counts
// even when the stream broke after it. Only the first kErrorBodyLimit bytes
// are looked at.
std::string errorMessage(const HttpResponse& response);

// The request body of a JSON value: compact JSON with "<", ">", "&" escaped,
// then one line feed. A value that cannot be encoded is
// "[CV_REQUEST_INVALID]" with the encoder's error as cause.
Result<std::string> requestBody(const Json& body);

// The first JSON value of a 2xx body, also when the stream broke after that
// value was read whole; otherwise a read error, or an empty or malformed
// body, fails through failures::ResponseRead.
Result<Json> readAnswer(const HttpResponse& response);

class Exchange {
 public:
  using RefusalDecoder = Error (*)(const HttpResponse& response);

  // `baseURL` loses every trailing "/"; an empty one fails every send with
  // "CV_CONFIG_INVALID". `timeout` bounds each whole exchange. Redirects are
  // never followed.
  Exchange(std::string baseURL, std::chrono::milliseconds timeout);

  const std::string& baseURL() const { return baseURL_; }

  // Sends `method` to baseURL + `path`. A body (JSON text, see requestBody)
  // is sent with "Content-Type: application/json"; none sends no body. A token, when
  // given (even empty), is sent as "Authorization: Bearer " + token; a
  // token holding CR, LF or NUL sends nothing and is refused as the service
  // refuses an unknown token: `decodeRefusal` of a 401 without body (an
  // expired session for both clients). Cancelling `ctx` aborts the exchange.
  Result<HttpResponse> send(const Context& ctx, std::string_view method, std::string_view path,
                            std::optional<std::string_view> token, std::optional<std::string> body,
                            RefusalDecoder decodeRefusal) const;

 private:
  std::string baseURL_;
  HttpClient http_;
};

}  // namespace corvane::platform
