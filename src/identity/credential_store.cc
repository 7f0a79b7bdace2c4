#include "identity/credential_store.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "core/text.h"
#include "identity/secret_schema.h"
#include "platform/failures.h"
#include "platform/process.h"

namespace corvane::identity {
namespace {

Error storeFailure(Error cause) {
  return failures::Failure(failures::kCredentialStore, std::move(cause));
}

std::string trimAsciiSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto begin = s.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(kSpace);
  return std::string(s.substr(begin, end - begin + 1));
}

// Runs the keychain tool once. Yields the finished run when it exited with 0
// or with the not-found status; every other outcome is a store failure.
Result<platform::ProcessResult> runTool(const std::string& tool,
                                        const std::vector<std::string>& args) {
  platform::ProcessOptions options;
  options.timeout = kKeychainToolTimeout;
  auto run = platform::runProcess(Context::background(), tool, args, options);
  if (!run) return fail(storeFailure(run.error()));
  if (run->timedOut) {
    return fail(storeFailure(Error::plain("keychain tool killed after the 5 s limit")));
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

// Cancels `cancellable` unless finish() is called within `limit`.
class Watchdog {
 public:
  Watchdog(GCancellable* cancellable, std::chrono::milliseconds limit)
      : thread_([this, cancellable, limit] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, limit, [this] { return finished_; })) {
            g_cancellable_cancel(cancellable);
          }
        }) {}
  ~Watchdog() { finish(); }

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
  bool finished_ = false;  // guarded by mu_
  std::thread thread_;
};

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

Store::Store(std::string serverURL, std::string toolPath)
    : serverURL_(std::move(serverURL)), toolPath_(std::move(toolPath)) {}

Result<std::string> Store::Get() {
  auto run = runTool(toolPath_, {"find-generic-password", "-s", service(), "-a",
                                 std::string(kKeychainAccount), "-w"});
  if (!run) return fail(run.error());
  if (run->exitStatus == kKeychainNotFound) return std::string();
  return trimAsciiSpace(run->output);
}

Status Store::Delete() {
  auto run = runTool(toolPath_, {"delete-generic-password", "-s", service(), "-a",
                                 std::string(kKeychainAccount)});
  if (!run) return fail(run.error());
  return ok();
}

Status Store::Set(std::string_view token) {
  const std::string svc = service();
  const std::string secret(token);
  const std::string label = "Corvane 登录状态 (" + svc + ")";

  GCancellable* cancellable = g_cancellable_new();
  GError* error = nullptr;
  gboolean stored;
  {
    Watchdog watchdog(cancellable, kKeychainToolTimeout);
    // Replaces the password of an existing item with the same attributes.
    stored = secret_password_store_sync(tokenSecretSchema(), SECRET_COLLECTION_DEFAULT,
                                        label.c_str(), secret.c_str(), cancellable, &error,
                                        kSecretAttrService, svc.c_str(), kSecretAttrAccount,
                                        std::string(kKeychainAccount).c_str(), nullptr);
    watchdog.finish();
  }
  const bool timedOut = g_cancellable_is_cancelled(cancellable);
  g_object_unref(cancellable);

  if (stored) {
    if (error) g_error_free(error);
    return ok();
  }
  std::string why = timedOut ? "secret service did not answer within 5 s"
                             : (error ? error->message : "secret service refused the item");
  if (error) g_error_free(error);
  return fail(storeFailure(Error::plain("secret service: " + why)));
}

}  // namespace corvane::identity
