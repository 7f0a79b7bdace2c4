// A whole machine for one self-update: a temporary home with Corvane installed
// in ~/Applications, a private temporary directory, a signing key trusted by
// the test copies of the tools, and an HTTPS release origin on 127.0.0.1.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "test_support.h"

namespace corvane::updater::testing {

class UpdateScene {
 public:
  UpdateScene();

  std::string home() const { return root_ / "home"; }
  std::string tmp() const { return root_ / "tmp"; }
  std::string target() const { return home() + "/Applications/Corvane.app"; }

  // Installs `version` of the test application (replacing what is there).
  void install(const std::string& version);
  // Publishes `version` on the release origin; `exitAtStart` makes it exit
  // with status 3 when started after an update. Extra resources are "SRC=REL".
  Published serve(const std::string& version, bool exitAtStart = false,
                  std::vector<std::string> resources = {});

  // Runs the installed application's check, download and install; returns its
  // output (standard error and the installer's log included).
  std::string runUpdate();
  // Waits until `path` exists; false after `limit`.
  static bool waitFor(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(90));
  std::string log() const { return readText(root_ / "update.log"); }

  const SigningKey& key() const { return key_; }

 private:
  TempDir root_;
  std::unique_ptr<ScopedEnv> env_[6];
  SigningKey key_;
  std::unique_ptr<corvane::testing::FixtureServer> server_;
};

}  // namespace corvane::updater::testing
