// Shared pieces of the application tests: an in-memory token store that
// counts its calls and can be told to fail.
#pragma once

#include <mutex>
#include <string>

#include "identity/credential_store.h"
#include "platform/failures.h"

namespace corvane::app::testing {

// The methods lock mu_, but the flags and counters are public and read without it: set or read
// them only while no other thread is calling the store.
class FakeStore : public identity::TokenStore {
 public:
  explicit FakeStore(std::string token = "") : token_(std::move(token)) {}

  Result<std::string> Get() override {
    std::lock_guard<std::mutex> lock(mu_);
    // Counted before the failure check, so calls that are told to fail count as well.
    ++gets;
    if (failGet) return fail(storeFailure());
    return token_;
  }
  Status Set(std::string_view token) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++sets;
    // A failing Set leaves the earlier token in place.
    if (failSet) return fail(storeFailure());
    token_ = std::string(token);
    return ok();
  }
  Status Delete() override {
    std::lock_guard<std::mutex> lock(mu_);
    ++deletes;
    if (failDelete) return fail(storeFailure());
    token_.clear();
    return ok();
  }

  // Looks at the token without counting a get and regardless of failGet.
  std::string stored() {
    std::lock_guard<std::mutex> lock(mu_);
    return token_;
  }

  bool failGet = false;
  bool failSet = false;
  bool failDelete = false;
  int gets = 0;
  int sets = 0;
  int deletes = 0;

 private:
  static Error storeFailure() {
    return failures::Failure(failures::kCredentialStore, Error::plain("keyring locked"));
  }
  std::mutex mu_;
  std::string token_;
};

}  // namespace corvane::app::testing
