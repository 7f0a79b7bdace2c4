// One whole update on this machine, and one that rolls back.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_scene.h"
#include "updater/child.h"

namespace corvane::updater {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::UpdateScene;

std::string bundleVersion(const std::string& bundle) {
  std::string plist = readText(bundle + "/Contents/Info.plist");
  auto open = plist.find("<string>", plist.find("CFBundleShortVersionString"));
  return plist.substr(open + 8, plist.find("</string>", open) - open - 8);
}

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
  ASSERT_TRUE(UpdateScene::waitFor(scene.home() + "/installer-done")) << scene.log();
  EXPECT_EQ(readText(scene.home() + "/installer-done"), "ok") << scene.log();

  EXPECT_EQ(bundleVersion(scene.target()), "0.4.0");
  EXPECT_TRUE(fs::exists(scene.home() + "/started-0.4.0")) << "the new version confirmed its start";
  EXPECT_TRUE(entries(scene.tmp(), "corvane-update-").empty()) << "the stage directory is gone";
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
  EXPECT_NE(scene.log().find("更新失败，已恢复原版本：新程序提前退出：exit status 3"), std::string::npos)
      << scene.log();

  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");
  EXPECT_TRUE(UpdateScene::waitFor(scene.home() + "/reopened-0.3.1", std::chrono::seconds(20)))
      << "the old version is reopened";
  auto previous = entries(scene.home() + "/Applications", ".corvane-previous-");
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(bundleVersion(previous[0] + "/failed.app"), "0.4.0");
  EXPECT_FALSE(fs::exists(previous[0] + "/Corvane.app"));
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
    fs::remove(scene.home() + "/installer-done");
    std::vector<std::string> args{"--corvane-install-update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = runTool(Context::background(), exe, args);
    ASSERT_TRUE(r.has_value());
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
  testing::writeText(stage + "/Corvane.app/Contents/MacOS/extra", "#!/bin/sh\n");
  fs::remove(scene.home() + "/installer-done");
  auto r = runTool(Context::background(), exe,
                   {"--corvane-install-update", pid, scene.target(), stage + "/Corvane.app", "0.4.0", stage});
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(r->output.find("更新校验失败：" + scene.target() + "/Contents/MacOS/codesign "), std::string::npos)
      << r->output;
  EXPECT_NE(r->output.find("file added: Contents/MacOS/extra"), std::string::npos) << r->output;
  EXPECT_EQ(bundleVersion(scene.target()), "0.3.1");
  EXPECT_TRUE(entries(scene.home() + "/Applications", ".corvane-previous-").empty());
}

}  // namespace
}  // namespace corvane::updater
