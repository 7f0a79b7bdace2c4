/*
 * Checks the installer from its argument parsing to the confirmed launch, mostly with scripted
 * steps in place of the real tools. RunInstaller and installedApp are tried on tables of inputs.
 * ReplaceWithTest runs the real swap on small directories and makes one step fail at a time, so
 * that the state after each kind of rollback can be seen. LaunchTest runs shell scripts as the new
 * program to exercise the receipt exchange between launchAndAwait and AcknowledgeLaunch.
 */
#include "updater/installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/error_matchers.h"
#include "test_support.h"

namespace corvane::updater {
namespace {

namespace fs = std::filesystem;
using corvane::testing::FailsWithId;
using corvane::testing::FailsWithText;
using testing::ScopedEnv;
using testing::TempDir;
using testing::readText;
using testing::writeText;

// `ran` tells the caller whether the arguments were meant for the installer. When it is false the
// program goes on with its normal start.
TEST(RunInstaller, IgnoresOtherArgumentsAndChecksItsOwn) {
  EXPECT_FALSE(RunInstaller({}).ran);
  EXPECT_FALSE(RunInstaller({"--serve"}).ran);
  EXPECT_FALSE(RunInstaller({"--corvane-update-receipt", "/tmp/x/launch-ready"}).ran);

  // This test's own process id passes the parent check, which lets the last case get as far as
  // comparing the target.
  const std::string pid = std::to_string(getpid());
  // A well-formed call has six arguments with the flag. Five or seven are refused by count, and
  // with six the process id is judged before the target: "1" with target "t" reports the parent.
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{kInstallArg}, "无效更新参数"},
      {{kInstallArg, pid, "/Applications/Corvane.app", "c", "0.4.0"}, "无效更新参数"},
      {{kInstallArg, pid, "t", "c", "0.4.0", "s", "extra"}, "无效更新参数"},
      {{kInstallArg, "1", "t", "c", "0.4.0", "s"}, "无效父进程"},
      {{kInstallArg, "0", "t", "c", "0.4.0", "s"}, "无效父进程"},
      {{kInstallArg, "abc", "t", "c", "0.4.0", "s"}, "无效父进程"},
      {{kInstallArg, "-5", "t", "c", "0.4.0", "s"}, "无效父进程"},
      {{kInstallArg, "", "t", "c", "0.4.0", "s"}, "无效父进程"},
      // This test program is not an installed bundle.
      {{kInstallArg, pid, "/Applications/Corvane.app", "c", "0.4.0", "s"}, "更新目标与正在运行的应用不匹配"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    auto r = RunInstaller(c.args);
    // A refused call still counts as run, so the caller ends there instead of opening the
    // application.
    EXPECT_TRUE(r.ran);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->text(), c.want);
  }
}

// Links are resolved before the folder is judged, so the real location of the bundle decides and
// not the path it was started by.
TEST(InstalledApp, OnlyTheTwoApplicationsFoldersAfterResolvingLinks) {
  TempDir dir;
  const std::string home = dir / "home";
  auto bundle = [](const std::string& at) {
    fs::create_directories(at + "/Contents/MacOS");
    writeText(at + "/Contents/MacOS/Corvane", "");
    return at + "/Contents/MacOS/Corvane";
  };
  const std::string installed = bundle(home + "/Applications/Corvane.app");
  const std::string downloaded = bundle(home + "/Downloads/Corvane.app");
  // A link in Applications to a bundle elsewhere, and a link elsewhere to the installed bundle.
  fs::create_directories(home + "/Other/Applications");
  // The path looks installed but resolves to Downloads, so it must be refused.
  fs::create_directory_symlink(home + "/Downloads/Corvane.app", home + "/Other/Applications/Corvane.app");
  // The reverse case: the path lies outside Applications but resolves to the installed bundle,
  // which is the path returned.
  fs::create_directory_symlink(home + "/Applications/Corvane.app", home + "/Desktop-link");

  const std::string notInApps = "请先将Corvane放入应用程序文件夹，再使用应用内更新";
  struct Case {
    std::string exe;
    std::string want;  // bundle path, or the message
  } cases[] = {
      {installed, home + "/Applications/Corvane.app"},
      {home + "/Desktop-link/Contents/MacOS/Corvane", home + "/Applications/Corvane.app"},
      {downloaded, notInApps},
      {home + "/Other/Applications/Corvane.app/Contents/MacOS/Corvane", notInApps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    auto r = installedApp(c.exe, home);
    // On failure the message takes the place of the path, so one comparison covers accepted and
    // refused cases.
    EXPECT_EQ(r ? *r : r.error().text(), c.want);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(home + "/Applications"), fs::directory_iterator()), 1)
      << "the write probe is removed";

  // Root may write regardless of the permission bits, so the refusal cannot be provoked when
  // running as root.
  if (geteuid() != 0) {
    chmod((home + "/Applications").c_str(), 0500);
    auto r = installedApp(installed, home);
    // Write permission comes back before the result is checked, so the temporary directory can be
    // removed whatever the outcome.
    chmod((home + "/Applications").c_str(), 0700);
    EXPECT_THAT(r, FailsWithText("没有应用目录写入权限，请从官网下载并手动安装"));
  }
}

