#include "platform/bounded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace corvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Why a request was cut short; the numbers are the answer's status.
enum Verdict : int { kNone = 0, kTimeout = 408, kBodyTooLarge = 413, kHeadTooLarge = 431 };

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

// Waits for `events` on `fd` until `deadline`; false on timeout or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, msUntil(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// One connection: a non-blocking socket (optionally under TLS) with its own
// read buffer, which outlives each request so that pipelined requests are
// kept, and the accounting that enforces the limits.
class GuardedStream final : public httplib::Stream {
 public:
  GuardedStream(int sock, SSL* ssl, const ServerLimits& limits) : sock_(sock), ssl_(ssl), limits_(limits) {}

  // Starts accounting for the next request; its first byte is ready.
  void beginRequest() {
    const auto now = Clock::now();
    headDeadline_ = now + limits_.headTime;
    requestDeadline_ = now + limits_.requestTime;
    writeDeadline_.reset();
    inHead_ = true;
    headBytes_ = 0;
    headLines_ = 0;
    lineLength_ = 0;
    lastByte_ = 0;
    bodyBytes_ = 0;
    wrote_ = 0;
    verdict_ = kNone;
    closeAfter_ = false;
    noBody_ = false;
  }

  // The request has no body: reads end here (the library would otherwise
  // read a request without Content-Length or chunking until the connection
  // closes, where HTTP says its body is empty).
  void markNoBody() { noBody_ = true; }

