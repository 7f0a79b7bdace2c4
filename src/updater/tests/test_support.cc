/*
 * Builds signed release directories for the updater's tests and serves them from a loopback
 * origin. publish() goes through the release script, while makeImage() and placeImage() assemble
 * an image and its manifest step by step, so a test can choose the archive's entries. Both routes
 * start external tools through run(), which turns a failed start or exit into an exception.
 * makeSigningKey() comes first, because its secret file is what the images are signed with.
 * testSettings() then points a manager at the server given to serveDirectory().
 */
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "updater/child.h"
#include "updater/files.h"

namespace corvane::updater::testing {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/corvane-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null byte.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = *resolvePath(buf.data());
}

TempDir::~TempDir() { (void)removeTree(path_); }

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer from getenv. had_
  // keeps a variable that was set but empty apart from one that was unset, so the destructor
  // restores either state.
  if (const char* v = std::getenv(name)) {
    had_ = true;
    old_ = v;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

namespace {
std::string run(const std::string& path, const std::vector<std::string>& args) {
  auto r = runTool(Context::background(), path, args);
  if (!r) throw std::runtime_error(r.error().text());
  if (!r->exit.success()) throw std::runtime_error(path + " failed: " + r->output);
  return r->output;
}
}  // namespace

SigningKey makeSigningKey(const std::string& dir) {
  SigningKey k;
  k.secretFile = dir + "/release.key";
  // -W leaves the secret key without a password, so later signing never waits at a prompt.
  run("/usr/bin/minisign", {"-G", "-W", "-p", dir + "/release.pub", "-s", k.secretFile});
  std::istringstream pub(readText(dir + "/release.pub"));
  std::string line;
  // The public key file opens with a comment line; this read is overwritten by the next, which
  // takes the key itself.
  std::getline(pub, line);
  std::getline(pub, k.publicKey);
  return k;
}

Published publish(const std::string& version, const SigningKey& key, const std::string& out,
                  const PublishOptions& options) {
  // The test application says whatever version it is published as.
  std::string binary = options.binary;
  if (binary.empty()) binary = CORVANE_FAKE_APP;
  ScopedEnv says("CORVANE_FAKE_APP_VERSION", version);
  std::vector<std::string> args{"--binary", binary, "--version", version, "--key", key.secretFile,
                                "--out", out, "--tools", CORVANE_TEST_TOOLS_DIR, "--seal",
                                CORVANE_SEAL_TOOL, "--team", options.team, "--keychain",
                                options.keychain.empty() ? "/usr/bin/true" : options.keychain};
  for (const auto& r : options.resources) {
    args.push_back("--resource");
    args.push_back(r);
  }
  std::string printed = run(CORVANE_PUBLISH_SCRIPT, args);
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  Published p;
  p.out = out;
  // The slice drops as many characters as `out` has, so the printed path must begin with `out`
  // exactly as passed: "/tmp/r/downloads/a.dmg" with "/tmp/r" leaves "/downloads/a.dmg".
  p.imageUrl = printed.substr(out.size());
  p.manifest = readText(out + "/release.json");
  return p;
}

void makeImage(const std::string& root, const std::vector<std::string>& entries,
               const SigningKey& key, const std::string& image) {
  std::vector<std::string> tarArgs{"--format=ustar", "-C", root, "-cf", image + ".tar"};
  tarArgs.insert(tarArgs.end(), entries.begin(), entries.end());
  run("/usr/bin/tar", tarArgs);
  // The signature covers the finished tar, so it is made after the archive and before both are
  // sealed into the image.
  run("/usr/bin/minisign", {"-S", "-s", key.secretFile, "-m", image + ".tar", "-x", image + ".sig"});
  run(CORVANE_SEAL_TOOL, {"image", image + ".tar", image + ".sig", image});
}

Published placeImage(const std::string& version, const std::string& image, const std::string& out) {
  // sha256sum prints the digest as 64 hex digits followed by the file name; only the digits are
  // kept.
  std::string digest = run("/usr/bin/sha256sum", {image}).substr(0, 64);
  // The leading slash lets the same string serve as the manifest's URL and, appended to `out`, as
  // the file's place on disk.
  std::string url = "/downloads/corvane-" + version + "-darwin-universal-" + digest.substr(0, 12) + ".dmg";
  std::filesystem::create_directories(out + "/downloads");
  std::filesystem::copy_file(image, out + url, std::filesystem::copy_options::overwrite_existing);
  std::string size = std::to_string(std::filesystem::file_size(image));
  run(CORVANE_SEAL_TOOL, {"release", version, url, digest, size, "-", out + "/release.json"});
  return {out, url, readText(out + "/release.json")};
}

void serveDirectory(corvane::testing::FixtureServer& server, const std::string& dir) {
  server.fallback([dir](const httplib::Request& req, httplib::Response& res) {
    // Without this test a request could climb out of `dir`. It also refuses a harmless name such
    // as "a..b".
    if (req.path.find("..") != std::string::npos) {
      res.status = 404;
      return;
    }
    std::string file = dir + req.path;
    if (!std::filesystem::is_regular_file(file)) {
      res.status = 404;
      return;
    }
    res.status = 200;
    // Streamed from the file, so large images are never held in memory.
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
    // The provider runs after this handler has returned, so the lambda shares ownership of the
    // stream.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    res.set_content_provider(size, "application/octet-stream",
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               // Each call sends at most 1 MiB and the server asks again from the
                               // new offset: a 2.5 MiB file takes calls of 1, 1 and 0.5 MiB.
                               // Returning false ends the transfer.
                               std::vector<char> buf(std::min<std::size_t>(length, 1 << 20));
                               in->seekg(static_cast<std::streamoff>(offset));
                               in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
                               return in->gcount() > 0 &&
                                      sink.write(buf.data(), static_cast<std::size_t>(in->gcount()));
                             });
  });
}

Settings testSettings(const corvane::testing::FixtureServer& server, const std::string& version) {
  Settings s;
  s.currentVersion = version;
  s.origin = server.url();
  s.caFile = server.caFile();
  s.teamId = CORVANE_TEAM_ID;
  s.bundleId = "com.corvane.client";
  s.tools = ToolPaths::inDirectory(CORVANE_TEST_TOOLS_DIR);
  return s;
}

}  // namespace corvane::updater::testing