// ---- the swap ----

class ReplaceWithTest : public ::testing::Test {
 protected:
  // Sets up an old bundle, a new one in the stage and steps that succeed. A test then replaces
  // just the step it wants to fail.
  ReplaceWithTest() {
    fs::create_directories(target);
    writeText(target + "/version", "old");
    fs::create_directories(candidate);
    writeText(candidate + "/version", "new");
    fs::create_directories(stage);
    // A plain recursive copy is enough here, since the bundles are directories with a single text
    // file.
    steps.copy = [](const Context&, const std::string& from, const std::string& to) -> Result<void> {
      fs::copy(from, to, fs::copy_options::recursive);
      return {};
    };
    steps.verify = [](const Context&, const std::string&, const std::string&) -> Result<void> { return {}; };
    steps.launch = [](const Context&, const std::string&, const std::string&, const std::string&) -> Result<void> {
      return {};
    };
    // Records the path instead of opening anything, so tests can check both whether and what the
    // installer reopened.
    steps.reopen = [this](const std::string& app) { reopened.push_back(app); };
  }

  // The directory name is generated by the swap, so it is looked up by prefix. Empty before a
  // backup directory exists.
  std::string previousDir() const {
    for (const auto& e : fs::directory_iterator(dir / "Applications")) {
      if (e.path().filename().string().starts_with(".corvane-previous-")) return e.path().string();
    }
    return "";
  }

  Result<void> run() {
    return replaceWith(Context::background(), target, candidate, "0.4.0", stage, steps);
  }

  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  TempDir dir;
  std::string target = dir / "Applications/Corvane.app";
  std::string candidate = dir / "stage/Corvane.app";
  std::string stage = dir / "stage";
  SwapSteps steps;
  std::vector<std::string> reopened;
};

TEST_F(ReplaceWithTest, SuccessSwapsAndKeepsTheOldBundle) {
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readText(target + "/version"), "new");
  EXPECT_EQ(readText(previousDir() + "/Corvane.app/version"), "old");
  EXPECT_FALSE(fs::exists(previousDir() + "/new.app"));
  // The stage is removed after success; the failure tests below expect it to be kept.
  EXPECT_FALSE(fs::exists(stage));
  EXPECT_TRUE(reopened.empty());
}

// Step 0 fails the copy and step 1 the verification. Both come before the old bundle is moved, so
// there is nothing to restore or reopen.
TEST_F(ReplaceWithTest, FailuresBeforeTheSwapLeaveTheTargetAlone) {
  const Error boom = Error::plain("boom");
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    auto saved = steps;
    if (step == 0) {
      steps.copy = [&](const Context&, const std::string&, const std::string&) -> Result<void> { return fail(boom); };
    } else {
      steps.verify = [&](const Context&, const std::string&, const std::string&) -> Result<void> { return fail(boom); };
    }
    auto r = run();
    // Puts the working steps back, so that the second round fails in verification alone and not
    // already in the copy.
    steps = saved;
    EXPECT_THAT(r, FailsWithText("boom"));
    EXPECT_EQ(readText(target + "/version"), "old");
    EXPECT_TRUE(fs::exists(stage));
    EXPECT_TRUE(reopened.empty());
  }
}

// The launch step runs after both renames, so its failure needs the full rollback: new bundle
// aside, old one back, old one reopened.
TEST_F(ReplaceWithTest, FailedLaunchRestoresAndReopensTheOldBundle) {
  steps.launch = [](const Context&, const std::string&, const std::string&, const std::string&) -> Result<void> {
    return fail(Error::plain("新程序提前退出：exit status 3"));
  };
  auto r = run();
  ASSERT_THAT(r, FailsWithText("更新失败，已恢复原版本：新程序提前退出：exit status 3"));
  // The outer message adds the rollback prefix, while the cause keeps the launch error unchanged.
  ASSERT_NE(r.error().cause(), nullptr);
  EXPECT_EQ(r.error().cause()->text(), "新程序提前退出：exit status 3");
  EXPECT_EQ(readText(target + "/version"), "old");
  EXPECT_EQ(readText(previousDir() + "/failed.app/version"), "new");
  EXPECT_EQ(reopened, std::vector<std::string>{target});
  EXPECT_TRUE(fs::exists(stage));
  // The reason waits beside the install place for the reopened version, once.
  EXPECT_EQ(TakeRestoredNote(dir / "Applications"), "更新失败，已恢复原版本：新程序提前退出：exit status 3");
  // The first read removed the note, so the reopened version does not report the same failure
  // again at a later start.
  EXPECT_EQ(TakeRestoredNote(dir / "Applications"), "");
}

