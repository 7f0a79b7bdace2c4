/*
 * Publishes signed test releases, installs them into a temporary home and runs the installed
 * program against a local HTTPS origin. The constructor creates the directories, key and server
 * first, because the environment variables it sets afterwards carry their paths, public key and
 * address. install() and serve() publish with that same key. A test calls install() before
 * runUpdate(), which starts the program found at target().
 */
#include "e2e_scene.h"

#include <filesystem>
#include <thread>

#include "updater/child.h"
#include "updater/files.h"

namespace corvane::updater::testing {
namespace fs = std::filesystem;

UpdateScene::UpdateScene() {
  fs::create_directories(home() + "/Applications");
  fs::create_directories(tmp());
  key_ = makeSigningKey(root_.path());
  server_ = std::make_unique<corvane::testing::FixtureServer>(corvane::testing::FixtureServer::Scheme::kHttps);
  env_[0] = std::make_unique<ScopedEnv>("HOME", home());
  env_[1] = std::make_unique<ScopedEnv>("TMPDIR", tmp());
  env_[2] = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", home() + "/.config");
  env_[3] = std::make_unique<ScopedEnv>("CORVANE_UPDATER_TEST_PUBKEYS", key_.publicKey);
  env_[4] = std::make_unique<ScopedEnv>("CORVANE_UPDATER_TEST_ORIGIN", server_->url());
  env_[5] = std::make_unique<ScopedEnv>("CORVANE_UPDATER_TEST_CAFILE", server_->caFile());
}

void UpdateScene::install(const std::string& version) {
  const std::string out = root_ / ("installed-" + version);
  // A version is published here once per scene; installing it again reuses that output and just
  // replaces the copy in Applications.
  if (!fs::exists(out)) {
    PublishOptions o;
    o.binary = CORVANE_FAKE_APP;
    publish(version, key_, out, o);
  }
  (void)removeTree(home() + "/Applications");
  fs::create_directories(home() + "/Applications");
  fs::copy(out + "/Corvane.app", target(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

Published UpdateScene::serve(const std::string& version, bool exitAtStart,
                             std::vector<std::string> resources) {
  PublishOptions o;
  o.binary = CORVANE_FAKE_APP;
  o.resources = std::move(resources);
  // The suffix keeps a crashing build apart from a normal build of the same version.
  std::string out = root_ / ("origin-" + version + (exitAtStart ? "-crash" : ""));
  if (exitAtStart) {
    writeText(root_ / "exit-at-start", "exit-at-start");
    // The test application reads this resource when it is started with a receipt path, and then
    // returns 3 without acknowledging the launch.
    o.resources.push_back((root_ / "exit-at-start") + "=Resources/test-mode");
  }
  auto p = publish(version, key_, out, o);
  serveDirectory(*server_, out);
  return p;
}

std::string UpdateScene::runUpdate() {
  // The shell receives the program as $0 and this file as $1. Appending keeps the output of
  // earlier runs.
  const std::string log = root_ / "update.log";
  (void)runTool(Context::background(), "/bin/sh",
                {"-c", "exec \"$0\" --update-now >>\"$1\" 2>&1", target() + "/Contents/MacOS/Corvane", log});
  return readText(log);
}

bool UpdateScene::waitFor(const std::string& path, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace corvane::updater::testing
