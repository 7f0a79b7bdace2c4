// HTTP front of the team service (cpp-httplib).
//
// Serves Service over HTTP, or HTTPS when a certificate and key are given.
// Limits (platform::BoundedServer): bodies over kMaxBody answer 413, heads
// over 64 KiB or 100 lines 431, requests not sent within their deadline 408;
// kept-alive connections idle at most 5 s. Logs one line per request
// to standard error: time, method, path, status, duration. Never logs a
// header, a query string or a body, so tokens, passwords and contact details
// stay out of the log.
#pragma once

#include <memory>
#include <string>

#include "core/error.h"
#include "service.h"

namespace corvane::platform {
class BoundedServer;
}

namespace corvane::teamd {

inline constexpr std::size_t kMaxBody = 1 << 20;

struct ListenOptions {
  std::string host = "127.0.0.1";
  int port = 8088;  // 0 picks a free port
  std::string tlsCert;
  std::string tlsKey;
};

// True for addresses that only the local machine can reach.
bool isLoopback(const std::string& host);

class HttpServer {
 public:
  explicit HttpServer(Service& service);
  ~HttpServer();

  // Binds the socket; refuses a non-loopback host without TLS. Returns the
  // bound port.
  Result<int> bind(const ListenOptions& opts);
  // Serves until stop(); returns after the last request finished.
  void run();
  // Thread-safe; may be called from a signal-watching thread.
  void stop();

 private:
  Service& service_;
  std::unique_ptr<platform::BoundedServer> server_;
};

}  // namespace corvane::teamd