TEST(RestoredNote, OnlyASmallRegularFileIsReadAndAnythingThereIsRemoved) {
  TempDir dir;
  const std::string note = dir / kRestoredNoteName;
  writeText(dir / "secret", "not a note");
  // A link must be neither followed nor left in place. Removing it deletes the link itself, and
  // the file it points to keeps its content.
  fs::create_symlink(dir / "secret", note);
  EXPECT_EQ(TakeRestoredNote(dir.path()), "");
  EXPECT_FALSE(fs::is_symlink(note));
  EXPECT_EQ(readText(dir / "secret"), "not a note");
  // An oversized note yields nothing rather than a shortened text, and is removed as well.
  writeText(note, std::string(5000, 'x'));
  EXPECT_EQ(TakeRestoredNote(dir.path()), "");
  EXPECT_FALSE(fs::exists(note));
}

TEST_F(ReplaceWithTest, FailedMoveIntoPlaceRestoresTheOldBundle) {
  // The verified copy disappears before it can be moved into place.
  steps.verify = [](const Context&, const std::string& app, const std::string&) -> Result<void> {
    // The step reports success but deletes the copy it was given. The old bundle has then already
    // been moved out when the rename into place fails.
    fs::remove_all(app);
    return {};
  };
  auto r = run();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().text().starts_with("更新失败，已恢复原版本：rename ")) << r.error().text();
  EXPECT_EQ(readText(target + "/version"), "old");
  // The new bundle did not get to the target, so there was nothing to set aside as failed.app.
  EXPECT_FALSE(fs::exists(previousDir() + "/failed.app"));
  EXPECT_EQ(reopened, std::vector<std::string>{target});
}

// The rollback first moves the new bundle to failed.app and then the old one back. Here the first
// of these moves fails.
TEST_F(ReplaceWithTest, RollbackThatCannotMoveTheFailedBundleSaysWhereTheOldOneIs) {
  steps.launch = [this](const Context&, const std::string&, const std::string&, const std::string&) -> Result<void> {
    // Something non-empty already named failed.app blocks the move aside.
    fs::create_directories(previousDir() + "/failed.app/occupied");
    // By now the directory failed.app has content, and a rename onto a non-empty directory fails.
    return fail(Error::plain("新程序启动验证超时"));
  };
  auto r = run();
  ASSERT_FALSE(r.has_value());
  const std::string backup = previousDir() + "/Corvane.app";
  // The old bundle stays in the backup directory, so the message has to give its path for the user
  // to find it.
  EXPECT_TRUE(r.error().text().starts_with("无法移开失败版本；原应用保留在 " + backup + ": rename "))
      << r.error().text();
  EXPECT_EQ(readText(backup + "/version"), "old");
  // The target still holds the version that failed, so it must not be opened again.
  EXPECT_TRUE(reopened.empty());
}

// Here the failed bundle is moved aside without trouble, but the second move finds no backup to
// put back.
TEST_F(ReplaceWithTest, RollbackThatCannotRestoreSaysWhereTheOldOneWas) {
  steps.launch = [this](const Context&, const std::string&, const std::string&, const std::string&) -> Result<void> {
    fs::rename(previousDir() + "/Corvane.app", dir / "moved-away.app");
    return fail(Error::plain("新程序启动验证超时"));
  };
  auto r = run();
  ASSERT_FALSE(r.has_value());
  const std::string backup = previousDir() + "/Corvane.app";
  EXPECT_TRUE(r.error().text().starts_with("无法恢复应用；原应用保留在 " + backup + ": rename "))
      << r.error().text();
  EXPECT_EQ(readText(previousDir() + "/failed.app/version"), "new");
  // Nothing is at the target after this failure, so there is no application to reopen.
  EXPECT_TRUE(reopened.empty());
}

// ---- launch and receipt ----

class LaunchTest : public ::testing::Test {
 protected:
  // With TMPDIR set to the parent of `stage`, the stage is a direct child of the temporary
  // directory, as a receipt path requires.
  LaunchTest() : tmpEnv("TMPDIR", dir.path()) { fs::create_directories(stage); }

  // Installs `script` as the bundle's program, replacing an earlier one. The mode is needed
  // because a newly written file is not executable.
  void program(const std::string& script) {
    fs::create_directories(target + "/Contents/MacOS");
    writeText(target + "/Contents/MacOS/Corvane", "#!/bin/sh\n" + script);
    chmod((target + "/Contents/MacOS/Corvane").c_str(), 0755);
  }

