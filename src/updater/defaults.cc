// The settings this program was built with, and the entry points that use
// them. Compiled twice: into corvane_updater for the product, and with
// CORVANE_UPDATER_TEST_HOOKS into a library only test programs link, where the
// release origin and its trusted certificate may be replaced through the
// environment. The product never reads those variables.
#include <unistd.h>

#include <cstdlib>

#include "platform/userdirs.h"
#include "updater/files.h"
#include "updater/installer.h"
#include "updater/manager.h"
#include "updater/settings.h"

#ifndef CORVANE_VERSION
#error "CORVANE_VERSION must be defined by the build"
#endif

namespace corvane::updater {
namespace {

// A configured directory wins. Otherwise the tools live beside the running
// executable (inside an installed bundle). The product never looks in a build
// tree: a program without its tools refuses to verify anything. Only the test
// copies fall back to the tools this build made.
std::string toolDirectory() {
  std::string dir = CORVANE_UPDATE_TOOLS_DIR;
  if (!dir.empty()) return dir;
  auto exe = executablePath();
#ifdef CORVANE_UPDATER_TEST_HOOKS
  if (!exe) return CORVANE_UPDATE_BUILD_TOOLS_DIR;
#else
  if (!exe) return "/nonexistent";
#endif
  auto resolved = resolvePath(*exe);
  std::string beside = parentDir(resolved ? *resolved : *exe);
#ifdef CORVANE_UPDATER_TEST_HOOKS
  if (access(joinPath(beside, "codesign").c_str(), X_OK) != 0) return CORVANE_UPDATE_BUILD_TOOLS_DIR;
#endif
  return beside;
}

#ifdef CORVANE_UPDATER_TEST_HOOKS
void override(std::string& field, const char* var) {
  const char* v = std::getenv(var);
  if (v != nullptr && *v != '\0') field = v;
}
#endif

}  // namespace

Settings buildSettings() {
  Settings s;
  s.currentVersion = CORVANE_VERSION;
  s.origin = CORVANE_RELEASE_ORIGIN;
  s.caFile = CORVANE_RELEASE_CA_FILE;
  s.teamId = CORVANE_TEAM_ID;
  s.bundleId = CORVANE_BUNDLE_ID;
  s.tools = ToolPaths::inDirectory(toolDirectory());
#ifdef CORVANE_UPDATER_TEST_HOOKS
  override(s.origin, "CORVANE_UPDATER_TEST_ORIGIN");
  override(s.caFile, "CORVANE_UPDATER_TEST_CAFILE");
#endif
  return s;
}

Result<std::shared_ptr<Manager>> Manager::New() {
  auto dir = platform::userConfigDir();
  if (!dir) return corvane::fail(dir.error());
  auto m = create(buildSettings(), joinPath(*dir, "Corvane/updates.json"));
  if (m) (*m)->setNotice(TakeRestoredNote());
  return m;
}

InstallerRun RunInstaller(const std::vector<std::string>& args) {
  return RunInstaller(args, buildSettings());
}

void AcknowledgeLaunch(const std::vector<std::string>& args) {
  AcknowledgeLaunch(args, CORVANE_VERSION);
}

std::string buildVersion() { return CORVANE_VERSION; }

}  // namespace corvane::updater
