// Test servers on 127.0.0.1 for protocol tests.
//
// FixtureServer: an HTTP (or HTTPS, with a self-signed certificate) server on
// a free port, running in a background thread from construction until
// destruction. Every request it receives is recorded (method, path, query,
// headers as received, sorted by name without letter case, body) before any handler runs, so a request whose
// handler stalls is recorded too. Handlers are matched by method and exact
// path; anything unmatched goes to the fallback handler (default: 404 with an
// empty body).
//
//   corvane::testing::FixtureServer srv;
//   srv.on("POST", "/api/v1/auth/login", [](const httplib::Request&, httplib::Response& res) {
//     res.status = 200;
//     res.set_content(R"({"token":"t"})", "application/json");
//   });
//   ... client.send(ctx, {"POST", srv.url() + "/api/v1/auth/login", ...});
//   EXPECT_EQ(srv.requests().at(0).body, ...);
//
// A handler that must not answer (time-out and cancellation tests) calls
// srv.stall(), which returns when the server is being destroyed, so the
// destructor never hangs on it.
//
// RawServer: a bare TCP listener on 127.0.0.1 that hands each accepted
// connection to a callback on its own thread, for faults HTTP servers do not
// make (silence, a reset in the middle of a body, garbage).
//
// closedPort(): a port on 127.0.0.1 on which nothing listens.
//
// Thread-safe: handlers may run concurrently; requests() may be called from
// any thread at any time.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/certificate.h"

namespace corvane::testing {

struct RecordedRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // raw text after "?", empty when none
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;
  int remotePort = 0;  // the client's port: equal ports mean one connection

  // First header of that name, compared without letter case.
  std::optional<std::string> header(std::string_view name) const;
};

// Blocks until `stopping` is set or `max` passes; returns `stopping`.
class StopSignal {
 public:
  bool wait(std::chrono::milliseconds max) const;
  void raise();
  bool raised() const { return raised_.load(); }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::atomic<bool> raised_{false};
};

class FixtureServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  enum class Scheme { kHttp, kHttps };

  // Starts listening at once; throws std::runtime_error if it cannot.
  explicit FixtureServer(Scheme scheme = Scheme::kHttp);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // Answers `method` (e.g. "GET"; "*" for any) on exactly `path`. A later
  // registration for the same method and path replaces the earlier one.
  void on(std::string method, std::string path, Handler handler);
  // Answers everything no `on` handler matches.
  void fallback(Handler handler);

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string url() const;
  // HTTPS only: the certificate to trust (HttpOptions::caFile) so that the
  // server verifies; empty for plain HTTP.
  std::string caFile() const;

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;

  // For handlers: waits until the server shuts down (or `max` passes).
  void stall(std::chrono::milliseconds max = std::chrono::minutes(2)) const;

 private:
  void dispatch(const httplib::Request& req, httplib::Response& res);

  std::unique_ptr<SelfSignedCertificate> cert_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
  StopSignal stopping_;

  mutable std::mutex mu_;
  std::vector<std::pair<std::pair<std::string, std::string>, Handler>> routes_;  // guarded by mu_
  Handler fallback_;                                                           // guarded by mu_
  std::vector<RecordedRequest> requests_;                                      // guarded by mu_
};

class RawServer {
 public:
  // Called on its own thread for each accepted connection; the descriptor is
  // closed after it returns. `stop` is raised when the server is destroyed.
  using OnConnection = std::function<void(int fd, const StopSignal& stop)>;

  explicit RawServer(OnConnection onConnection);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return port_; }
  std::string url() const;  // "http://127.0.0.1:PORT"
  std::size_t connectionCount() const { return connections_.load(); }

 private:
  void acceptLoop();

  OnConnection onConnection_;
  int listenFd_ = -1;
  int port_ = 0;
  StopSignal stopping_;
  std::atomic<std::size_t> connections_{0};
  std::thread acceptThread_;
  std::mutex mu_;
  std::vector<std::thread> workers_;  // guarded by mu_
  std::vector<int> openFds_;          // guarded by mu_
};

// A port on 127.0.0.1 with no listener (bound once, then released).
int closedPort();

// Writes all of `data` to `fd`; false when the peer has gone.
bool writeAll(int fd, std::string_view data);

}  // namespace corvane::testing
