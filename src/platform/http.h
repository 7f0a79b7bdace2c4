// One HTTP transport over libcurl for every client of the program.
//
// Contract:
//   - never follows redirects: a 3xx answer is returned as the response;
//   - one whole-exchange time limit (connect, send, head and body);
//   - the request carries exactly the headers given (libcurl's own defaults
//     such as "Accept" and "Expect" are suppressed);
//   - requests to this machine (localhost, 127.0.0.0/8, ::1) never go through
//     a proxy; other hosts use the environment's proxy settings;
//   - the caller's Context is observed during the transfer; cancelling it
//     aborts the transfer;
//   - a non-success (non-2xx) body is read to at most `errorBodyLimit` bytes,
//     the rest is discarded.
// Errors are values: a failure before the response head arrived is returned
// as an Error carrying the libcurl result and the OS errno (also where libcurl
// only names it in its message), marked kErrNameLookup or kErrTlsAlert when
// that is where it happened (classify it with
// failures::Transport); a failure while reading the body after the head
// arrived is reported in HttpResponse::bodyError (classify with
// failures::ResponseRead). A URL that cannot be parsed yields an Error with
// identity kErrBadRequestURL before anything is sent.
// Thread-safe: one HttpClient may be used by any number of threads at once.
// Connections are kept and reused between requests of the same client.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace corvane::platform {

inline constexpr std::string_view kErrBadRequestURL = "http.bad_request_url";
// A request that cannot be sent as given: a method or a header name that is
// not an HTTP token, or a header value holding CR, LF or NUL.
inline constexpr std::string_view kErrBadRequest = "http.bad_request";
// The streaming receiver returned false; set as HttpResponse::bodyError.
inline constexpr std::string_view kErrReceiverStopped = "http.receiver_stopped";
// Marks a transfer error that happened while the host name was still being
// looked up (a lookup that ran out of time).
inline constexpr std::string_view kErrNameLookup = "http.name_lookup";
// Marks a transfer error after which the TLS layer received or sent a fatal
// alert (a refused handshake, a corrupt or forged record).
inline constexpr std::string_view kErrTlsAlert = "http.tls_alert";

// Receives the body of a 2xx answer piece by piece; returning false stops the
// transfer (the connection is then closed).
using ChunkSink = std::function<bool(std::string_view chunk)>;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // "GET", "POST", "PATCH", ...
  std::string url;     // absolute
  HttpHeaders headers;
  std::optional<std::string> body;  // none: no body at all
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // names as received
  std::string body;
  // Set when the head arrived but the body could not be read completely.
  std::optional<Error> bodyError;
};

struct HttpOptions {
  // Whole-exchange limit; further bounded by the Context's deadline. Zero
  // means no limit of its own.
  std::chrono::milliseconds timeout{15000};
  std::size_t errorBodyLimit = 1u << 20;
  // PEM file of trusted roots replacing the system's; empty: system roots.
  std::string caFile;
};

class HttpClient {
 public:
  explicit HttpClient(HttpOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  Result<HttpResponse> send(const Context& ctx, const HttpRequest& request) const;

  // As above, but the body of a 2xx answer is handed to `onChunk` as it
  // arrives instead of being stored (HttpResponse::body stays empty). A
  // non-2xx body is stored as usual, up to `errorBodyLimit`.
  Result<HttpResponse> send(const Context& ctx, const HttpRequest& request,
                            const ChunkSink& onChunk) const;

  const HttpOptions& options() const { return options_; }

 private:
  struct Pool;

  Result<HttpResponse> perform(const Context& ctx, const HttpRequest& request,
                               const ChunkSink* onChunk) const;

  HttpOptions options_;
  std::unique_ptr<Pool> pool_;  // idle libcurl handles with their connections
};

// Case-insensitive header lookup.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

}  // namespace corvane::platform