  int verdict() const { return verdict_; }
  std::size_t wrote() const { return wrote_; }
  bool closeAfter() const { return closeAfter_; }
  void markCloseAfter() { closeAfter_ = true; }
  bool buffered() const { return pos_ < end_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0); }

  // Waits for the first byte of another request while the connection has
  // been idle for less than idle() and stopping() is false; false when the
  // connection should close. Both are asked again every 100 ms, so a
  // connection idles less as the server gets busier.
  template <class IdleFn, class StopFn>
  bool awaitRequest(IdleFn idle, StopFn stopping) {
    if (buffered()) return !stopping();
    const auto start = Clock::now();
    while (!stopping()) {
      const auto deadline = start + idle();
      if (Clock::now() >= deadline) return false;
      if (waitFor(sock_, POLLIN, std::min(deadline, Clock::now() + std::chrono::milliseconds(100)))) return !stopping();
    }
    return false;
  }

  bool is_readable() const override { return buffered() || waitFor(sock_, POLLIN, currentDeadline()); }
  bool is_writable() const override { return waitFor(sock_, POLLOUT, Clock::now() + limits_.writeTime); }

  ssize_t read(char* ptr, size_t size) override {
    if (verdict_ != kNone) return -1;
    if (noBody_ && !inHead_) return 0;
    if (pos_ == end_) {
      const ssize_t n = fill();
      if (n <= 0) return n;
    }
    std::size_t n = std::min(size, end_ - pos_);
    if (inHead_) n = 1;  // the head is accounted byte by byte (the library reads it so anyway)
    if (inHead_) {
      const char c = buf_[pos_];
      if (++headBytes_ > limits_.maxHeadBytes) return refuse(kHeadTooLarge);
      ++lineLength_;
      if (c == '\n') {
        if (++headLines_ > limits_.maxHeadLines) return refuse(kHeadTooLarge);
        // A line holding only CRLF ends the head (not when it is the first line).
        if (lineLength_ == 2 && lastByte_ == '\r' && headLines_ > 1) inHead_ = false;
        lineLength_ = 0;
      }
      lastByte_ = c;
    } else {
      bodyBytes_ += n;
      if (bodyBytes_ > limits_.maxBodyBytes + kChunkFramingAllowance) return refuse(kBodyTooLarge);
    }
    std::memcpy(ptr, buf_ + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!writeDeadline_) writeDeadline_ = Clock::now() + limits_.writeTime;
    std::size_t done = 0;
    while (done < size) {
      ssize_t n;
      if (ssl_ != nullptr) {
        ERR_clear_error();
        const int r = SSL_write(ssl_, ptr + done, static_cast<int>(std::min<std::size_t>(size - done, 1 << 20)));
        if (r > 0) {
          n = r;
        } else {
          const int e = SSL_get_error(ssl_, r);
          if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
            if (!waitFor(sock_, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, *writeDeadline_)) return -1;
            continue;
          }
          return -1;
        }
      } else {
        n = ::send(sock_, ptr + done, size - done, MSG_NOSIGNAL);
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(sock_, POLLOUT, *writeDeadline_)) return -1;
            continue;
          }
          return -1;
        }
      }
      done += static_cast<std::size_t>(n);
    }
    wrote_ += size;
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }

  socket_t socket() const override { return sock_; }

 private:
  template <class NameFn>
  void address(NameFn name, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (name(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
      inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
      port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
      inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      port = ntohs(a->sin6_port);
    }
    ip = text;
  }

  Clock::time_point currentDeadline() const { return inHead_ ? headDeadline_ : requestDeadline_; }

  ssize_t refuse(Verdict v) {
    verdict_ = v;
    return -1;
  }

  // Reads what is available into the buffer, waiting until the current
  // deadline. Returns bytes read, 0 at end of stream, -1 on error or timeout.
  ssize_t fill() {
    pos_ = end_ = 0;
    for (;;) {
      if (Clock::now() >= currentDeadline()) return refuse(kTimeout);
      if (ssl_ != nullptr) {
        ERR_clear_error();
        const int r = SSL_read(ssl_, buf_, sizeof buf_);
        if (r > 0) {
          end_ = static_cast<std::size_t>(r);
          return r;
        }
        const int e = SSL_get_error(ssl_, r);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
        if (!waitFor(sock_, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, currentDeadline())) return refuse(kTimeout);
        continue;
      }
      const ssize_t r = ::recv(sock_, buf_, sizeof buf_, 0);
      if (r >= 0) {
        end_ = static_cast<std::size_t>(r);
        return r;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (!waitFor(sock_, POLLIN, currentDeadline())) return refuse(kTimeout);
    }
  }

  int sock_;
  SSL* ssl_;
  const ServerLimits& limits_;
  char buf_[16 * 1024];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;

  Clock::time_point headDeadline_{};
  Clock::time_point requestDeadline_{};
  std::optional<Clock::time_point> writeDeadline_;
  bool inHead_ = true;
  std::size_t headBytes_ = 0;
  std::size_t headLines_ = 0;
  std::size_t lineLength_ = 0;
  char lastByte_ = 0;
  std::size_t bodyBytes_ = 0;
  std::size_t wrote_ = 0;
  int verdict_ = kNone;
  bool closeAfter_ = false;
  bool noBody_ = false;
};

// The connection being served on this thread (set for the duration of
// process_request), so that handlers and the error handler can reach it.
thread_local GuardedStream* tStream = nullptr;

const char* reasonPhrase(int status) {
  switch (status) {
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

}  // namespace

BoundedServer::BoundedServer(ServerLimits limits) : limits_(limits) {
  const int threads = std::max(1, limits_.threads);
  new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  Server::set_payload_max_length(limits_.maxBodyBytes);
  Server::set_keep_alive_max_count(std::max<std::size_t>(1, limits_.maxRequestsPerConnection));
  set_error_handler(nullptr);
  set_pre_routing_handler(nullptr);
}

BoundedServer::~BoundedServer() {
  if (tls_ != nullptr) SSL_CTX_free(tls_);
}

Status BoundedServer::useTls(const std::string& certFile, const std::string& keyFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) return fail(Error::plain("无法初始化 TLS"));
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return fail(Error::plain("无法加载 TLS 证书或私钥"));
  }
  if (tls_ != nullptr) SSL_CTX_free(tls_);
  tls_ = ctx;
  return ok();
}

BoundedServer& BoundedServer::set_error_handler(HandlerWithResponse handler) {
  userErrorHandler_ = std::move(handler);
  Server::set_error_handler(HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
    // The library answers 400 when a read failed; say why. A 413 it decided
    // itself (sized body over the limit) stays one even if skipping that body
    // then ran out of time.
    const int verdict = tStream != nullptr ? tStream->verdict() : kNone;
    if (verdict != kNone && (res.status == 400 || verdict != kTimeout)) res.status = verdict;
    if (verdict != kNone) res.set_header("Connection", "close");
    if (userErrorHandler_) return userErrorHandler_(req, res);
    return HandlerResponse::Unhandled;
  }));
  return *this;
}

