#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

extern char** environ;

namespace corvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

using Fd = UniqueFd;

bool makePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return true;
}

std::string errnoText(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);
}

// Writes to a pipe whose reader may already be gone without letting SIGPIPE
// end this process: the signal is blocked for this thread during the write
// and a SIGPIPE raised by it is consumed before unblocking.
ssize_t writeNoSigpipe(int fd, const char* data, size_t len) {
  sigset_t pipeSet, oldSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  ssize_t n = ::write(fd, data, len);
  const int savedErrno = errno;
  if (n < 0 && savedErrno == EPIPE && !wasPending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  errno = savedErrno;
  return n;
}

int remainingMs(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return 1000 * 60 * 60;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1000 * 60 * 60));
}

void fillStatus(int status, ProcessResult& r) {
  if (WIFEXITED(status)) {
    r.exited = true;
    r.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.termSignal = WTERMSIG(status);
  }
}

class SpawnAttrs {
 public:
  SpawnAttrs() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnAttrs() {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnAttrs(const SpawnAttrs&) = delete;
  SpawnAttrs& operator=(const SpawnAttrs&) = delete;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
};

}  // namespace

Result<ProcessResult> runProcess(const Context& ctx, const std::string& path,
                                 const std::vector<std::string>& args, const ProcessOptions& options) {
  Clock::time_point deadline =
      options.timeout ? Clock::now() + *options.timeout : Clock::time_point::max();
  const bool watchStderr = options.onStderrLine && !options.mergeStderr;

  Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!makePipe(inRead, inWrite) || !makePipe(outRead, outWrite) ||
      (watchStderr && !makePipe(errRead, errWrite))) {
    return fail(Error::plain("pipe: " + errnoText(errno)).withTransport(0, errno));
  }
  Fd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));

  SpawnAttrs sp;
  // The child gets default signal handling and an empty mask whatever this
  // process has set, and its own process group so that a kill on time-out
  // also reaches anything it started.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&sp.attr, &none);
  posix_spawnattr_setsigdefault(&sp.attr, &all);
  posix_spawnattr_setpgroup(&sp.attr, 0);
  posix_spawnattr_setflags(&sp.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                         POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_adddup2(&sp.actions, inRead.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&sp.actions, outWrite.get(), STDOUT_FILENO);
  if (options.mergeStderr) {
    posix_spawn_file_actions_adddup2(&sp.actions, outWrite.get(), STDERR_FILENO);
  } else if (watchStderr) {
    posix_spawn_file_actions_adddup2(&sp.actions, errWrite.get(), STDERR_FILENO);
  } else if (devNull.get() >= 0) {
    posix_spawn_file_actions_adddup2(&sp.actions, devNull.get(), STDERR_FILENO);
  }
  // Nothing else of ours reaches the child, even descriptors another thread
  // opened without O_CLOEXEC.
  posix_spawn_file_actions_addclosefrom_np(&sp.actions, 3);

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &sp.actions, &sp.attr, argv.data(), environ);
  if (rc != 0) {
    return fail(Error::plain("fork/exec " + path + ": " + errnoText(rc)).withTransport(0, rc));
  }
  inRead.reset();
  outWrite.reset();
  errWrite.reset();
  devNull.reset();

  ProcessResult result;
  ::fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
  if (errRead.get() >= 0) ::fcntl(errRead.get(), F_SETFL, O_NONBLOCK);
  std::string errLine;  // standard error up to its next line feed
  size_t written = 0;
  if (options.stdinData.empty()) inWrite.reset();

  bool reaped = false;
  int status = 0;
  char buf[16384];
  for (;;) {
    // Reap as soon as the child ends; its output is drained below. A
    // grandchild that keeps the pipe open must not keep us waiting.
    if (!reaped) {
      const pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) reaped = true;
    }
    const bool late = Clock::now() >= deadline;
    if (!reaped && (late || ctx.done())) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      reaped = true;
      (late ? result.timedOut : result.stopped) = true;
    }

    pollfd fds[3];
    nfds_t nfds = 0;
    if (outRead.get() >= 0) fds[nfds++] = {outRead.get(), POLLIN, 0};
    if (errRead.get() >= 0 && !reaped) fds[nfds++] = {errRead.get(), POLLIN, 0};
    const bool writing = inWrite.get() >= 0 && !reaped;
    if (writing) fds[nfds++] = {inWrite.get(), POLLOUT, 0};
    if (nfds == 0) {
      if (reaped) break;
      ::poll(nullptr, 0, std::min(remainingMs(deadline), 20));
      continue;
    }
    // Once the child is gone, only what is already in the pipe is read.
    const int wait = reaped ? 0 : std::min(remainingMs(deadline), 20);
    const int n = ::poll(fds, nfds, wait);
    if (n < 0 && errno != EINTR) break;
    bool progressed = false;
    for (nfds_t i = 0; i < nfds && n > 0; ++i) {
      if (fds[i].fd == outRead.get() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t got = ::read(outRead.get(), buf, sizeof buf);
        if (got > 0) {
          result.output.append(buf, static_cast<size_t>(got));
          progressed = true;
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          outRead.reset();
        }
      } else if (fds[i].fd == errRead.get() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t got = ::read(errRead.get(), buf, sizeof buf);
        if (got > 0) {
          errLine.append(buf, static_cast<size_t>(got));
          for (auto end = errLine.find('\n'); end != std::string::npos; end = errLine.find('\n')) {
            if (auto limit = options.onStderrLine(std::string_view(errLine).substr(0, end))) {
              deadline = Clock::now() + *limit;
            }
            errLine.erase(0, end + 1);
          }
          // A line without end is not a message; keep it from growing.
          if (errLine.size() > 4096) errLine.clear();
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          errRead.reset();
        }
      } else if (fds[i].fd == inWrite.get() && (fds[i].revents & (POLLOUT | POLLHUP | POLLERR))) {
        const ssize_t put = writeNoSigpipe(inWrite.get(), options.stdinData.data() + written,
                                           options.stdinData.size() - written);
        if (put > 0) written += static_cast<size_t>(put);
        if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == options.stdinData.size()) {
          inWrite.reset();  // done, or the child closed its end
        }
      }
    }
    if (reaped && (!progressed || Clock::now() >= deadline || ctx.done())) break;
  }
  fillStatus(status, result);
  return result;
}

}  // namespace corvane::platform
