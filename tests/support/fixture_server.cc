/*
 * Runs two loopback servers for tests, one built on httplib and one on bare sockets. FixtureServer
 * routes every request through dispatch, which records it, picks a handler under the mutex and
 * runs it after the mutex is released. RawServer polls for connections on one thread and gives
 * each its own worker. Both share the StopSignal idea: their destructors raise it first so that
 * waiting callbacks can return, and then join their threads.
 */
#include "support/fixture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace corvane::testing {
namespace {

// The size check comes first, so std::equal never reads past the end of b.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold for bytes above
           // 127; hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A TCP socket bound to 127.0.0.1 on a free port.
int bindLoopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname then reads the choice back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (equalsIgnoreCase(k, name)) return v;
  }
  return std::nullopt;
}

bool StopSignal::wait(std::chrono::milliseconds max) const {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate is tested before sleeping and after each wake-up, so a signal raised earlier
  // returns at once and a spurious wake-up does not end the wait.
  cv_.wait_for(lock, max, [this] { return raised_.load(); });
  return raised_.load();
}

void StopSignal::raise() {
  {
    // The flag is atomic, yet it is set under the mutex: otherwise raise could fall between a
    // waiter's test and its sleep, and the notification would be lost.
    std::lock_guard<std::mutex> lock(mu_);
    raised_.store(true);
  }
  cv_.notify_all();
}

// --- FixtureServer ---------------------------------------------------------

FixtureServer::FixtureServer(Scheme scheme) : tls_(scheme == Scheme::kHttps) {
  if (tls_) {
    // The PEM files must exist before the SSLServer is constructed, because its constructor loads
    // them.
    cert_ = std::make_unique<SelfSignedCertificate>();
    server_ = std::make_unique<httplib::SSLServer>(cert_->certFile().c_str(),
                                                   cert_->keyFile().c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw std::runtime_error("fixture server: invalid set-up");
  // Each kept-alive connection holds a worker; leave room for many clients
  // and for handlers that stall.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };

  auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
  // One pattern catches every path, so matching is left to dispatch and unmatched requests are
  // recorded too.
  const std::string any = "(.*)";
  server_->Get(any, handler);
  server_->Post(any, handler);
  server_->Put(any, handler);
  server_->Patch(any, handler);
  server_->Delete(any, handler);
  server_->Options(any, handler);

  // Binding happens before the thread starts, so port_ is final and url() is valid once the
  // constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fixture server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits for the accept loop to start, in up to 5000 sleeps of 1 ms, so about five seconds or a
  // little more.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FixtureServer::~FixtureServer() {
  // Raised before stop and join: a handler inside stall() would otherwise hold up the join until
  // its own limit, two minutes by default.
  stopping_.raise();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void FixtureServer::on(std::string method, std::string path, Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& route : routes_) {
    if (route.first.first == method && route.first.second == path) {
      // Replacing in place keeps the route's position, which matters because dispatch takes the
      // first match.
      route.second = std::move(handler);
      return;
    }
  }
  routes_.push_back({{std::move(method), std::move(path)}, std::move(handler)});
}

void FixtureServer::fallback(Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  fallback_ = std::move(handler);
}

std::string FixtureServer::url() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string FixtureServer::caFile() const { return cert_ ? cert_->certFile() : std::string(); }

std::vector<RecordedRequest> FixtureServer::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

std::size_t FixtureServer::requestCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_.size();
}

void FixtureServer::stall(std::chrono::milliseconds max) const { stopping_.wait(max); }

void FixtureServer::dispatch(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest rec;
  rec.method = req.method;
  const std::string& target = req.target.empty() ? req.path : req.target;
  const std::size_t q = target.find('?');
  // The path is kept as sent, without decoding here. "/a?x=1?y" gives path "/a" and query "x=1?y";
  // without a "?", q is npos and substr takes the whole target.
  rec.path = target.substr(0, q);
  if (q != std::string::npos) rec.query = target.substr(q + 1);
  for (const auto& [k, v] : req.headers) {
    // httplib adds these itself; they were not on the wire.
    if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
    rec.headers.emplace_back(k, v);
  }
  rec.body = req.body;
  rec.remotePort = req.remote_port;

  Handler handler;
  {
    // The handler is copied out under the lock and run after it is released, so it may call
    // requests() or on(), or stall, without blocking other requests.
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(std::move(rec));
    for (const auto& route : routes_) {
      // The first match in registration order wins, so a "*" route registered earlier beats a
      // later "POST" on the same path. HEAD also matches GET routes.
      if ((route.first.first == "*" || route.first.first == req.method ||
           (req.method == "HEAD" && route.first.first == "GET")) &&
          route.first.second == requests_.back().path) {
        handler = route.second;
        break;
      }
    }
    if (!handler) handler = fallback_;
  }
  if (handler) {
    handler(req, res);
  } else {
    res.status = 404;
  }
}

// --- RawServer -------------------------------------------------------------

RawServer::RawServer(OnConnection onConnection) : onConnection_(std::move(onConnection)) {
  listenFd_ = bindLoopback(&port_);
  if (listenFd_ < 0 || ::listen(listenFd_, 64) != 0) {
    throw std::runtime_error("raw server: cannot listen on 127.0.0.1");
  }
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() {
  stopping_.raise();
  // The accept thread is joined first, so no worker or descriptor can be added while the lists are
  // emptied below.
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Unblock workers waiting on their peer.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    // The threads are moved out and joined without the lock, because each worker needs mu_ to
    // remove its descriptor; joining under the lock would deadlock.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
}

std::string RawServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void RawServer::acceptLoop() {
  while (!stopping_.raised()) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 20 ms limit makes the loop look at stopping_ again even when nobody connects.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    connections_.fetch_add(1);
    // Held until the worker is stored, so even a callback that returns at once finds its
    // descriptor in openFds_ when it comes to erase it.
    std::lock_guard<std::mutex> lock(mu_);
    openFds_.push_back(fd);
    workers_.emplace_back([this, fd] {
      onConnection_(fd, stopping_);
      // Erasing and closing under one lock keeps the destructor from shutting down a number that
      // is already closed and perhaps reused.
      std::lock_guard<std::mutex> inner(mu_);
      openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
      ::close(fd);
    });
  }
}

int closedPort() {
  int port = 0;
  const int fd = bindLoopback(&port);
  if (fd < 0) throw std::runtime_error("closedPort: cannot bind 127.0.0.1");
  ::close(fd);
  return port;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // send may take only part: if 4 of 10 bytes go out, the next round sends the remaining 6.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace corvane::testing
