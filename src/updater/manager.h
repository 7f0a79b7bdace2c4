// The update manager: the state of self-update for the running application.
//
// It reads the release manifest from the release origin, decides whether a
// newer version exists, downloads and verifies that version into a stage
// directory, and starts the installer. Check, download and install are
// exclusive: while one runs (phase checking, downloading or installing) the
// others fail at once with "更新操作正在进行". Check and download run on the
// calling thread; a check with automatic download performs the download
// inside the same call.
//
// Thread-safe. `mu_` guards the status, the accepted release, the stage and
// the candidate; it is held only for short reads and writes, never across
// network traffic or tool runs, except that SetPreferences holds it across
// its file write.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "platform/http.h"
#include "updater/release.h"
#include "updater/settings.h"

namespace corvane::updater {

struct Preferences {
  bool autoCheck = true;
  bool autoDownload = false;
};
CORVANE_RECORD(Preferences, autoCheck, autoDownload)

// The update status shown to the interface.
struct Status {
  std::string currentVersion;
  std::string version;
  bool available = false;
  std::string phase = "idle";
  std::string message;
  std::int64_t downloaded = 0;
  std::int64_t total = 0;
  std::vector<std::string> notes;  // never null on the wire
  Preferences preferences;
  // Why the previous update was rolled back; carried by one status read only.
  std::string notice;
};
CORVANE_RECORD(Status, currentVersion, version, available, phase, message, downloaded, total,
               notes, preferences, notice)

// A status together with the error of the operation that produced it; the
// status is the one at the end of the operation, also on failure.
struct StatusResult {
  Status status;
  std::optional<Error> error;
};

inline constexpr char kMsgBusy[] = "更新操作正在进行";
inline constexpr char kMsgRedirect[] = "更新地址不允许重定向";
inline constexpr char kMsgReady[] = "更新包已就绪";
inline constexpr std::size_t kMaxManifestBytes = 65536;

class Manager {
 public:
  // The manager of this program: build settings, preferences in
  // <user config dir>/Corvane/updates.json.
  static Result<std::shared_ptr<Manager>> New();
  // The same with explicit settings and preferences path. Fails when the
  // preferences file exists but cannot be read, or does not decode
  // ("更新设置文件损坏，请检查updates.json").
  static Result<std::shared_ptr<Manager>> create(Settings settings, std::string prefsPath);

  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // A copy of the status.
  Status GetStatus() const;
  // The status for the interface: the first call after a notice was set
  // also carries it, later ones do not.
  Status TakeStatus();
  // What the next TakeStatus tells once (see TakeRestoredNote).
  void setNotice(std::string notice);
  // Stores the preferences (atomically: a failed write leaves the old file
  // and the status preferences as they were).
  StatusResult SetPreferences(const Preferences& prefs);
  // The release check; see the class comment for automatic download.
  StatusResult Check(const Context& ctx);
  // Downloads and verifies the accepted release into a new stage directory.
  // On success the previous stage directory is removed; on failure the new
  // one is, and an earlier prepared stage is kept.
  StatusResult Download(const Context& ctx);
  // Starts the installer for the prepared release (phase ready only). On
  // success the caller quits the application; the phase stays installing.
  Result<void> Install(const Context& ctx);

  // Steps of the operations above, public for tests.

  // Enters a busy phase unless one is running.
  Result<void> begin(const std::string& phase);
  // Enters phase error with the error's text.
  StatusResult fail(const Error& err);
  // Downloads the release's image to `imagePath` (created exclusively, 0600),
  // counting, hashing and recording progress in one pass, reading at most
  // size + 1 bytes, then flushing it to disk.
  Result<void> fetch(const Context& ctx, const std::string& imagePath, const Release& release);
  // Checks the image's signature, mounts it, checks the application inside,
  // copies it to stage/Corvane.app and checks the copy; the image is always
  // detached again. Returns the copy's path.
  Result<std::string> prepareCandidate(const Context& ctx, const std::string& image,
                                       const std::string& stage, const std::string& version);

  const Settings& settings() const { return settings_; }
  // The prepared stage directory and candidate (empty when none).
  std::string stage() const;
  std::string candidate() const;

 private:
  Manager(Settings settings, std::string prefsPath);

  void progress(std::size_t n);

  const Settings settings_;
  const std::string config_;            // preferences file
  const platform::HttpClient client_;   // all update traffic

  mutable std::mutex mu_;
  Status status_;                  // guarded by mu_
  std::optional<Release> release_; // guarded by mu_
  std::string stage_;              // guarded by mu_
  std::string candidate_;          // guarded by mu_
  // The release candidate_ was prepared from; a candidate counts as prepared
  // only for that release.
  std::optional<Release> prepared_;  // guarded by mu_
  std::string notice_;             // guarded by mu_
};

// Whether an answer status is a redirect the updater refuses.
bool isRedirect(int status);

}  // namespace corvane::updater
