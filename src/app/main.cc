// Process entry of the desktop client.
//
// Order: the arguments first go to the update installer (an installer run
// never opens a window); otherwise the App is started and handed to a shell:
// the desktop window by default, or the loopback browser shell with --serve
// (development and end-to-end tests).

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/operations.h"
#include "core/context.h"
#include "shell/assets.h"
#include "shell/serve.h"
#include "shell/window.h"
#include "updater/files.h"
#include "updater/installer.h"
#include "updater/settings.h"

namespace {

// One line on standard error, prefixed with the local date and time.
void logLine(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  std::cerr << stamp << ' ' << text << std::endl;
}

// The update installer sees the arguments first. An installer run never
// opens a window: its error, if any, is logged once and the exit status is 0.
std::optional<int> runInstallerIfAsked(const std::vector<std::string>& args) {
  const corvane::updater::InstallerRun run = corvane::updater::RunInstaller(args);
  if (!run.ran) return std::nullopt;
  if (run.error) logLine(run.error->text());
  return 0;
}

// The arguments left for the shell: the launch receipt pair that a freshly
// installed version is started with belongs to the update operations.
std::vector<std::string> shellArguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == corvane::updater::kReceiptArg) {
      ++i;
      continue;
    }
    out.push_back(args[i]);
  }
  return out;
}

constexpr const char* kUsage = "用法：corvane、corvane --version 或 corvane --serve [127.0.0.1:端口]";

// The desktop window. Exit status 1 with one logged line when it cannot
// start (for example without a display).
int runWindow(const std::vector<std::string>& allArgs) {
  corvane::app::AppOptions appOptions;
  appOptions.arguments = allArgs;
  appOptions.quit = [] { corvane::shell::requestQuit(); };
  corvane::app::App app(std::move(appOptions));
  corvane::app::OperationTable operations;
  app.bindOperations(operations);

  corvane::shell::WindowOptions options;
  options.assets = &corvane::shell::builtInAssets();
  options.onStartup = [&app](const corvane::Context& ctx) { app.startup(ctx); };
  options.onShutdown = [&app](const corvane::Context& ctx) { app.shutdown(ctx); };
  auto shown = corvane::shell::runWindow(options, operations);
  if (!shown) {
    logLine(shown.error().text());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> allArgs(argv + 1, argv + argc);
  if (allArgs.size() == 1 && allArgs[0] == "--version") {
    std::cout << corvane::updater::buildSettings().currentVersion << std::endl;
    return 0;
  }
  if (auto recovered = corvane::updater::RecoverInterruptedInstall()) {
    logLine(recovered->message);
    // This program may be the version that was just moved aside: the restored
    // one takes over with the same arguments.
    const std::string restored = recovered->target + "/Contents/MacOS/Corvane";
    auto self = corvane::updater::executablePath();
    auto resolvedRestored = corvane::updater::resolvePath(restored);
    if (self && resolvedRestored && *self != *resolvedRestored) {
      ::execv(restored.c_str(), argv);
      logLine("无法启动恢复的版本：" + restored);
    }
  }
  if (auto status = runInstallerIfAsked(allArgs)) return *status;
  const std::vector<std::string> args = shellArguments(allArgs);

  if (args.empty()) return runWindow(allArgs);
  if (args[0] != "--serve") {
    logLine(std::string("未知参数：") + args[0] + "；" + kUsage);
    return 1;
  }
  if (args.size() > 2) {
    logLine(std::string("参数过多；") + kUsage);
    return 1;
  }

  // SIGINT and SIGTERM are taken synchronously by the shell; block them
  // before any thread exists so that every thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // The context of the "window": cancelled when the shell stops, which ends
  // the requests still in flight.
  const corvane::Context window = corvane::Context::background().withCancel();
  corvane::app::AppOptions appOptions;
  appOptions.arguments = allArgs;
  // After a successful install the process ends as on SIGTERM.
  appOptions.quit = [] { ::kill(::getpid(), SIGTERM); };
  corvane::app::App app(std::move(appOptions));
  app.startup(window);
  corvane::app::OperationTable operations;
  app.bindOperations(operations);

  corvane::shell::ServeOptions options;
  if (args.size() == 2) options.address = args[1];
  auto served = corvane::shell::serveUntilSignal(operations, options, std::cout,
                                                 [&window] { window.cancel(); });
  app.shutdown(window);
  if (!served) {
    logLine(served.error().text());
    return 1;
  }
  return 0;
}
