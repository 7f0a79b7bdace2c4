/*
 * Builds per-user directory paths from environment variables as text only: nothing is created or
 * checked on disk. Config and data lookups share one helper, which prefers an absolute XDG value
 * and otherwise joins a fixed suffix onto $HOME.
 */
#include "platform/userdirs.h"

#include <cstdlib>

namespace corvane::platform {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  // getenv gives null for an unset variable, which std::string cannot be built from, so unset and
  // empty look alike to callers.
  return v == nullptr ? std::string() : std::string(v);
}

Result<std::string> xdgOrHome(const char* var, const char* underHome) {
  std::string dir = env(var);
  if (!dir.empty() && dir.front() == '/') return dir;
  std::string home = env("HOME");
  if (home.empty()) {
    return fail(Error::plain(std::string("neither $") + var + " nor $HOME are defined"));
  }
  return home + "/" + underHome;
}

}  // namespace

Result<std::string> userHomeDir() {
  std::string home = env("HOME");
  if (home.empty()) return fail(Error::plain("$HOME is not defined"));
  return home;
}

Result<std::string> userConfigDir() { return xdgOrHome("XDG_CONFIG_HOME", ".config"); }

Result<std::string> userDataDir() { return xdgOrHome("XDG_DATA_HOME", ".local/share"); }

Result<std::string> tempDir() {
  std::string dir = env("TMPDIR");
  if (!dir.empty() && dir.front() == '/') return dir;
  return std::string("/tmp");
}

}  // namespace corvane::platform
