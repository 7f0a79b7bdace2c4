// Where the session token is kept when the user stays signed in.
//
// One item per service address, so tokens of different team services never
// mix: service name "com.corvane.client" for the local development address
// (and for an unresolved, empty address), otherwise "com.corvane.client" +
// ".endpoint." + the first 16 bytes of SHA-256(address) in lower-case hex;
// account "team-session".
//
// Reading and deleting run the keychain tool (arguments of the macOS
// `security` tool; exit status 44 means "no such item") as a child process
// with a fresh 5-second limit that no caller can shorten or cancel. Writing
// goes through the Secret Service in process, also bounded to 5 seconds, so
// the token never appears in a child's arguments. The 5 seconds bound a tool
// or service that hangs, not a person: while the keyring shows a prompt (to
// create or unlock it) the run or write may take up to 2 minutes. The
// output's surrounding Unicode white space is not part of the token. Every failure is
// "[CV_CREDENTIAL_STORE]" with the underlying error as cause. Nothing is
// retried; no state is kept between calls.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/error.h"

namespace corvane::identity {

// What the session runtime holds; a test may substitute its own.
class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The stored token, or empty text when there is none.
  virtual Result<std::string> Get() = 0;
  // Stores or replaces the token.
  virtual Status Set(std::string_view token) = 0;
  // Removes the token; success when there is none.
  virtual Status Delete() = 0;
};

inline constexpr std::string_view kKeychainServiceBase = "com.corvane.client";
inline constexpr std::string_view kKeychainAccount = "team-session";
inline constexpr std::string_view kLocalDevelopmentURL = "http://127.0.0.1:8088";
inline constexpr std::chrono::milliseconds kKeychainToolTimeout{5000};
// How long a keyring prompt (creating or unlocking the keyring) may wait for
// the person to answer it.
inline constexpr std::chrono::milliseconds kKeyringPromptTimeout{120000};

struct StoreLimits {
  std::chrono::milliseconds tool = kKeychainToolTimeout;    // each run or write
  std::chrono::milliseconds prompt = kKeyringPromptTimeout;  // while a prompt is shown
};
// Exit status of the keychain tool for "no such item".
inline constexpr int kKeychainNotFound = 44;

// The keychain service name for a normalized service address.
std::string keychainService(std::string_view serverURL);

// The installed keychain tool: "corvane-keychain" beside the running
// executable. Empty when the executable's path cannot be read.
std::string defaultKeychainTool();

class Store final : public TokenStore {
 public:
  // `serverURL`: the normalized service address (empty when unresolved).
  // `toolPath`: the keychain tool to run for Get and Delete.
  // `limits`: tests shorten them.
  explicit Store(std::string serverURL, std::string toolPath = defaultKeychainTool(),
                 StoreLimits limits = {});

  const std::string& ServerURL() const { return serverURL_; }
  std::string service() const { return keychainService(serverURL_); }

  Result<std::string> Get() override;
  Status Set(std::string_view token) override;
  Status Delete() override;

 private:
  std::string serverURL_;
  std::string toolPath_;
  StoreLimits limits_;
};

}  // namespace corvane::identity
