/*
 * Swaps the installed bundle for a checked candidate and puts the old one back when the new one
 * does not confirm its start. Manager::Install starts this same executable as an installer
 * process; there RunInstaller checks its arguments, waits for the application to end, takes the
 * folder lock and ends in replaceWith, which does the renames and the rollback. The launched
 * version answers through AcknowledgeLaunch, whose receipt launchAndAwait polls. If the installer
 * dies midway, RecoverInterruptedInstall works from its journal at a later start. The processes
 * share their state through files, so the order of writes and renames matters.
 */
#include "updater/installer.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/userdirs.h"
#include "updater/child.h"
#include "updater/files.h"
#include "updater/manager.h"
#include "updater/release.h"
#include "updater/verify.h"

namespace corvane::updater {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kInstallerLimit = std::chrono::seconds(180);
constexpr auto kWaitLimit = kLaunchConfirmLimit;
constexpr auto kPollInterval = std::chrono::milliseconds(250);

Error renameError(const std::string& from, const std::string& to, int err) {
  return Error::plain("rename " + from + " " + to + ": " + std::strerror(err));
}

Result<void> renamePath(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return fail(renameError(from, to, errno));
  return {};
}

// At most nine digits, so std::stol cannot overflow even where long has 32 bits; the largest
// accepted value is 999999999.
bool isDecimal(const std::string& s) {
  return !s.empty() && s.size() < 10 &&
         s.find_first_not_of("0123456789") == std::string::npos;
}

InstallerRun refused(const char* message) { return {true, Error::plain(message)}; }

// Whether `stage` is a corvane-update- directory directly inside the
// temporary directory, both with links resolved.
bool isStageDirectory(const std::string& stage) {
  auto tmp = platform::tempDir();
  if (!tmp) return false;
  auto resolvedTmp = resolvePath(*tmp);
  auto resolvedStage = resolvePath(stage);
  if (!resolvedTmp || !resolvedStage) return false;
  return parentDir(*resolvedStage) == *resolvedTmp &&
         baseName(*resolvedStage).starts_with("corvane-update-");
}

// A file that cannot be opened gives an empty string, just like an empty file. The receipt poll
// relies on this while the receipt does not exist yet.
std::string readSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// An exclusive lock on <folder>/.corvane-install.lock, released when the
// holder is destroyed or the process ends (also by kill -9). Not inherited by
// the programs an installer starts.
class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(int fd) : fd_(fd) {}
  // The source gives up its descriptor; otherwise its destructor would close it and end the lock
  // under the new holder.
  FolderLock(FolderLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

constexpr char kMsgLocked[] = "另一个更新正在安装，已取消";

// With `wait`, retries until the context ends.
Result<FolderLock> lockFolder(const Context& ctx, const std::string& folder, bool wait) {
  const std::string path = joinPath(folder, kInstallLockName);
  // With O_NOFOLLOW the open fails when the lock name is a symbolic link, so no file elsewhere is
  // created or locked through it.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(Error::plain("open " + path + ": " + std::strerror(errno)));
  FolderLock lock(fd);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Only a lock held elsewhere is worth waiting for. Other errors, a call without `wait` and an
    // ended context give up with the same message.
    if (errno != EWOULDBLOCK || !wait || ctx.err()) return fail(Error::plain(kMsgLocked));
    std::this_thread::sleep_for(kPollInterval);
  }
  return lock;
}

// Wall-clock time, because the journal is read by a later process, perhaps after a restart, where
// steady_clock values no longer compare.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string journalPath(const std::string& target) {
  return joinPath(parentDir(target), kJournalName);
}

bool pathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

constexpr std::size_t kMaxRestoredNoteBytes = 4096;

// Failures are ignored: the note only explains a rollback that already happened.
void leaveRestoredNote(const std::string& folder, const std::string& message) {
  (void)writeFileAtomic(joinPath(folder, kRestoredNoteName), message.substr(0, kMaxRestoredNoteBytes),
                        ".corvane-update-restored-", "");
}

}  // namespace

