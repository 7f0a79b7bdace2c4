// Child processes for the updater: tools bound to a Context, programs that
// outlive the caller, and waiting for a started program in the background.
//
// No shell is involved: arguments are passed as they are. A child gets no
// descriptor of ours besides its standard three and default signal handling.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace corvane::updater {

// How a child ended.
struct ExitResult {
  bool exited = false;  // through exit(); else killed by `signal`
  int status = 0;
  int signal = 0;

  bool success() const { return exited && status == 0; }
  // "exit status N" or "signal: <name>".
  std::string text() const;
};

struct ToolRun {
  ExitResult exit;
  bool stopped = false;  // killed because the context ended
  std::string output;
};

enum class ToolOutput {
  kMerged,      // standard output and standard error together
  kStdoutOnly,  // standard output; standard error discarded
};

// Runs `path` with `args` in its own process group and waits for it. When
// `ctx` ends first the whole group is killed (SIGKILL) and `stopped` is set.
// An Error only when the child could not be started.
Result<ToolRun> runTool(const Context& ctx, const std::string& path,
                        const std::vector<std::string>& args,
                        ToolOutput output = ToolOutput::kMerged);

struct StartOptions {
  bool newSession = true;      // its own session: not ended with our group or terminal
  bool inheritStdio = true;    // false: standard input, output and error go to /dev/null
};

// Starts `path` with `args` and returns at once with its process identifier.
// The caller owns reaping it (waitExit or a background waiter).
Result<pid_t> startProcess(const std::string& path, const std::vector<std::string>& args,
                           const StartOptions& options = {});

// Waits for `pid` to end and reaps it.
ExitResult waitExit(pid_t pid);

}  // namespace corvane::updater
