/*
 * Keeps cancellation and deadlines in a chain of shared states, each child pointing at its parent.
 * Cancelling marks a single state; descendants learn of it because err() walks from their own
 * state to the root on each call. Nothing is notified, so waiting code has to poll.
 */
#include "core/context.h"

#include <atomic>

namespace corvane {

struct Context::State {
  // Keeps ancestors alive while a descendant exists; no state points back at its children, so no
  // ownership cycle forms.
  std::shared_ptr<State> parent;
  std::atomic<bool> canceled{false};
  bool cancellable = false;
  std::optional<Clock::time_point> deadline;
};

Error canceledError() {
  return Error::sentinel(std::string(kErrCanceled), "context canceled");
}

Error deadlineExceededError() {
  return Error::sentinel(std::string(kErrDeadlineExceeded), "context deadline exceeded");
}

Context Context::background() { return Context(std::make_shared<State>()); }

Context Context::withCancel() const {
  auto s = std::make_shared<State>();
  s->parent = state_;
  s->cancellable = true;
  return Context(std::move(s));
}

Context Context::withDeadline(Clock::time_point deadline) const {
  Context c = withCancel();
  // Set before the handle is returned, since this field, unlike the flag, is not atomic.
  c.state_->deadline = deadline;
  return c;
}

Context Context::withTimeout(Clock::duration timeout) const {
  return withDeadline(Clock::now() + timeout);
}

void Context::cancel() const {
  if (state_->cancellable) state_->canceled.store(true);
}

std::optional<Error> Context::err() const {
  // Cancellation anywhere up the chain wins over any elapsed deadline.
  bool expired = false;
  const auto now = Clock::now();
  for (const State* s = state_.get(); s != nullptr; s = s->parent.get()) {
    if (s->canceled.load()) return canceledError();
    // Only noted, not returned, because an ancestor further up may still turn out to be cancelled.
    if (s->deadline && now >= *s->deadline) expired = true;
  }
  if (expired) return deadlineExceededError();
  return std::nullopt;
}

std::optional<Context::Clock::time_point> Context::deadline() const {
  std::optional<Clock::time_point> best;
  for (const State* s = state_.get(); s != nullptr; s = s->parent.get()) {
    if (s->deadline && (!best || *s->deadline < *best)) best = s->deadline;
  }
  return best;
}

}  // namespace corvane
