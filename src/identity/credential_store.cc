#include "identity/credential_store.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "core/text.h"
#include "identity/secret_prompt.h"
#include "identity/secret_schema.h"
#include "platform/failures.h"
#include "platform/process.h"

namespace corvane::identity {
namespace {

Error storeFailure(Error cause) {
  return failures::Failure(failures::kCredentialStore, std::move(cause));
}

// Runs the keychain tool once. Yields the finished run when it exited with 0
// or with the not-found status; every other outcome is a store failure.
// While the tool reports a keyring prompt, the run may last `limits.prompt`
// so that a person can answer it; otherwise `limits.tool` bounds it.
Result<platform::ProcessResult> runTool(const std::string& tool, const std::vector<std::string>& args,
                                        const StoreLimits& limits) {
  platform::ProcessOptions options;
  options.timeout = limits.tool;
  bool prompted = false;
  options.onStderrLine = [&](std::string_view line) -> std::optional<std::chrono::milliseconds> {
    if (line == kPromptShownLine) {
      prompted = true;
      return limits.prompt;
    }
    if (line == kPromptClosedLine) return limits.tool;
    return std::nullopt;
  };
  auto run = platform::runProcess(Context::background(), tool, args, options);
  if (!run) return fail(storeFailure(run.error()));
  if (run->timedOut) {
    return fail(storeFailure(Error::plain(prompted ? "keyring prompt not answered in time"
                                                   : "keychain tool killed after the 5 s limit")));
  }
  if (!run->exited) {
    return fail(storeFailure(
        Error::plain("keychain tool ended by signal " + std::to_string(run->termSignal))));
  }
  if (run->exitStatus != 0 && run->exitStatus != kKeychainNotFound) {
    // The output is deliberately not kept: it may hold part of a token.
    return fail(storeFailure(
        Error::plain("keychain tool exited with status " + std::to_string(run->exitStatus))));
  }
  return run;
}

// Cancels `cancellable` unless finish() is called before the limit passes;
// extend() sets a new limit counted from that moment.
class Watchdog {
 public:
  Watchdog(GCancellable* cancellable, std::chrono::milliseconds limit)
      : deadline_(std::chrono::steady_clock::now() + limit),
        thread_([this, cancellable] {
          std::unique_lock lock(mu_);
          while (!finished_) {
            if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= deadline_) {
              g_cancellable_cancel(cancellable);
              return;
            }
          }
        }) {}
  ~Watchdog() { finish(); }

  void extend(std::chrono::milliseconds limit) {
    {
      std::lock_guard lock(mu_);
      deadline_ = std::chrono::steady_clock::now() + limit;
    }
    cv_.notify_all();
  }

  void finish() {
    {
      std::lock_guard lock(mu_);
      finished_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool finished_ = false;                           // guarded by mu_
  std::chrono::steady_clock::time_point deadline_;  // guarded by mu_
  std::thread thread_;
};

struct PromptWatch {
  Watchdog* watchdog;
  const StoreLimits* limits;
  bool prompted = false;
};

void onPrompt(bool shown, void* data) {
  auto* w = static_cast<PromptWatch*>(data);
  w->prompted = w->prompted || shown;
  w->watchdog->extend(shown ? w->limits->prompt : w->limits->tool);
}

}  // namespace

std::string keychainService(std::string_view serverURL) {
  std::string service(kKeychainServiceBase);
  if (serverURL.empty() || serverURL == kLocalDevelopmentURL) return service;

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(serverURL.data(), serverURL.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length < 16) {
    // SHA-256 is always available in libcrypto; keep the name distinct from
    // the bare one all the same rather than mixing tokens.
    return service + ".endpoint.unavailable";
  }
  return service + ".endpoint." + text::hex(std::span<const unsigned char>(digest, 16));
}

std::string defaultKeychainTool() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (exe.parent_path() / "corvane-keychain").string();
}

Store::Store(std::string serverURL, std::string toolPath, StoreLimits limits)
    : serverURL_(std::move(serverURL)), toolPath_(std::move(toolPath)), limits_(limits) {}

Result<std::string> Store::Get() {
  auto run = runTool(toolPath_, {"find-generic-password", "-s", service(), "-a",
                                 std::string(kKeychainAccount), "-w"},
                     limits_);
  if (!run) return fail(run.error());
  if (run->exitStatus == kKeychainNotFound) return std::string();
  return text::trim(run->output);
}

Status Store::Delete() {
  auto run = runTool(toolPath_, {"delete-generic-password", "-s", service(), "-a",
                                 std::string(kKeychainAccount)},
                     limits_);
  if (!run) return fail(run.error());
  return ok();
}

Status Store::Set(std::string_view token) {
  const std::string svc = service();
  const std::string secret(token);
  const std::string label = "Corvane 登录状态 (" + svc + ")";

  GCancellable* cancellable = g_cancellable_new();
  GError* error = nullptr;
  gboolean stored = FALSE;
  bool prompted = false;
  {
    Watchdog watchdog(cancellable, limits_.tool);
    PromptWatch watch{&watchdog, &limits_};
    // A keyring that must first be created or unlocked shows a prompt; the
    // person answering it gets limits_.prompt instead of the short bound.
    SecretService* service = openObservedSecretService(onPrompt, &watch, cancellable, &error);
    if (service != nullptr) {
      GHashTable* attributes =
          secret_attributes_build(tokenSecretSchema(), kSecretAttrService, svc.c_str(),
                                  kSecretAttrAccount, std::string(kKeychainAccount).c_str(), nullptr);
      SecretValue* value = secret_value_new(secret.c_str(), -1, "text/plain");
      // Replaces the password of an existing item with the same attributes.
      stored = secret_service_store_sync(service, tokenSecretSchema(), attributes,
                                         SECRET_COLLECTION_DEFAULT, label.c_str(), value, cancellable,
                                         &error);
      secret_value_unref(value);
      g_hash_table_unref(attributes);
      g_object_unref(service);
    }
    watchdog.finish();
    prompted = watch.prompted;
  }
  const bool timedOut = g_cancellable_is_cancelled(cancellable);
  g_object_unref(cancellable);

  if (stored) {
    if (error) g_error_free(error);
    return ok();
  }
  std::string why = timedOut ? (prompted ? "keyring prompt not answered in time"
                                          : "secret service did not answer within 5 s")
                             : (error ? error->message : "secret service refused the item");
  if (error) g_error_free(error);
  return fail(storeFailure(Error::plain("secret service: " + why)));
}

}  // namespace corvane::identity
