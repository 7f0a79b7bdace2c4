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

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "updater/settings.h"

namespace corvane::updater {

inline constexpr char kInstallArg[] = "--corvane-install-update";
inline constexpr char kReceiptArg[] = "--corvane-update-receipt";
inline constexpr char kReceiptName[] = "launch-ready";
// Beside the install place: the lock every installer holds for its whole swap,
// and the journal of a swap whose new version has not confirmed its start.
inline constexpr char kInstallLockName[] = ".corvane-install.lock";
inline constexpr char kJournalName[] = ".corvane-update-journal";
// Beside the install place: why the previous version was put back, for the
// restored program to show once.
inline constexpr char kRestoredNoteName[] = ".corvane-update-restored";

// Written before the installed bundle is moved aside; removed when the new
// version confirmed its start or the old one was put back.
struct InstallJournal {
  std::string target;   // the install place, <folder>/Corvane.app
  std::string backup;   // <folder>/.corvane-previous-*/Corvane.app
  std::string version;  // the version being installed
  std::int64_t time = 0;  // when the swap began, Unix milliseconds
};
CORVANE_RECORD(InstallJournal, target, backup, version, time)

// Longest time a new version has to confirm its start.
inline constexpr std::chrono::seconds kLaunchConfirmLimit{45};

// Result of RunInstaller: `ran` when the arguments named an installer run
// (the process then ends with status 0), with that run's error if any.
struct InstallerRun {
  bool ran = false;
  std::optional<Error> error;
};

// Called first at process entry with the arguments after the program path.
InstallerRun RunInstaller(const std::vector<std::string>& args);
// Before swapping it waits for the application to end, then holds the lock
// beside the install place for the whole swap and refuses unless the
// candidate is newer than the version installed at that moment.
InstallerRun RunInstaller(const std::vector<std::string>& args, const Settings& settings,
                          const std::function<void()>& betweenRenames = {});

// Run first at every start of the program: when an installer ended without
// confirming the new version (killed, or the machine stopped) and its journal
// in `folder` is older than the launch-confirmation limit, the previous
// version is put back at the install place and the unconfirmed one is kept
// beside it as failed.app. Nothing happens while an installer holds the lock.
// Says what was restored, and where, when it did something.
struct RecoveredInstall {
  std::string message;
  std::string target;
};
std::optional<RecoveredInstall> RecoverInterruptedInstall(
    const std::string& folder, std::chrono::milliseconds limit = kLaunchConfirmLimit);
// The same for /Applications and ~/Applications.
std::optional<RecoveredInstall> RecoverInterruptedInstall();

// Reads and removes the note left beside the running bundle's install place
// when an update was rolled back (by the installer or at start-up); empty
// when there is none. Both rollbacks write it before the restored version
// starts, so that version tells the user why it is back.
std::string TakeRestoredNote();
// The same for an install folder.
std::string TakeRestoredNote(const std::string& folder);

// The version in `bundle`/Contents/Info.plist, read with the platform tool.
Result<std::string> bundleVersion(const Context& ctx, const Settings& settings,
                                  const std::string& bundle);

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
  // Called between moving the installed bundle aside and moving the new one
  // into place (the moment with no application installed); may be empty.
  std::function<void()> betweenRenames;
};

// Copies the candidate next to the target, verifies it, writes the journal,
// moves the target into a new previous-version directory, moves the copy into
// place and launches it; a confirmed launch removes the journal;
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
                              const std::string& version, const std::string& stage,
                              const std::function<void()>& betweenRenames = {});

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
