// The session runtime: the one session token of the process.
//
// It answers who is signed in (or that the first workspace must be created),
// signs in, creates the first workspace, signs out, performs the forced
// password change, and lends the token to every other operation through
// identityCall / businessCall. The token lives in memory for the life of the
// process and, when the user chose to stay signed in, in the credential
// store. Whenever the service says the session is no longer valid (an error
// that is, or wraps, identity::ErrSessionExpired) the token is forgotten in
// memory and in the store.
//
// A runtime created with an initialization error (the service address could
// not be resolved) returns that error, unchanged, from every operation and
// wrapped call, for good.
//
// Thread safety: every operation may run on any thread at once. `mu_` guards
// `token_` and every call into the store (a store call may hold it for up to
// its own time limit); service requests run outside the lock, so several may
// be in flight with the same token.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "identity/client.h"
#include "identity/credential_store.h"
#include "identity/errors.h"
#include "identity/records.h"

namespace corvane::app {

// The interface's view of the session. `user` is left out of the JSON when
// not authenticated.
struct AuthState {
  bool setupRequired = false;
  bool authenticated = false;
  std::optional<identity::Principal> user;
};
void to_json(Json& j, const AuthState& v);
void from_json(const Json& j, AuthState& v);

struct AuthLoginInput {
  std::string username;
  std::string password;
  bool remember = false;  // keep the token in the credential store
};
CORVANE_RECORD(AuthLoginInput, username, password, remember)

struct AuthBootstrapInput {
  std::string workspaceName;
  std::string displayName;
  std::string username;
  std::string password;
  bool remember = false;
};
CORVANE_RECORD(AuthBootstrapInput, workspaceName, displayName, username, password, remember)

class AuthRuntime {
 public:
  // `client` and `store` must not be null. `initializationErr`, when set,
  // disables the runtime (see the file comment).
  AuthRuntime(std::shared_ptr<const identity::Client> client,
              std::shared_ptr<identity::TokenStore> store,
              std::optional<Error> initializationErr = std::nullopt);

  const std::optional<Error>& initializationError() const { return initializationErr_; }
  const identity::Client& client() const { return *client_; }

  // The known token: the in-memory one, else the store's (which may be
  // empty). A store failure is returned and the memory stays empty, so the
  // next call asks the store again.
  Result<std::string> loadToken();
  // Keeps `token` in memory; with `remember` also in the store, otherwise the
  // store's item (from an earlier remembered session) is deleted. On a store
  // failure the in-memory token is left as it was.
  Status saveToken(const std::string& token, bool remember);
  // Forgets the in-memory token first, then deletes the store's item; the
  // memory is cleared even when the store fails.
  Status clearToken();
  // clearToken(), but only while `used` is still the known token: a refusal
  // of an older session (a slow request that comes back after the user
  // signed in again) must not end the new one.
  Status clearTokenIfCurrent(const std::string& used);

  // Bound operations.
  Result<AuthState> GetAuthState(const Context& ctx);
  Result<AuthState> LoginIdentity(const Context& ctx, const AuthLoginInput& input);
  Result<AuthState> BootstrapIdentity(const Context& ctx, const AuthBootstrapInput& input);
  // Signs out at the service under a context of its own (the identity
  // client's time limit still applies), so closing the window does not cut
  // the request short; ends signed out locally whatever the service says.
  Status LogoutIdentity();
  // On success the token is cleared: the user signs in again.
  Status ChangeCurrentPassword(const Context& ctx, const identity::ChangePasswordInput& input);

  // Runs one token-bearing request. `request(token)` performs it and returns
  // a Result<T> or Status. Without a token the answer is
  // identity::ErrSessionExpired() itself and nothing is sent; a
  // session-expired error from the request clears the token it was made
  // with, unless another has replaced it meanwhile. The request's result and
  // error are returned unchanged.
  template <class F>
  std::invoke_result_t<F&, const std::string&> identityCall(F&& request) {
    return tokenCall(request);
  }
  template <class F>
  std::invoke_result_t<F&, const std::string&> businessCall(F&& request) {
    return tokenCall(request);
  }

 private:
  template <class F>
  std::invoke_result_t<F&, const std::string&> tokenCall(F& request) {
    using R = std::invoke_result_t<F&, const std::string&>;
    auto token = loadToken();
    if (!token) return R(std::unexpect, std::move(token.error()));
    if (token->empty()) return R(std::unexpect, identity::ErrSessionExpired());
    R result = request(*token);
    if (!result && result.error().is(identity::kErrSessionExpired)) (void)clearTokenIfCurrent(*token);
    return result;
  }

  // Stores a fresh session; when the store refuses it, signs that session
  // out at the service so it is not left orphaned.
  Result<AuthState> adoptSession(const identity::Session& session, bool remember);

  const std::shared_ptr<const identity::Client> client_;
  const std::shared_ptr<identity::TokenStore> store_;
  const std::optional<Error> initializationErr_;

  std::mutex mu_;
  std::string token_;  // guarded by mu_; empty when none is known
};

}  // namespace corvane::app
