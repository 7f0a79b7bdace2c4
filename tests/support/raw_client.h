// A raw HTTP/1.1 client over one TCP connection to 127.0.0.1, for tests that
// must send what a well-behaved client never would: endless heads, chunked
// floods, trickled bytes, pipelined requests. Every wait is bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace corvane::testing {

struct RawAnswer {
  int status = 0;  // 0: none arrived (closed or timed out)
  std::string head;
  std::string body;
};

class RawClient {
 public:
  // Connects to 127.0.0.1:port; connected() tells whether it worked.
  explicit RawClient(int port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Sends all of `data` unless the peer stops reading for `patience` or
  // closes; returns how many bytes were accepted.
  std::size_t send(const std::string& data, std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

  // Reads one answer (head and, per Content-Length, body) within `timeout`.
  RawAnswer read(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // True when the peer has closed (end of stream or reset) within `timeout`,
  // after discarding anything it still sent.
  bool closedByPeer(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

 private:
  int fd_ = -1;
  std::string pending_;  // bytes read past the last answer
};

// Peak resident memory (VmHWM) and current (VmRSS) of a process, in KiB.
long peakRssKiB(int pid);
long rssKiB(int pid);

}  // namespace corvane::testing
