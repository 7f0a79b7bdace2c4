// One whole update on this machine, and one that rolls back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "e2e_scene.h"
#include "updater/child.h"
#include "updater/installer.h"

namespace corvane::updater {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::UpdateScene;
using testing::ScopedEnv;

// Takes the first <string> value after the version key. The tag is 8 characters long: with it at
// 100 and its closing tag at 113, the text starts at 108 and has 113 - 100 - 8 = 5 characters, as
// in "0.3.1".
std::string bundleVersion(const std::string& bundle) {
  std::string plist = readText(bundle + "/Contents/Info.plist");
  auto open = plist.find("<string>", plist.find("CFBundleShortVersionString"));
  return plist.substr(open + 8, plist.find("</string>", open) - open - 8);
}

// Full paths of the direct children whose names start with `prefix`, in no particular order. A
// directory that does not exist makes the iterator throw.
std::vector<std::string> entries(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().string());
  }
  return out;
}

TEST(EndToEnd, UpdatesInPlace) {
  UpdateScene scene;
  scene.install("0.3.1");
  scene.serve("0.4.0");

  std::string out = scene.runUpdate();
  EXPECT_NE(out.find("InstallUpdate: ok quit=1"), std::string::npos) << out;
  // runUpdate() returns once the old program has quit, while the installer is still working. The
  // installer process writes this marker after RunInstaller returns, so the checks below must wait
  // for it.
  ASSERT_TRUE(UpdateScene::waitFor(scene.home() + "/installer-done")) << scene.log();
  EXPECT_EQ(readText(scene.home() + "/installer-done"), "ok") << scene.log();

  EXPECT_EQ(bundleVersion(scene.target()), "0.4.0");
  EXPECT_TRUE(fs::exists(scene.home() + "/started-0.4.0")) << "the new version confirmed its start";
  EXPECT_TRUE(entries(scene.tmp(), "corvane-update-").empty()) << "the stage directory is gone";
  // The backup directory has a generated name, so it is found by its prefix; exactly one shows
  // that a single swap took place.
  auto previous = entries(scene.home() + "/Applications", ".corvane-previous-");
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(bundleVersion(previous[0] + "/Corvane.app"), "0.3.1");
  EXPECT_FALSE(fs::exists(previous[0] + "/new.app"));
}

TEST(EndToEnd, NewVersionExitingAtStartRollsBack) {
  UpdateScene scene;
  scene.install("0.3.1");
  scene.serve("0.4.0", /*exitAtStart=*/true);

  std::string out = scene.runUpdate();
  EXPECT_NE(out.find("InstallUpdate: ok quit=1"), std::string::npos) << out;
  ASSERT_TRUE(UpdateScene::waitFor(scene.home() + "/installer-done")) << scene.log();
  // The log is read afresh because the rollback happens after runUpdate() has returned. The test
  // application logs the error before it writes installer-done, so the line is there once the wait
  // ends.
  EXPECT_NE(scene.log().find("更新失败，已恢复原版本：新程序提前退出：exit status 3"), std::string::npos)
      << scene.log();

  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");
  EXPECT_TRUE(UpdateScene::waitFor(scene.home() + "/reopened-0.3.1", std::chrono::seconds(20)))
      << "the old version is reopened";
  // The note repeats the logged reason; reading it also removes it.
  EXPECT_EQ(TakeRestoredNote(scene.home() + "/Applications"),
            "更新失败，已恢复原版本：新程序提前退出：exit status 3");
  auto previous = entries(scene.home() + "/Applications", ".corvane-previous-");
  ASSERT_EQ(previous.size(), 1u);
  // The rollback swaps roles inside the backup directory: the new bundle is moved in as
  // failed.app, and the old one has left it for the target.
  EXPECT_EQ(bundleVersion(previous[0] + "/failed.app"), "0.4.0");
  EXPECT_FALSE(fs::exists(previous[0] + "/Corvane.app"));
}

std::string journalOf(const UpdateScene& scene) { return scene.home() + "/Applications/.corvane-update-journal"; }