Result<std::string> bundleVersion(const Context& ctx, const Settings& settings,
                                  const std::string& bundle) {
  auto plist = runTool(ctx, settings.tools.plistBuddy,
                       {"-c", "Print :CFBundleShortVersionString", joinPath(bundle, "Contents/Info.plist")},
                       ToolOutput::kStdoutOnly);
  if (!plist || plist->stopped || !plist->exit.success()) {
    return fail(Error::plain("无法读取已安装的版本，已取消更新"));
  }
  std::string v = plist->output;
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r' || v.back() == ' ')) v.pop_back();
  // Output made only of line ends and spaces is empty by now and counts as unreadable, so callers
  // get no empty version to compare.
  if (v.empty()) return fail(Error::plain("无法读取已安装的版本，已取消更新"));
  return v;
}

std::optional<RecoveredInstall> RecoverInterruptedInstall(const std::string& place,
                                                     std::chrono::milliseconds limit) {
  auto resolved = resolvePath(place);
  if (!resolved) return std::nullopt;
  const std::string folder = *resolved;
  const std::string path = joinPath(folder, kJournalName);
  // Tested before locking, since lockFolder creates its file: a folder without a journal is left
  // untouched.
  if (!pathExists(path)) return std::nullopt;
  auto lock = lockFolder(Context::background(), folder, false);
  if (!lock) return std::nullopt;  // an installer is at work
  auto journal = decodeJson<InstallJournal>(readSmallFile(path));
  const std::string target = joinPath(folder, "Corvane.app");
  // Only the places an installer writes are acted on, whatever the file says.
  const std::string previous = journal ? parentDir(journal->backup) : "";
  // For the folder /Applications, a backup of /Applications/.corvane-previous-ab12cd/Corvane.app
  // passes: its parent has the right prefix and lies directly in the folder. A journal naming
  // other places is deleted without any rename.
  if (!journal || journal->target != target || parentDir(previous) != folder ||
      !baseName(previous).starts_with(".corvane-previous-") ||
      baseName(journal->backup) != "Corvane.app") {
    unlink(path.c_str());
    return std::nullopt;
  }
  // With the 45-second default, a journal 30 seconds old is left for a later start to judge. A
  // time in the future gives a negative age and is left as well.
  if (nowMs() - journal->time < limit.count()) return std::nullopt;
  if (!pathExists(journal->backup)) {
    unlink(path.c_str());  // nothing left to put back
    return std::nullopt;
  }
  // rename cannot replace a directory that has entries, so the unconfirmed bundle moves away
  // first. If this or the next rename fails, the journal stays and a later start tries again; a
  // target already moved is then skipped.
  if (pathExists(target) && !renamePath(target, joinPath(previous, "failed.app"))) return std::nullopt;
  if (!renamePath(journal->backup, target)) return std::nullopt;
  unlink(path.c_str());
  std::string message = "上次更新没有完成，已恢复原版本（" + journal->version + " 未确认启动）";
  leaveRestoredNote(folder, message);
  return RecoveredInstall{std::move(message), target};
}

std::string TakeRestoredNote(const std::string& folder) {
  const std::string path = joinPath(folder, kRestoredNoteName);
  // Only a small regular file counts; whatever is there is removed.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // O_NONBLOCK keeps the open from hanging on a FIFO. A symbolic link ends up here because of
  // O_NOFOLLOW, and unlink then removes the link, not what it points to.
  if (fd < 0) {
    if (errno != ENOENT) unlink(path.c_str());
    return {};
  }
  std::string note;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::size_t>(st.st_size) <= kMaxRestoredNoteBytes) {
    note.resize(static_cast<std::size_t>(st.st_size));
    ssize_t n = read(fd, note.data(), note.size());
    note.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  close(fd);
  unlink(path.c_str());
  return note;
}

std::string TakeRestoredNote() {
  auto bundle = installedApp();
  if (!bundle) return {};
  return TakeRestoredNote(parentDir(*bundle));
}

std::optional<RecoveredInstall> RecoverInterruptedInstall() {
  std::optional<RecoveredInstall> out;
  if (auto home = platform::userHomeDir()) out = RecoverInterruptedInstall(joinPath(*home, "Applications"));
  // Both folders are handled in turn; if both restore something, the /Applications result is the
  // one returned.
  if (auto r = RecoverInterruptedInstall("/Applications")) out = r;
  return out;
}

