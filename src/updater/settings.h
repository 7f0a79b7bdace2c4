// What an updater is built for: its own version, where releases come from,
// who must have signed them, and the platform tools that check and install.
#pragma once

#include <string>

namespace corvane::updater {

// Paths of the platform tools. On macOS these are the system's fixed paths;
// the Linux build uses its own programs of the same names and arguments.
struct ToolPaths {
  std::string codesign;
  std::string spctl;
  std::string plistBuddy;
  std::string hdiutil;
  std::string ditto;
  std::string open;

  // The six tools, each named as on macOS, inside `dir`.
  static ToolPaths inDirectory(const std::string& dir);
};

struct Settings {
  std::string currentVersion;
  std::string origin;     // "https://host[:port]", no path
  std::string caFile;     // PEM roots for the release origin; empty: the system's
  std::string teamId;     // ten characters
  std::string bundleId;   // "com.corvane.client"
  ToolPaths tools;
};

// The settings this program was built with (see defaults.cc).
Settings buildSettings();

// Requirement texts handed to codesign: the disk image's, and the
// application's (which also names the bundle identifier).
std::string imageRequirement(const Settings& s);
std::string appRequirement(const Settings& s);

}  // namespace corvane::updater