// Makes the journal look as old as a swap whose launch can no longer be confirmed.
void ageJournal(const UpdateScene& scene) {
  // The journal is decoded and encoded again with just its time changed, so what it records about
  // the interrupted swap stays as the installer wrote it.
  auto j = decodeJson<InstallJournal>(readText(journalOf(scene)));
  ASSERT_TRUE(j.has_value());
  j->time -= 60'000;
  testing::writeText(journalOf(scene), encode(*j).dump());
}

// Reads a process id that the test application wrote into a marker file. Wait for the marker
// first: std::stol throws when the text holds no number.
pid_t markedPid(const UpdateScene& scene, const std::string& name) {
  return static_cast<pid_t>(std::stol(readText(scene.home() + "/" + name)));
}

// The program started from `bundle` without arguments, to its end.
void start(const std::string& bundle) {
  auto r = runTool(Context::background(), bundle + "/Contents/MacOS/Corvane", {});
  // A fatal assertion here ends this helper but not the calling test, which goes on to its own
  // checks.
  ASSERT_TRUE(r.has_value());
}

TEST(EndToEnd, InstallerKilledBetweenTheRenamesIsUndoneAtTheNextStart) {
  UpdateScene scene;
  scene.install("0.3.1");
  scene.serve("0.4.0");
  // The started programs see this variable, and the installer then records its process id between
  // the two renames and sleeps for 60 seconds. The kill below has to land within that time.
  ScopedEnv pause("CORVANE_FAKE_APP_PAUSE_BETWEEN_RENAMES", "1");
  scene.runUpdate();
  ASSERT_TRUE(UpdateScene::waitFor(scene.home() + "/between-renames")) << scene.log();
  // SIGKILL cannot be caught, so the installer gets no chance to roll back. What remains is the
  // state that recovery has to deal with: a journal, a backup and an empty target.
  ASSERT_EQ(kill(markedPid(scene, "between-renames"), SIGKILL), 0);
  ASSERT_FALSE(fs::exists(scene.target())) << "no application while the installer is stopped there";
  auto previous = entries(scene.home() + "/Applications", ".corvane-previous-");
  ASSERT_EQ(previous.size(), 1u);
  const std::string backup = previous[0] + "/Corvane.app";
  ASSERT_TRUE(fs::exists(journalOf(scene)));

  // A journal younger than the confirmation limit may still be confirmed.
  start(backup);
  // The backup's program ran but left the swap alone. It therefore went on as an ordinary start
  // and wrote reopened-0.3.1.
  EXPECT_FALSE(fs::exists(scene.target()));
  EXPECT_FALSE(fs::exists(scene.home() + "/recovered"));

  ageJournal(scene);
  // Removes the marker left by the first start, so that the wait at the end proves a new start
  // after the recovery.
  fs::remove(scene.home() + "/reopened-0.3.1");
  start(backup);
  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");
  EXPECT_FALSE(fs::exists(journalOf(scene)));
  EXPECT_NE(readText(scene.home() + "/recovered").find("上次更新没有完成，已恢复原版本"), std::string::npos);
  EXPECT_EQ(TakeRestoredNote(scene.home() + "/Applications"), "上次更新没有完成，已恢复原版本（0.4.0 未确认启动）");
  EXPECT_TRUE(UpdateScene::waitFor(scene.home() + "/reopened-0.3.1", std::chrono::seconds(10)))
      << "the restored bundle takes over the start";
}