Result<std::string> installedApp(const std::string& executable, const std::string& home) {
  auto resolved = resolvePath(executable);
  if (!resolved) return fail(resolved.error());
  // Three steps up from the program: /Applications/Corvane.app/Contents/MacOS/Corvane gives MacOS,
  // then Contents, then the bundle.
  const std::string bundle = parentDir(parentDir(parentDir(*resolved)));
  if (bundle != "/Applications/Corvane.app" && bundle != joinPath(home, "Applications/Corvane.app")) {
    return fail(Error::plain("请先将Corvane放入应用程序文件夹，再使用应用内更新"));
  }
  std::string probe = joinPath(parentDir(bundle), ".corvane-permission-XXXXXX");
  std::vector<char> buf(probe.begin(), probe.end());
  buf.push_back('\0');
  // Creating a real file lets the system itself answer whether the folder is writable, which the
  // later renames depend on.
  int fd = mkstemp(buf.data());
  if (fd < 0) return fail(Error::plain("没有应用目录写入权限，请从官网下载并手动安装"));
  close(fd);
  unlink(buf.data());
  return bundle;
}

Result<std::string> installedApp() {
  auto exe = executablePath();
  if (!exe) return fail(exe.error());
  auto home = platform::userHomeDir();
  if (!home) return fail(home.error());
  return installedApp(*exe, *home);
}

Result<void> Manager::Install(const Context& ctx) {
  std::string candidate, version, stage;
  {
    std::lock_guard lock(mu_);
    // The phase is tested and changed under one hold of mu_, so a second call that finds
    // "installing" is refused. The local copies let the slow steps below run without the lock.
    if (status_.phase != "ready" || !prepared_ || candidate_.empty()) {
      return corvane::fail(Error::plain("更新包尚未校验完成"));
    }
    candidate = candidate_;
    version = prepared_->version;
    stage = stage_;
    status_.phase = "installing";
    status_.message.clear();
  }
  auto bundle = installedApp();
  if (!bundle) return corvane::fail(*fail(bundle.error()).error);
  if (auto v = verifyApp(ctx, settings_, candidate, version); !v) {
    return corvane::fail(*fail(v.error()).error);
  }
  auto exe = executablePath();
  if (!exe) return corvane::fail(*fail(exe.error()).error);
  // The order must match RunInstaller, which reads the parent process, target, candidate, version
  // and stage from args[1] to args[5].
  auto pid = startProcess(*exe, {kInstallArg, std::to_string(getpid()), *bundle, candidate,
                                 version, stage});
  if (!pid) return corvane::fail(*fail(pid.error()).error);
  // Waiting happens on a detached thread because the installer in turn waits for this process to
  // end; waiting here would stall both.
  std::thread([p = *pid] { waitExit(p); }).detach();
  return {};
}

