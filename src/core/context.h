// Cancellation and deadlines for calls that may block.
//
// A Context is a cheap, copyable handle. A child made with withCancel /
// withDeadline / withTimeout is done when its parent is done, when it is
// cancelled itself, or when its own deadline passes. Thread-safe: any thread
// may cancel while others poll `done()`/`err()`.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/error.h"

namespace corvane {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // The root context: never cancelled, no deadline.
  static Context background();

  // A child that ends when cancel() is called on it (or its parent ends).
  Context withCancel() const;
  // A child that additionally ends at `deadline` (the earlier deadline wins).
  Context withDeadline(Clock::time_point deadline) const;
  Context withTimeout(Clock::duration timeout) const;

  // Ends this context and every child made from it. No-op on background().
  void cancel() const;

  bool done() const { return err().has_value(); }
  // Cancellation is reported before an elapsed deadline.
  std::optional<Error> err() const;
  std::optional<Clock::time_point> deadline() const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

Error canceledError();
Error deadlineExceededError();

}  // namespace corvane