TEST(EndToEnd, InstallerKilledWhileWaitingForTheLaunchIsUndoneAtTheNextStart) {
  UpdateScene scene;
  scene.install("0.3.1");
  testing::writeText(scene.home() + "/silent-mode", "silent");
  // With "silent" in test-mode the new version records its process id and sleeps without
  // acknowledging, which keeps the installer waiting for the receipt.
  scene.serve("0.4.0", false, {scene.home() + "/silent-mode=Resources/test-mode"});
  scene.runUpdate();
  ASSERT_TRUE(UpdateScene::waitFor(scene.home() + "/silent-0.4.0")) << scene.log();
  // The installer must die before the program it launched. In the other order it would see the
  // program exit early and roll back by itself, leaving nothing for the next start to undo.
  ASSERT_EQ(kill(markedPid(scene, "installer-pid"), SIGKILL), 0);
  kill(markedPid(scene, "silent-0.4.0"), SIGKILL);
  // Both renames were done before the kill, so the target already holds the new version although
  // its launch was not confirmed.
  EXPECT_EQ(bundleVersion(scene.target()), "0.4.0");
  ASSERT_TRUE(fs::exists(journalOf(scene)));

  // The unconfirmed version itself is started: it hands over to the old one.
  ageJournal(scene);
  // The running 0.4.0 program moves its own bundle aside as failed.app, puts 0.3.1 back and then
  // executes the restored program, which leaves the reopened-0.3.1 marker.
  start(scene.target());
  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");
  EXPECT_FALSE(fs::exists(journalOf(scene)));
  auto previous = entries(scene.home() + "/Applications", ".corvane-previous-");
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(bundleVersion(previous[0] + "/failed.app"), "0.4.0");
  EXPECT_TRUE(UpdateScene::waitFor(scene.home() + "/reopened-0.3.1", std::chrono::seconds(10)));
}

// Two installers: the second waits for the lock and then judges against the
// version the first one left installed, never its own.
TEST(EndToEnd, InstallerHoldsTheLockAndNeverInstallsAnOlderVersion) {
  UpdateScene scene;
  scene.install("0.3.1");
  auto older = scene.serve("0.4.0");
  auto newer = scene.serve("0.5.0");
  // The stage has to sit directly in TMPDIR under this prefix, or the installer would refuse it
  // before it came to the lock.
  const std::string stage = scene.tmp() + "/corvane-update-second";
  fs::create_directories(stage);
  fs::copy(older.out + "/Corvane.app", stage + "/Corvane.app",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);

  const std::string lockPath = scene.home() + "/Applications/.corvane-install.lock";
  // O_CLOEXEC keeps the descriptor out of the installer started below. An inherited copy would
  // keep the lock held after close(held), and the installer would wait for itself.
  int held = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  auto pid = startProcess(scene.target() + "/Contents/MacOS/Corvane",
                          {kInstallArg, "999999", scene.target(), stage + "/Corvane.app", "0.4.0", stage});
  ASSERT_TRUE(pid.has_value());
  // That something does not happen cannot be polled for, so the test gives the installer a fixed
  // 1.5 seconds to get to the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(fs::exists(scene.home() + "/installer-done")) << "waiting for the lock";
  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");

  // Meanwhile the first installer put 0.5.0 in place.
  fs::remove_all(scene.target());
  // The version changes while the lock is still held, as it would under a real first installer.
  fs::copy(newer.out + "/Corvane.app", scene.target(),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // This is the sole descriptor for the lock, so closing it releases the lock and lets the waiting
  // installer go on.
  close(held);
  waitExit(*pid);
  // 0.4.0 was newer than the 0.3.1 the installer was started from. The refusal therefore shows
  // that it compared with the 0.5.0 it found after getting the lock.
  EXPECT_EQ(readText(scene.home() + "/installer-done"), "已安装的版本不低于此更新，已取消安装");
  EXPECT_EQ(bundleVersion(scene.target()), "0.5.0");
  // The refusal comes before anything is moved, so no backup directory exists.
  EXPECT_TRUE(entries(scene.home() + "/Applications", ".corvane-previous-").empty());
}

// A program is published only as the version it says it is.
TEST(PublishRelease, RefusesAProgramOfAnotherVersion) {
  testing::TempDir dir;
  auto key = testing::makeSigningKey(dir.path());
  // Outside a bundle the test application reports this variable as its version, which here
  // disagrees with the --version given to the script.
  ScopedEnv says("CORVANE_FAKE_APP_VERSION", "0.4.0");
  const std::string out = dir / "out";
  auto r = runTool(Context::background(), CORVANE_PUBLISH_SCRIPT,
                   {"--binary", CORVANE_FAKE_APP, "--version", "0.5.0", "--key", key.secretFile, "--out", out,
                    "--tools", CORVANE_TEST_TOOLS_DIR, "--seal", CORVANE_SEAL_TOOL, "--team", CORVANE_TEAM_ID,
                    "--keychain", "/usr/bin/true"});
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->exit.success());
  EXPECT_NE(r->output.find("is version '0.4.0', not 0.5.0"), std::string::npos) << r->output;
  // A refused publish must not leave a release description that could be served.
  EXPECT_FALSE(fs::exists(out + "/release.json"));
}

