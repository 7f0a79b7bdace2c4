// A stand-in for the corvane executable inside a test bundle. It enters the
// updater exactly as the application's entry does — RunInstaller first, the
// six update operations on an operation table — and otherwise:
//   --update-now           checks, downloads and installs, then quits;
//   --corvane-update-receipt PATH
//                          acknowledges the launch (as the interface does once
//                          it has the session state), then keeps running until
//                          the installer has removed the stage directory;
//   no arguments           records that it was opened, then exits.
// Its version is the bundle's CFBundleShortVersionString. When the bundle
// holds Contents/Resources/test-mode with "exit-at-start", it exits with
// status 3 when started with the receipt arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "updater/files.h"
#include "updater/installer.h"
#include "app/update_operations.h"
#include "updater/settings.h"

using namespace corvane;
using namespace corvane::updater;

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string bundleVersion(const std::string& bundle) {
  std::string plist = readText(bundle + "/Contents/Info.plist");
  auto key = plist.find("<key>CFBundleShortVersionString</key>");
  auto open = plist.find("<string>", key);
  auto close = plist.find("</string>", open);
  if (key == std::string::npos || open == std::string::npos || close == std::string::npos) return "";
  return plist.substr(open + 8, close - open - 8);
}

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void mark(const std::string& name, const std::string& text) {
  const char* home = std::getenv("HOME");
  std::ofstream(std::string(home ? home : "/tmp") + "/" + name) << text;
}

void logLine(const std::string& text) {
  std::time_t t = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", std::localtime(&t));
  std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    // Outside a bundle (being published) it is the version it is published as.
    const char* v = std::getenv("CORVANE_FAKE_APP_VERSION");
    auto exe = resolvePath(*executablePath());
    std::string inBundle = bundleVersion(parentDir(parentDir(parentDir(*exe))));
    std::printf("%s\n", inBundle.empty() ? (v ? v : "") : inBundle.c_str());
    return 0;
  }
  if (auto recovered = RecoverInterruptedInstall()) {
    logLine(recovered->message);
    mark("recovered", recovered->message);
    const std::string restored = recovered->target + "/Contents/MacOS/Corvane";
    if (*resolvePath(restored) != *executablePath()) {
      execv(restored.c_str(), argv);
      return 4;
    }
  }
  auto exe = resolvePath(*executablePath());
  const std::string bundle = parentDir(parentDir(parentDir(*exe)));
  Settings settings = buildSettings();
  settings.currentVersion = bundleVersion(bundle);

  // CORVANE_FAKE_APP_PAUSE_BETWEEN_RENAMES holds the installer with no
  // application installed, for a test to kill it there.
  std::function<void()> betweenRenames;
  if (std::getenv("CORVANE_FAKE_APP_PAUSE_BETWEEN_RENAMES") != nullptr) {
    betweenRenames = [] {
      mark("between-renames", std::to_string(getpid()));
      std::this_thread::sleep_for(std::chrono::seconds(60));
    };
  }
  if (!args.empty() && args[0] == kInstallArg) mark("installer-pid", std::to_string(getpid()));
  InstallerRun installer = RunInstaller(args, settings, betweenRenames);
  if (installer.ran) {
    if (installer.error) logLine(installer.error->text());
    mark("installer-done", installer.error ? installer.error->text() : "ok");
    return 0;
  }

  bool quit = false;
  app::OperationTable table;
  registerUpdateOperations(
      table, [] { return Context::background(); }, args, [&quit] { quit = true; },
      [settings]() -> Result<std::shared_ptr<Manager>> {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        return Manager::create(settings, std::string(config ? config : "/nonexistent") + "/Corvane/updates.json");
      },
      settings.currentVersion);

  if (args.size() == 2 && args[0] == kReceiptArg) {
    const std::string mode = readText(bundle + "/Contents/Resources/test-mode");
    if (mode == "exit-at-start") return 3;
    if (mode == "silent") {
      // Started, never confirms: the installer is left waiting.
      mark("silent-" + settings.currentVersion, std::to_string(getpid()));
      std::this_thread::sleep_for(std::chrono::seconds(60));
      return 0;
    }
    (void)table.invoke("AcknowledgeUpdateLaunch", "");
    mark("started-" + settings.currentVersion, std::to_string(nowMs()));
    // Keep running until the installer has seen the receipt and removed the
    // stage directory (at most 20 s), as the real application keeps running.
    const std::string stage = parentDir(args[1]);
    for (int i = 0; i < 400 && std::filesystem::exists(stage); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  if (args.size() == 1 && args[0] == "--update-now") {
    for (const char* op : {"CheckForUpdate", "DownloadUpdate"}) {
      auto r = table.invoke(op, "");
      std::printf("%s: %s\n", op, r ? r->dump().c_str() : r.error().text().c_str());
      if (!r) return 1;
    }
    std::printf("install-start %lld\n", nowMs());
    std::fflush(stdout);
    auto r = table.invoke("InstallUpdate", "");
    std::printf("InstallUpdate: %s quit=%d\n", r ? "ok" : r.error().text().c_str(), quit ? 1 : 0);
    return r ? 0 : 1;
  }
  mark("reopened-" + settings.currentVersion, std::to_string(nowMs()));
  return 0;
}