InstallerRun RunInstaller(const std::vector<std::string>& args, const Settings& settings,
                          const std::function<void()>& betweenRenames) {
  if (args.empty() || args[0] != kInstallArg) return {};
  if (args.size() != 6) return refused("无效更新参数");
  // Ids 0 and 1 are refused: kill with 0 addresses the installer's own process group, and process
  // 1 does not end while the system runs.
  if (!isDecimal(args[1]) || std::stol(args[1]) <= 1) return refused("无效父进程");
  const pid_t parent = static_cast<pid_t>(std::stol(args[1]));
  const std::string& target = args[2];
  const std::string& candidate = args[3];
  const std::string& version = args[4];
  const std::string& stage = args[5];

  auto bundle = installedApp();
  if (!bundle || *bundle != target) return refused("更新目标与正在运行的应用不匹配");
  if (!isStageDirectory(stage) || candidate != joinPath(stage, "Corvane.app") ||
      !newer(version, settings.currentVersion)) {
    return refused("更新暂存目录或版本无效");
  }

  Context ctx = Context::background().withTimeout(kInstallerLimit);
  if (auto v = verifyApp(ctx, settings, candidate, version); !v) return {true, v.error()};
  const auto until = Clock::now() + kWaitLimit;
  while (Clock::now() < until) {
    // Signal 0 delivers nothing and only asks whether the process can be signalled; a failure ends
    // the wait.
    if (kill(parent, 0) != 0) {
      // One swap at a time; the version to beat is the one installed now,
      // which another installer may have replaced meanwhile.
      auto lock = lockFolder(ctx, parentDir(target), true);
      // The lock lives until this block returns, so it covers the version check, the swap, the
      // wait for the receipt and any rollback.
      if (!lock) return {true, lock.error()};
      auto installed = bundleVersion(ctx, settings, target);
      if (!installed) return {true, installed.error()};
      if (!newer(version, *installed)) return refused("已安装的版本不低于此更新，已取消安装");
      auto r = replaceAndLaunch(ctx, settings, target, candidate, version, stage, betweenRenames);
      if (!r) return {true, r.error()};
      return {true, std::nullopt};
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return refused("原程序没有退出，已取消更新");
}

Result<void> replaceWith(const Context& ctx, const std::string& target,
                         const std::string& candidate, const std::string& version,
                         const std::string& stage, const SwapSteps& steps) {
  // Made beside the target so that moving bundles in and out is a rename within the same folder,
  // not a copy.
  auto previous = makeTempDir(parentDir(target), ".corvane-previous-");
  if (!previous) return fail(previous.error());
  const std::string fresh = joinPath(*previous, "new.app");
  const std::string backup = joinPath(*previous, "Corvane.app");
  if (auto r = steps.copy(ctx, candidate, fresh); !r) return r;
  // The copy is checked again, because it and not the candidate is what gets installed.
  if (auto r = steps.verify(ctx, fresh, version); !r) return r;
  const std::string journal = journalPath(target);
  InstallJournal record{target, backup, version, nowMs()};
  // The journal must exist before the first rename. If the installer dies between the two,
  // recovery finds no backup and just drops the journal; if it dies after the rename, recovery
  // finds the backup and puts it back.
  if (auto r = writeFileAtomic(journal, encode(record).dump(), ".corvane-update-journal-", ""); !r) {
    return r;
  }
  if (auto r = renamePath(target, backup); !r) {
    unlink(journal.c_str());
    return r;
  }
  if (steps.betweenRenames) steps.betweenRenames();
  // From here the installed application is the backup: every failure puts it back.

  auto rollback = [&](const Error& cause) -> Result<void> {
    struct stat st;
    // The target is absent when moving the new bundle in failed, and present when its launch
    // failed; only then must it make way for the backup.
    if (lstat(target.c_str(), &st) == 0) {
      if (auto r = renamePath(target, joinPath(*previous, "failed.app")); !r) {
        return fail(Error::wrap("无法移开失败版本；原应用保留在 " + backup + ": " + r.error().text(),
                                r.error()));
      }
    }
    // On this failure, as on the one above, the journal stays, so a later start can still restore
    // the backup.
    if (auto r = renamePath(backup, target); !r) {
      return fail(Error::wrap("无法恢复应用；原应用保留在 " + backup + ": " + r.error().text(),
                              r.error()));
    }
    unlink(journal.c_str());
    Error failed = Error::wrap("更新失败，已恢复原版本：" + cause.text(), cause);
    // Written before reopen, so the restored program finds the note when it starts.
    leaveRestoredNote(parentDir(target), failed.text());
    steps.reopen(target);
    return fail(std::move(failed));
  };
  if (auto r = renamePath(fresh, target); !r) return rollback(r.error());
  if (auto r = steps.launch(ctx, target, version, stage); !r) return rollback(r.error());
  // Once the start is confirmed the journal has to go, or a later start would take this swap for
  // an interrupted one and undo it.
  unlink(journal.c_str());
  (void)removeTree(stage);
  return {};
}

Result<void> replaceAndLaunch(const Context& ctx, const Settings& settings,
                              const std::string& target, const std::string& candidate,
                              const std::string& version, const std::string& stage,
                              const std::function<void()>& betweenRenames) {
  SwapSteps steps;
  steps.betweenRenames = betweenRenames;
  // Capturing settings by reference is enough, as replaceWith runs the steps before this function
  // returns.
  steps.copy = [&settings](const Context& c, const std::string& from, const std::string& to) {
    return copyApplication(c, settings, from, to);
  };
  steps.verify = [&settings](const Context& c, const std::string& app, const std::string& v) {
    return verifyApp(c, settings, app, v);
  };
  steps.launch = launchAndAwait;
  // `open` runs with the installer's standard streams (the application's):
  // its refusal, if any, and the reopened program's log land where the
  // application's own log goes.
  steps.reopen = [&settings](const std::string& app) {
    if (auto pid = startProcess(settings.tools.open, {app}, {.newSession = false})) waitExit(*pid);
  };
  return replaceWith(ctx, target, candidate, version, stage, steps);
}

Result<void> launchAndAwait(const Context& ctx, const std::string& target,
                            const std::string& version, const std::string& stage) {
  const std::string receipt = joinPath(stage, kReceiptName);
  const std::string program = joinPath(target, "Contents/MacOS/Corvane");
  auto pid = startProcess(program, {kReceiptArg, receipt});
  if (!pid) return fail(pid.error());

  // The waiter outlives this call when the program keeps running.
  struct Waiter {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<ExitResult> exit;
  };
  auto waiter = std::make_shared<Waiter>();
  // The thread holds its own reference to waiter and a copy of the process id, so it can go on
  // after a confirmed launch has returned.
  std::thread([waiter, p = *pid] {
    ExitResult r = waitExit(p);
    std::lock_guard lock(waiter->mu);
    waiter->exit = r;
    waiter->cv.notify_all();
  }).detach();

  auto killAndWait = [&] {
    // The negative id reaches the process group led by the program, including helpers it started;
    // the second call reaches the program itself if there is no such group.
    kill(-*pid, SIGKILL);
    kill(*pid, SIGKILL);
    std::unique_lock lock(waiter->mu);
    // Waiting for the recorded exit means the rollback renames the bundle only after its program
    // has ended.
    waiter->cv.wait(lock, [&] { return waiter->exit.has_value(); });
  };
  const auto deadline = Clock::now() + kWaitLimit;
  auto nextTick = Clock::now() + kPollInterval;
  while (true) {
    {
      // This scope must close before killAndWait runs, which locks the same mutex; std::mutex
      // cannot be locked twice by one thread.
      std::unique_lock lock(waiter->mu);
      waiter->cv.wait_until(lock, std::min(nextTick, deadline),
                            [&] { return waiter->exit.has_value(); });
      // An exit is looked at before the receipt, so a program that wrote its receipt but ended
      // before the next poll counts as failed.
      if (waiter->exit) return fail(Error::plain("新程序提前退出：" + waiter->exit->text()));
    }
    if (Clock::now() >= deadline) {
      killAndWait();
      return fail(Error::plain("新程序启动验证超时"));
    }
    if (auto err = ctx.err()) {
      killAndWait();
      return fail(*err);
    }
    if (Clock::now() >= nextTick) {
      nextTick += kPollInterval;
      // The match is exact: "1.4.0" with a line end would not pass. AcknowledgeLaunch writes the
      // bare version through a rename, so a poll sees the whole text or none.
      if (readSmallFile(receipt) == version) return {};
    }
  }
}

void AcknowledgeLaunch(const std::vector<std::string>& args, const std::string& currentVersion) {
  if (args.size() != 2 || args[0] != kReceiptArg) return;
  const std::string& receipt = args[1];
  auto tmp = platform::tempDir();
  if (!tmp) return;
  // The directory is resolved and not the receipt, which need not exist yet.
  auto dir = resolvePath(parentDir(receipt));
  auto resolvedTmp = resolvePath(*tmp);
  if (!dir || !resolvedTmp || parentDir(*dir) != *resolvedTmp ||
      !baseName(*dir).starts_with("corvane-update-")) {
    return;
  }
  // The name must be the fixed one, and the write below goes through the resolved directory, so
  // the path that was checked is the one written to.
  if (baseName(receipt) != kReceiptName) return;
  (void)writeFileAtomic(joinPath(*dir, kReceiptName), currentVersion, ".launch-ready-", "");
}

}  // namespace corvane::updater