TEST(EndToEnd, InstallerRefusesStagesAndVersionsItDidNotPrepare) {
  UpdateScene scene;
  scene.install("0.3.1");
  const std::string exe = scene.target() + "/Contents/MacOS/Corvane";
  const std::string stage = scene.tmp() + "/corvane-update-abc";
  const std::string nested = scene.tmp() + "/sub/corvane-update-abc";
  const std::string other = scene.tmp() + "/other-abc";
  for (const auto& d : {stage, nested, other}) fs::create_directories(d);
  const std::string pid = "999999";
  // `args` is what follows the install flag: parent process id, target, candidate, version and
  // stage. Each case departs from an acceptable call in its stage, candidate, version or target.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {"nested stage", {pid, scene.target(), nested + "/Corvane.app", "0.4.0", nested}, "更新暂存目录或版本无效"},
      {"badly named stage", {pid, scene.target(), other + "/Corvane.app", "0.4.0", other}, "更新暂存目录或版本无效"},
      {"candidate elsewhere", {pid, scene.target(), other + "/Corvane.app", "0.4.0", stage}, "更新暂存目录或版本无效"},
      {"same version", {pid, scene.target(), stage + "/Corvane.app", "0.3.1", stage}, "更新暂存目录或版本无效"},
      {"older version", {pid, scene.target(), stage + "/Corvane.app", "0.3.0", stage}, "更新暂存目录或版本无效"},
      {"other target", {pid, scene.home() + "/Corvane.app", stage + "/Corvane.app", "0.4.0", stage},
       "更新目标与正在运行的应用不匹配"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a case that wrote no marker could pass on the text left by the case before it.
    fs::remove(scene.home() + "/installer-done");
    std::vector<std::string> args{"--corvane-install-update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = runTool(Context::background(), exe, args);
    ASSERT_TRUE(r.has_value());
    // Because the status is the same for success and refusal, the reason has to be read from the
    // output and the marker.
    EXPECT_TRUE(r->exit.success()) << "an installer run always exits 0";
    EXPECT_NE(r->output.find(c.want), std::string::npos) << r->output;
    EXPECT_EQ(readText(scene.home() + "/installer-done"), c.want);
  }
  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");

  // A properly named stage whose candidate was changed after it was verified
  // never reaches the install place.
  auto published = scene.serve("0.4.0");
  fs::copy(published.out + "/Corvane.app", stage + "/Corvane.app",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // The bundle was complete and signed when it was copied; a file added afterwards is no longer
  // covered by its seal.
  testing::writeText(stage + "/Corvane.app/Contents/MacOS/extra", "#!/bin/sh\n");
  fs::remove(scene.home() + "/installer-done");
  auto r = runTool(Context::background(), exe,
                   {"--corvane-install-update", pid, scene.target(), stage + "/Corvane.app", "0.4.0", stage});
  ASSERT_TRUE(r.has_value());
  // The expected path shows that the checking tool is taken from the installed application, not
  // from the candidate being judged.
  EXPECT_NE(r->output.find("更新校验失败：" + scene.target() + "/Contents/MacOS/codesign "), std::string::npos)
      << r->output;
  EXPECT_NE(r->output.find("file added: Contents/MacOS/extra"), std::string::npos) << r->output;
  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");
  EXPECT_TRUE(entries(scene.home() + "/Applications", ".corvane-previous-").empty());
}

}  // namespace
}  // namespace corvane::updater
