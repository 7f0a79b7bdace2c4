// An httplib::Server whose clients cannot hold memory or threads without bound.
//
// The library reads a request head line by line and a chunked body whole,
// with no cap on either and no deadline for a request as a whole, and it
// drops pipelined requests. BoundedServer keeps the library's parser and
// routing but serves each connection through its own stream and loop:
//
//   - The request head (request line and header lines, CRLFs included) may
//     hold at most maxHeadBytes and maxHeadLines lines: past either the
//     answer is 431 and the connection closes.
//   - A body may hold at most maxBodyBytes as sent on the wire plus
//     kChunkFramingAllowance for chunk framing: past it the answer is 413 at
//     once and the connection closes. Handlers still compare the decoded body
//     with maxBodyBytes (see bodyTooLarge) because framing is not body.
//   - A head must arrive within headTime of its first byte and the whole
//     request within requestTime; otherwise 408 and the connection closes.
//     An answer must be written within writeTime.
//   - A kept-alive connection may sit idle between requests for idleTime, or
//     only idleTimeBusy while more than three quarters of the workers are
//     busy; it serves at most maxRequestsPerConnection requests.
//   - Pipelined requests are answered in order.
//   - After stop() no further request is read from any connection; idle
//     connections close within about 100 ms.
//
// The statuses 408, 413 and 431 reach the error handler like the library's
// own errors, so one error handler gives every refusal its body. Thread
// safety: as httplib::Server; configure before serving.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

#include "core/error.h"

namespace corvane::platform {

struct ServerLimits {
  std::size_t maxHeadBytes = 64 * 1024;
  std::size_t maxHeadLines = 100;  // the request line counts
  std::size_t maxBodyBytes = 1 << 20;
  std::chrono::milliseconds headTime{10'000};
  std::chrono::milliseconds requestTime{30'000};
  std::chrono::milliseconds writeTime{10'000};
  std::chrono::milliseconds idleTime{5'000};
  std::chrono::milliseconds idleTimeBusy{250};
  std::size_t maxRequestsPerConnection = 100;
  // Worker threads; each open connection holds one while it is served.
  int threads = 256;
};

inline constexpr std::size_t kChunkFramingAllowance = 64 * 1024;
inline constexpr int kListenBacklog = 1024;

class BoundedServer : public httplib::Server {
 public:
  explicit BoundedServer(ServerLimits limits = {});
  ~BoundedServer() override;

  // Serves HTTPS with the PEM certificate chain and private key; call before
  // serving. An error (Chinese text) when either cannot be loaded.
  Status useTls(const std::string& certFile, const std::string& keyFile);

  // Replaces httplib::Server::set_error_handler (which must not be called on
  // this object through the base class): the handler sees 408, 413 and 431
  // for requests this server cut short.
  BoundedServer& set_error_handler(HandlerWithResponse handler);

  // Replaces httplib::Server::set_pre_routing_handler likewise: a request
  // whose Content-Length is over maxBodyBytes is answered 413 before it, and
  // its body is never read.
  BoundedServer& set_pre_routing_handler(HandlerWithResponse handler);

  // As httplib's, but with a listen backlog of kListenBacklog instead of the
  // library's 5, so a burst of connecting clients is not dropped and made to
  // retry after a second or more.
  bool bind_to_port(const std::string& host, int port, int socket_flags = 0);
  int bind_to_any_port(const std::string& host, int socket_flags = 0);

  // Called from a handler: the connection closes after this answer (for an
  // answer given before the request's body was read).
  static void closeAfterAnswer(httplib::Response& res);

  // True when a handler's decoded body is over the limit (answer 413).
  bool bodyTooLarge(const httplib::Request& req) const { return req.body.size() > limits_.maxBodyBytes; }

  const ServerLimits& limits() const { return limits_; }

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

  ServerLimits limits_;
  SSL_CTX* tls_ = nullptr;
  HandlerWithResponse userErrorHandler_;
  HandlerWithResponse userPreRoutingHandler_;
  std::atomic<int> busy_{0};  // connections being served
};

}  // namespace corvane::platform
