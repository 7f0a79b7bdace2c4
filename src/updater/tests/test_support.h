// Helpers for the updater's tests: private temporary directories, a signing
// key made at run time, releases built with the real release script, and a
// loopback release origin serving them.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture_server.h"
#include "updater/settings.h"

namespace corvane::updater::testing {

// A new directory removed (with everything in it) on destruction. The path
// has its symbolic links resolved.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A minisign key pair without a password, made with the minisign tool.
struct SigningKey {
  std::string secretFile;
  std::string publicKey;  // the base64 line
};
SigningKey makeSigningKey(const std::string& dir);

struct Published {
  std::string out;      // release directory (release.json, downloads/, Corvane.app)
  std::string imageUrl; // path of the image on the origin
  std::string manifest; // release.json text
};

struct PublishOptions {
  std::string binary;  // default: /usr/bin/true, an executable of this machine
  std::string keychain;  // the keyring tool to ship; default: /usr/bin/true
  std::vector<std::string> resources;  // "SRC=REL"
  std::string team = CORVANE_TEAM_ID;
};

// Runs the release script; throws std::runtime_error with its output on failure.
Published publish(const std::string& version, const SigningKey& key, const std::string& out,
                  const PublishOptions& options = {});

// Builds a signed image from the entries (relative to `root`) with tar, the
// key and corvane-seal, the way the release script does.
void makeImage(const std::string& root, const std::vector<std::string>& entries,
               const SigningKey& key, const std::string& image);

// Places `image` on the release directory `out` under its trusted name for
// `version` and writes release.json naming it.
Published placeImage(const std::string& version, const std::string& image, const std::string& out);

// Serves every file below `dir` at its relative path.
void serveDirectory(corvane::testing::FixtureServer& server, const std::string& dir);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

// Settings for a manager talking to `server` with the test copies of the tools.
Settings testSettings(const corvane::testing::FixtureServer& server,
                      const std::string& version = "0.3.1");

}  // namespace corvane::updater::testing