BoundedServer& BoundedServer::set_pre_routing_handler(HandlerWithResponse handler) {
  userPreRoutingHandler_ = std::move(handler);
  Server::set_pre_routing_handler(HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
    const std::string length = req.get_header_value("Content-Length");
    const bool digits = !length.empty() && length.size() <= 19 && length.find_first_not_of("0123456789") == std::string::npos;
    if (digits && std::stoull(length) > limits_.maxBodyBytes) {
      res.status = 413;
      closeAfterAnswer(res);
      // The error handler gives the answer its body, as for the library's own 413.
      return HandlerResponse::Handled;
    }
    const bool chunked = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
    if (length.empty() && !chunked && tStream != nullptr) tStream->markNoBody();
    if (userPreRoutingHandler_) return userPreRoutingHandler_(req, res);
    return HandlerResponse::Unhandled;
  }));
  return *this;
}

bool BoundedServer::bind_to_port(const std::string& host, int port, int socket_flags) {
  if (!Server::bind_to_port(host, port, socket_flags)) return false;
  ::listen(svr_sock_, kListenBacklog);  // listening again only changes the backlog
  return true;
}

int BoundedServer::bind_to_any_port(const std::string& host, int socket_flags) {
  const int port = Server::bind_to_any_port(host, socket_flags);
  if (port > 0) ::listen(svr_sock_, kListenBacklog);
  return port;
}

void BoundedServer::closeAfterAnswer(httplib::Response& res) {
  if (!res.has_header("Connection")) res.set_header("Connection", "close");
  if (tStream != nullptr) tStream->markCloseAfter();
}

bool BoundedServer::process_and_close_socket(socket_t sock) {
  busy_.fetch_add(1);
  const int flags = ::fcntl(sock, F_GETFL, 0);
  ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);

  SSL* ssl = nullptr;
  bool ok = true;
  if (tls_ != nullptr) {
    ssl = SSL_new(tls_);
    ok = ssl != nullptr && SSL_set_fd(ssl, sock) == 1;
    const auto deadline = Clock::now() + limits_.headTime;
    while (ok) {
      ERR_clear_error();
      const int r = SSL_accept(ssl);
      if (r == 1) break;
      const int e = SSL_get_error(ssl, r);
      ok = (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) &&
           waitFor(sock, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
    }
  }

  GuardedStream stream(sock, ssl, limits_);
  bool linger = false;
  const auto stop = [this] { return stopping(); };
  for (std::size_t served = 0; ok && served < limits_.maxRequestsPerConnection; ++served) {
    const auto idle = [this] { return busy_.load() * 4 > limits_.threads * 3 ? limits_.idleTimeBusy : limits_.idleTime; };
    if (!stream.awaitRequest(idle, stop)) break;
    stream.beginRequest();
    const bool last = served + 1 == limits_.maxRequestsPerConnection;
    bool closed = false;
    tStream = &stream;
    const bool answered = process_request(stream, last, closed, nullptr);
    tStream = nullptr;
    if (stream.verdict() != kNone) {
      // Cut short before the library wrote anything (the request line
      // itself was too long or too slow): answer here.
      if (stream.wrote() == 0) {
        httplib::Request req;
        httplib::Response res;
        res.status = stream.verdict();
        if (userErrorHandler_) userErrorHandler_(req, res);
        std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + reasonPhrase(res.status) + "\r\n";
        for (const auto& [k, v] : res.headers) {
          if (k != "Connection" && k != "Content-Length") head += k + ": " + v + "\r\n";
        }
        head += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n";
        stream.write(head.data(), head.size());
        stream.write(res.body.data(), res.body.size());
      }
      linger = true;
      break;
    }
    if (!answered || closed || last || stream.closeAfter()) {
      linger = stream.closeAfter() || stream.buffered();
      break;
    }
  }

  if (ssl != nullptr) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  if (linger) {
    // Closing with unread input would reset the connection and could destroy
    // the answer before the client reads it: stop sending, then drain for a
    // short while.
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    char sink[16 * 1024];
    std::size_t drained = 0;
    while (drained < (4u << 20) && waitFor(sock, POLLIN, until)) {
      const ssize_t n = ::recv(sock, sink, sizeof sink, 0);
      if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) break;
      if (n > 0) drained += static_cast<std::size_t>(n);
    }
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  busy_.fetch_sub(1);
  return true;
}

}  // namespace corvane::platform
