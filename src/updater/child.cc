/*
 * Starts child processes and turns the way they end into an ExitResult. Tools bound to a Context
 * go through platform::runProcess, whose outcome is copied into a ToolRun. Longer-lived programs
 * go through a local fork and exec, which hands back a pid only after the exec has succeeded. That
 * pid must later be passed to waitExit or reaped in some other way, or it stays a zombie.
 */
#include "updater/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/process.h"
#include "platform/unique_fd.h"

namespace corvane::updater {
namespace {

std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

ExitResult fromWaitStatus(int ws) {
  ExitResult r;
  if (WIFEXITED(ws)) {
    r.exited = true;
    r.status = WEXITSTATUS(ws);
  } else if (WIFSIGNALED(ws)) {
    r.signal = WTERMSIG(ws);
  }
  return r;
}

// argv/envp are built before fork: only async-signal-safe calls happen in the
// child between fork and exec.
struct Argv {
  std::vector<std::string> store;
  std::vector<char*> ptrs;
  Argv(const std::string& path, const std::vector<std::string>& args) {
    store.reserve(args.size() + 1);
    store.push_back(path);
    store.insert(store.end(), args.begin(), args.end());
    // Pointers are taken only once the vector is complete, since a reallocation would move short
    // strings and leave them dangling.
    for (auto& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
};

void closeFrom(int lowest) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, lowest, ~0U, 0) == 0) return;
#endif
  for (int fd = lowest; fd < 1024; ++fd) close(fd);
}

void resetSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  // Ignored signals and the blocked mask survive exec, so both are reset here. The calls for
  // SIGKILL and SIGSTOP fail, which is harmless.
  for (int s = 1; s < NSIG; ++s) sigaction(s, &sa, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

Error startError(const std::string& path, int err) {
  return Error::plain("无法启动 " + path + ": " + std::strerror(err));
}

// Reports exec failure of the child through a close-on-exec pipe.
Result<pid_t> spawn(const std::string& path, const std::vector<std::string>& args, int stdinFd,
                    int stdoutFd, int stderrFd, bool newSession, bool newGroup) {
  Argv argv(path, args);
  int status[2];
  if (pipe2(status, O_CLOEXEC) != 0) return fail(startError(path, errno));
  pid_t pid = fork();
  if (pid < 0) {
    // Saved first because close may overwrite errno.
    int e = errno;
    close(status[0]);
    close(status[1]);
    return fail(startError(path, e));
  }
  if (pid == 0) {
    resetSignals();
    // setsid also creates a new process group, so setpgid is needed only without it.
    if (newSession) {
      setsid();
    } else if (newGroup) {
      setpgid(0, 0);
    }
    if (dup2(stdinFd, 0) < 0 || dup2(stdoutFd, 1) < 0 || dup2(stderrFd, 2) < 0) {
      int e = errno;
      (void)!write(status[1], &e, sizeof e);
      _exit(127);
    }
    int keep = status[1];
    // Moving the pipe to 3 lets one sweep from 4 close the rest. With a pipe of 3 and 4, dup3
    // replaces the child's read end and the sweep closes 4.
    if (keep != 3) {
      if (dup3(keep, 3, O_CLOEXEC) < 0) _exit(127);
      keep = 3;
    }
    closeFrom(4);
    execv(argv.ptrs[0], argv.ptrs.data());
    int e = errno;
    (void)!write(keep, &e, sizeof e);
    _exit(127);
  }
  // While the parent held this end open, the read below would never see end of file after a
  // successful exec.
  close(status[1]);
  int childErr = 0;
  ssize_t n;
  do {
    n = read(status[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  close(status[0]);
  // A successful exec closes the pipe, so read returns 0. A full int is the child's errno, and
  // that child is reaped here because the caller gets no pid.
  if (n == static_cast<ssize_t>(sizeof childErr)) {
    waitExit(pid);
    return fail(startError(path, childErr));
  }
  return pid;
}

using Fd = platform::UniqueFd;

}  // namespace

std::string ExitResult::text() const {
  if (exited) return "exit status " + std::to_string(status);
  const char* name = strsignal(signal);
  // With glibc's English text, signal 9 gives "signal: killed".
  return "signal: " + lowerFirst(name != nullptr ? name : std::to_string(signal));
}

ExitResult waitExit(pid_t pid) {
  int ws = 0;
  while (waitpid(pid, &ws, 0) < 0) {
    // A failed wait, such as for a pid already reaped, yields a result whose success() is false.
    if (errno != EINTR) return ExitResult{};
  }
  return fromWaitStatus(ws);
}

Result<ToolRun> runTool(const Context& ctx, const std::string& path,
                        const std::vector<std::string>& args, ToolOutput output) {
  auto run = platform::runProcess(ctx, path, args, {.mergeStderr = output == ToolOutput::kMerged});
  if (!run) return fail(startError(path, run.error().osErrno()));
  ToolRun out;
  out.exit = ExitResult{run->exited, run->exited ? run->exitStatus : 0, run->termSignal};
  out.stopped = run->stopped;
  out.output = std::move(run->output);
  return out;
}

Result<pid_t> startProcess(const std::string& path, const std::vector<std::string>& args,
                           const StartOptions& options) {
  if (options.inheritStdio) return spawn(path, args, 0, 1, 2, options.newSession, false);
  Fd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull.get() < 0) return fail(startError(path, errno));
  return spawn(path, args, devNull.get(), devNull.get(), devNull.get(), options.newSession,
               false);
}

}  // namespace corvane::updater
