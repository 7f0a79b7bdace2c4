/*
 * Drives one TCP connection by hand and reads process memory figures from /proc. The socket is
 * non-blocking once connected, so send and read try the call or poll with a limit instead of
 * hanging. Bytes received beyond one answer are kept in pending_ and start the next read, which is
 * how pipelined answers are told apart.
 */
#include "support/raw_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace corvane::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because a negative timeout would make poll wait without limit.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

long statusField(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // Matches only at the start of a line. For "VmRSS:  1234 kB", atol skips the blanks and stops
    // before the unit, giving 1234; a missing file or field gives -1.
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

}  // namespace

RawClient::RawClient(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  int yes = 1;
  // Sends small pieces at once instead of letting the kernel gather them, so trickled bytes leave
  // as separate writes.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
}

RawClient::~RawClient() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t RawClient::send(const std::string& data, std::chrono::milliseconds patience) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < data.size()) {
    const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      // The patience starts afresh at each wait, so it limits one pause of the peer and not the
      // whole call.
      if (::poll(&p, 1, static_cast<int>(patience.count())) <= 0 || (p.revents & (POLLERR | POLLHUP))) break;
      continue;
    }
    break;
  }
  return done;
}

RawAnswer RawClient::read(std::chrono::milliseconds timeout) {
  RawAnswer a;
  const auto deadline = Clock::now() + timeout;
  std::string buf = std::move(pending_);
  pending_.clear();
  std::size_t headEnd = std::string::npos;
  std::size_t need = std::string::npos;
  for (;;) {
    if (headEnd == std::string::npos && (headEnd = buf.find("\r\n\r\n")) != std::string::npos) {
      a.head = buf.substr(0, headEnd + 4);
      std::string lower = a.head;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      const auto cl = lower.find("\r\ncontent-length:");
      // 17 is the length of the searched text, line break included. With headEnd at 36 and a
      // length of 5, need is 36 + 4 + 5 = 45; without the header the body counts as empty.
      need = headEnd + 4 + (cl == std::string::npos ? 0 : std::strtoul(lower.c_str() + cl + 17, nullptr, 10));
    }
    if (headEnd != std::string::npos && buf.size() >= need) {
      // The status follows "HTTP/1.1 ", which is 9 characters long.
      a.status = std::atoi(a.head.c_str() + 9);
      a.body = buf.substr(headEnd + 4, need - headEnd - 4);
      pending_ = buf.substr(need);
      return a;
    }
    pollfd p{fd_, POLLIN, 0};
    // A time-out, error or close before the answer is complete returns status 0, and the partial
    // bytes are dropped.
    if (fd_ < 0 || ::poll(&p, 1, msLeft(deadline)) <= 0) return {};
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return {};
    buf.append(chunk, static_cast<std::size_t>(n));
  }
}

bool RawClient::closedByPeer(std::chrono::milliseconds timeout) {
  // The deadline is fixed once, so a peer that keeps sending cannot prolong the wait.
  const auto deadline = Clock::now() + timeout;
  while (fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, msLeft(deadline)) <= 0) return false;
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n == 0) return true;
    // A reset counts as closed, as does a client that never connected, which skips the loop.
    if (n < 0 && errno != EINTR && errno != EAGAIN) return true;
  }
  return true;
}

long peakRssKiB(int pid) { return statusField(pid, "VmHWM"); }
long rssKiB(int pid) { return statusField(pid, "VmRSS"); }

}  // namespace corvane::testing
