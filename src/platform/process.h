// Child processes with arguments, a Context, a deadline, exit status and
// output: the one runner for every tool the program starts and waits for.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace corvane::platform {

struct ProcessOptions {
  // The child is killed (SIGKILL) when it passes; none: only the Context
  // bounds the run.
  std::optional<std::chrono::milliseconds> timeout;
  bool mergeStderr = false;                 // true: `output` holds stdout and stderr interleaved
  std::string stdinData;                    // written to the child's standard input, then closed
  // When set (and standard error is not merged), called with each line the
  // child writes on standard error, without its line feed. A time returned
  // replaces what is left of `timeout`, counted from that moment: a child
  // may thus say that it waits for a person rather than hangs.
  std::function<std::optional<std::chrono::milliseconds>(std::string_view line)> onStderrLine;
};

struct ProcessResult {
  int exitStatus = -1;   // valid when exited
  bool exited = false;   // ended through exit()
  int termSignal = 0;    // signal that ended it, when not exited
  bool timedOut = false; // killed because `timeout` passed
  bool stopped = false;  // killed because the Context ended
  std::string output;    // standard output (plus standard error when merged)
};

// Runs `path` with `args` (argv[1..]) and waits for it; when `ctx` ends or
// the time-out passes first, the child's whole process group is killed. An Error only when the
// child could not be started; every way the child ends is in ProcessResult.
// No shell is involved: arguments are passed as they are.
//
// The child inherits the environment, gets default signal handling, no
// descriptor of ours besides its three standard ones (standard error goes to
// /dev/null unless merged) and its own process group: on time-out the whole
// group is killed. The runner returns once the child has ended and been
// reaped, without waiting for background processes that keep its output open.
// Thread-safe; never leaves a zombie. Writing to a child that stopped reading
// does not raise SIGPIPE in this process.
Result<ProcessResult> runProcess(const Context& ctx, const std::string& path,
                                 const std::vector<std::string>& args, const ProcessOptions& options = {});

}  // namespace corvane::platform
