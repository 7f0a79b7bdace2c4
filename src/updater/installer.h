// Installing a prepared update: the installer run of this same executable,
// the bundle swap with rollback, and the new version's launch receipt.
//
// The running application starts its own executable with the installer
// arguments and quits. The installer waits for it to end, moves the installed
// bundle aside into a previous-version directory next to it, moves a fresh
// verified copy of the candidate into place and starts it with the receipt
// arguments. The new version writes its version into the receipt once its
// interface has started; without that receipt within 45 seconds, or when the
// new program ends first, the old bundle is put back and reopened.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "updater/settings.h"

namespace corvane::updater {

inline constexpr char kInstallArg[] = "--corvane-install-update";
inline constexpr char kReceiptArg[] = "--corvane-update-receipt";
inline constexpr char kReceiptName[] = "launch-ready";

// Result of RunInstaller: `ran` when the arguments named an installer run
// (the process then ends with status 0), with that run's error if any.
struct InstallerRun {
  bool ran = false;
  std::optional<Error> error;
};

// Called first at process entry with the arguments after the program path.
InstallerRun RunInstaller(const std::vector<std::string>& args);
InstallerRun RunInstaller(const std::vector<std::string>& args, const Settings& settings);

// The bundle holding the running executable, when it is installed in
// /Applications or ~/Applications and its folder is writable.
Result<std::string> installedApp();
// The same for a given executable path and home directory.
Result<std::string> installedApp(const std::string& executable, const std::string& home);

// The steps of a swap, replaceable for tests.
struct SwapSteps {
  std::function<Result<void>(const Context&, const std::string& from, const std::string& to)> copy;
  std::function<Result<void>(const Context&, const std::string& app, const std::string& version)>
      verify;
  std::function<Result<void>(const Context&, const std::string& target, const std::string& version,
                             const std::string& stage)>
      launch;
  std::function<void(const std::string& target)> reopen;
};

// Copies the candidate next to the target, verifies it, moves the target into
// a new previous-version directory, moves the copy into place and launches it;
// when moving into place or launching fails, the failed bundle is moved aside
// as failed.app, the backup is restored and reopened. On success the stage
// directory is removed.
Result<void> replaceWith(const Context& ctx, const std::string& target,
                         const std::string& candidate, const std::string& version,
                         const std::string& stage, const SwapSteps& steps);

// replaceWith with the real steps: ditto, the full application check,
// launchAndAwait, and `open` on the restored bundle.
Result<void> replaceAndLaunch(const Context& ctx, const Settings& settings,
                              const std::string& target, const std::string& candidate,
                              const std::string& version, const std::string& stage);

// Starts target/Contents/MacOS/Corvane with the receipt arguments as a
// process of its own and waits up to 45 seconds for stage/launch-ready to
// hold exactly `version`. The program is killed when it fails to confirm.
Result<void> launchAndAwait(const Context& ctx, const std::string& target,
                            const std::string& version, const std::string& stage);

// Writes the current version into the receipt named by the receipt
// arguments, when they name launch-ready inside a corvane-update- directory
// directly in the temporary directory. Silent on every failure.
void AcknowledgeLaunch(const std::vector<std::string>& args);
// This build's version.
std::string buildVersion();
void AcknowledgeLaunch(const std::vector<std::string>& args, const std::string& currentVersion);

}  // namespace corvane::updater