  TempDir dir;
  // Declared after `dir`, whose path it is constructed with.
  ScopedEnv tmpEnv;
  std::string target = dir / "Corvane.app";
  std::string stage = dir / "corvane-update-test";
};

TEST_F(LaunchTest, ReceiptWithTheVersionConfirmsTheLaunch) {
  // The script gets the flag as $1 and the receipt path as $2. It writes its process id before the
  // receipt, so that file exists once the launch is confirmed. exec keeps the same process id, and
  // the redirections let go of the inherited streams.
  program("[ \"$1\" = --corvane-update-receipt ] || exit 9\necho $$ > \"$2.pid\"\nprintf 0.4.0 > \"$2\"\n"
          "exec sleep 30 </dev/null >/dev/null 2>&1\n");
  auto r = launchAndAwait(Context::background(), target, "0.4.0", stage);
  EXPECT_TRUE(r.has_value()) << r.error().text();
  // The confirmed program keeps running; this test ends it.
  const pid_t pid = std::stoi(readText(stage + "/launch-ready.pid"));
  // Signal 0 delivers nothing and just tests that the process exists.
  EXPECT_EQ(kill(pid, 0), 0);
  kill(pid, SIGKILL);
}

TEST_F(LaunchTest, EarlyExitFails) {
  program("exit 3\n");
  auto r = launchAndAwait(Context::background(), target, "0.4.0", stage);
  ASSERT_THAT(r, FailsWithText("新程序提前退出：exit status 3"));

  // A clean exit is a failure too: the program has to stay alive until its receipt is seen.
  program("exit 0\n");
  r = launchAndAwait(Context::background(), target, "0.4.0", stage);
  EXPECT_THAT(r, FailsWithText("新程序提前退出：exit status 0"));
}

TEST_F(LaunchTest, EndedContextKillsTheProgram) {
  // A receipt with another version never confirms.
  program("printf 0.3.9 > \"$2\"\necho $$ > \"$2.pid\"\nexec sleep 60 </dev/null >/dev/null 2>&1\n");
  // The receipt with the wrong version is ignored, so the wait ends through this 800 ms limit.
  auto ctx = Context::background().withTimeout(std::chrono::milliseconds(800));
  auto r = launchAndAwait(ctx, target, "0.4.0", stage);
  EXPECT_THAT(r, FailsWithId(kErrDeadlineExceeded));
  const pid_t pid = std::stoi(readText(stage + "/launch-ready.pid"));
  // An ended process that was not yet waited for would still answer signal 0, so this also shows
  // that it was reaped.
  EXPECT_NE(kill(pid, 0), 0) << "the program was killed and reaped";
}

TEST_F(LaunchTest, AcknowledgeWritesOnlyAProperReceipt) {
  fs::create_directories(dir / "other");
  fs::create_directories(dir / "nested/corvane-update-x");
  // Reaches the same stage through a link; the receipt must be accepted and land in the real
  // directory.
  fs::create_directory_symlink(stage, dir / "link-to-stage");
  // The refused cases each break one condition: the file name, the directory's name, its depth
  // below TMPDIR, the number of arguments or the flag.
  struct Case {
    std::vector<std::string> args;
    std::string file;  // where a receipt would land
    bool written;
  } cases[] = {
      {{kReceiptArg, stage + "/launch-ready"}, stage + "/launch-ready", true},
      {{kReceiptArg, (dir / "link-to-stage") + "/launch-ready"}, stage + "/launch-ready", true},
      {{kReceiptArg, stage + "/launch-ready2"}, stage + "/launch-ready2", false},
      {{kReceiptArg, (dir / "other") + "/launch-ready"}, (dir / "other") + "/launch-ready", false},
      {{kReceiptArg, (dir / "nested/corvane-update-x") + "/launch-ready"},
       (dir / "nested/corvane-update-x") + "/launch-ready", false},
      {{kReceiptArg, stage + "/launch-ready", "x"}, stage + "/launch-ready", false},
      {{"--receipt", stage + "/launch-ready"}, stage + "/launch-ready", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Several cases share one receipt path, so a file left by an accepted case would make a
    // refused one look written.
    fs::remove(c.file);
    AcknowledgeLaunch(c.args, "0.4.0");
    EXPECT_EQ(fs::exists(c.file), c.written);
    if (c.written) {
      EXPECT_EQ(readText(c.file), "0.4.0");
      struct stat st;
      ASSERT_EQ(stat(c.file.c_str(), &st), 0);
      // The mask drops the file type bits; what remains must be read and write for the owner
      // alone.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
  // No temporary file is left behind.
  for (const auto& e : fs::directory_iterator(stage)) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".launch-ready")) << e.path();
  }
}

}  // namespace
}  // namespace corvane::updater
