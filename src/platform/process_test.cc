#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace corvane::platform {
namespace {

using std::chrono::milliseconds;

Result<ProcessResult> sh(const std::string& script, ProcessOptions options = {}) {
  return runProcess(Context::background(), "/bin/sh", {"-c", script}, options);
}

TEST(ProcessTest, ReportsHowTheChildEnded) {
  const struct {
    std::string script;
    bool exited;
    int exitStatus;
    int signal;
  } cases[] = {
      {"exit 0", true, 0, 0},
      {"exit 3", true, 3, 0},
      {"exit 44", true, 44, 0},
      {"kill -TERM $$", false, -1, SIGTERM},
      {"kill -KILL $$", false, -1, SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const auto r = sh(c.script);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->exited, c.exited);
    if (c.exited) {
      EXPECT_EQ(r->exitStatus, c.exitStatus);
    }
    EXPECT_EQ(r->termSignal, c.signal);
    EXPECT_FALSE(r->timedOut);
  }
}

TEST(ProcessTest, CapturesOutputAndFeedsInput) {
  const auto out = sh("echo out; echo err >&2");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->output, "out\n");

  const auto merged = sh("echo out; echo err >&2", {.mergeStderr = true});
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->output, "out\nerr\n");

  // Large input and output at once: neither side may block the other.
  const std::string big(4 << 20, 'q');
  const auto echoed = runProcess(Context::background(), "/bin/cat", {}, {.timeout = milliseconds(20000), .stdinData = big});
  ASSERT_TRUE(echoed.has_value());
  EXPECT_TRUE(echoed->exited);
  EXPECT_EQ(echoed->output.size(), big.size());
  EXPECT_EQ(echoed->output, big);

  // A child that never reads its input must not take this process down.
  const auto ignoring = runProcess(Context::background(), "/bin/true", {}, {.stdinData = big});
  ASSERT_TRUE(ignoring.has_value());
  EXPECT_EQ(ignoring->exitStatus, 0);
}

TEST(ProcessTest, PassesArgumentsWithoutAShell) {
  const auto r = runProcess(Context::background(), "/usr/bin/printf", {"[%s]", "a b", "$HOME", "; rm -rf /", "*", ""});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->output, "[a b][$HOME][; rm -rf /][*][]");
}

TEST(ProcessTest, KillsAChildThatOutlivesTheDeadline) {
  const auto r = runProcess(Context::background(), "/bin/sleep", {"30"}, {.timeout = milliseconds(200)});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->timedOut);
  EXPECT_FALSE(r->exited);
  EXPECT_EQ(r->termSignal, SIGKILL);
  // Reaped: no child is left behind.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // Whatever it started goes too: the grandchild holds the pipe open.
  const auto group = sh("sleep 30 & sleep 30", {.timeout = milliseconds(200)});
  ASSERT_TRUE(group.has_value());
  EXPECT_TRUE(group->timedOut);
}

TEST(ProcessTest, KillsTheChildWhenTheContextEnds) {
  // A context deadline, then a cancellation from another thread: both end
  // the child and its group, and neither is reported as the time-out.
  const Context timed = Context::background().withTimeout(milliseconds(200));
  const auto r = runProcess(timed, "/bin/sh", {"-c", "sleep 30 & sleep 30"});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->stopped);
  EXPECT_FALSE(r->timedOut);
  EXPECT_EQ(r->termSignal, SIGKILL);

  const Context cancellable = Context::background().withCancel();
  std::thread canceller([&] {
    std::this_thread::sleep_for(milliseconds(100));
    cancellable.cancel();
  });
  const auto c = runProcess(cancellable, "/bin/sleep", {"30"}, {.timeout = milliseconds(30000)});
  canceller.join();
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->stopped);
  EXPECT_FALSE(c->exited);
}

TEST(ProcessTest, DoesNotWaitForABackgroundGrandchild) {
  // The child exits at once; its background job keeps stdout open. The
  // runner returns with the child's status instead of waiting for the pipe.
  const auto r = sh("sleep 5 & echo started", {.timeout = milliseconds(30000)});
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->timedOut);
  EXPECT_TRUE(r->exited);
  EXPECT_EQ(r->output, "started\n");
}

TEST(ProcessTest, LeaksNoDescriptors) {
  // A descriptor opened without O_CLOEXEC, as another thread might.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  const auto r = runProcess(Context::background(), "/bin/ls", {"/proc/self/fd"});
  ::close(leaky);
  ASSERT_TRUE(r.has_value());
  // 0, 1, 2 and the directory ls itself is reading.
  EXPECT_EQ(r->output, "0\n1\n2\n3\n");
}

TEST(ProcessTest, StartFailureIsAnError) {
  const auto r = runProcess(Context::background(), "/nonexistent/tool", {"x"});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().text().find("/nonexistent/tool"), std::string::npos);
}

}  // namespace
}  // namespace corvane::platform
