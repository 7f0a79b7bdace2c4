#include "app/auth_runtime.h"

namespace corvane::app {

void to_json(Json& j, const AuthState& v) {
  j = Json::object();
  j["setupRequired"] = v.setupRequired;
  j["authenticated"] = v.authenticated;
  if (v.authenticated && v.user) j["user"] = *v.user;
}

void from_json(const Json& j, AuthState& v) {
  if (!j.is_object()) json_detail::typeMismatch("AuthState", "object", j);
  json_detail::readField(j, "setupRequired", v.setupRequired);
  json_detail::readField(j, "authenticated", v.authenticated);
  json_detail::readField(j, "user", v.user);
}

AuthRuntime::AuthRuntime(std::shared_ptr<const identity::Client> client,
                         std::shared_ptr<identity::TokenStore> store,
                         std::optional<Error> initializationErr)
    : client_(std::move(client)),
      store_(std::move(store)),
      initializationErr_(std::move(initializationErr)) {}

Result<std::string> AuthRuntime::loadToken() {
  if (initializationErr_) return fail(*initializationErr_);
  std::lock_guard<std::mutex> lock(mu_);
  if (!token_.empty()) return token_;
  auto stored = store_->Get();
  if (!stored) return fail(std::move(stored.error()));
  token_ = std::move(*stored);
  return token_;
}

Status AuthRuntime::saveToken(const std::string& token, bool remember) {
  std::lock_guard<std::mutex> lock(mu_);
  // Without `remember` any item left by an earlier remembered sign-in goes,
  // so the next launch does not resume a session the user chose not to keep.
  Status stored = remember ? store_->Set(token) : store_->Delete();
  if (!stored) return stored;
  token_ = token;
  return ok();
}

Status AuthRuntime::clearToken() {
  std::lock_guard<std::mutex> lock(mu_);
  token_.clear();
  return store_->Delete();
}

Status AuthRuntime::clearTokenIfCurrent(const std::string& used) {
  std::lock_guard<std::mutex> lock(mu_);
  if (token_ != used) return ok();
  token_.clear();
  return store_->Delete();
}

Result<AuthState> AuthRuntime::GetAuthState(const Context& ctx) {
  if (initializationErr_) return fail(*initializationErr_);
  auto setup = client_->SetupStatus(ctx);
  if (!setup) return fail(std::move(setup.error()));
  AuthState state;
  if (setup->required) {
    state.setupRequired = true;
    return state;
  }
  auto token = loadToken();
  if (!token) return fail(std::move(token.error()));
  if (token->empty()) return state;
  auto me = client_->Me(ctx, *token);
  if (!me) {
    // An expired or revoked session is an answer, not a failure: the
    // interface shows the sign-in screen. Anything else (network, service)
    // keeps the token for the next try.
    if (me.error().is(identity::kErrSessionExpired)) {
      (void)clearTokenIfCurrent(*token);
      return state;
    }
    return fail(std::move(me.error()));
  }
  state.authenticated = true;
  state.user = std::move(*me);
  return state;
}

Result<AuthState> AuthRuntime::adoptSession(const identity::Session& session, bool remember) {
  auto saved = saveToken(session.token, remember);
  if (!saved) {
    // The request is sent even if the window is closing: the service must
    // not keep a session nobody holds. Its answer changes nothing here.
    (void)client_->Logout(Context::background(), session.token);
    return fail(std::move(saved.error()));
  }
  AuthState state;
  state.authenticated = true;
  state.setupRequired = false;
  state.user = session.user;
  return state;
}

Result<AuthState> AuthRuntime::LoginIdentity(const Context& ctx, const AuthLoginInput& input) {
  if (initializationErr_) return fail(*initializationErr_);
  // The name and password go as typed; the service normalizes and judges.
  identity::LoginInput body{input.username, input.password};
  auto session = client_->Login(ctx, body);
  if (!session) return fail(std::move(session.error()));
  return adoptSession(*session, input.remember);
}

Result<AuthState> AuthRuntime::BootstrapIdentity(const Context& ctx,
                                                 const AuthBootstrapInput& input) {
  if (initializationErr_) return fail(*initializationErr_);
  identity::BootstrapInput body{input.workspaceName, input.displayName, input.username,
                                input.password};
  auto session = client_->Bootstrap(ctx, body);
  if (!session) return fail(std::move(session.error()));
  return adoptSession(*session, input.remember);
}

Status AuthRuntime::LogoutIdentity() {
  if (initializationErr_) return fail(*initializationErr_);
  auto token = loadToken();
  if (token && !token->empty()) {
    (void)client_->Logout(Context::background(), *token);
  }
  return clearToken();
}

Status AuthRuntime::ChangeCurrentPassword(const Context& ctx,
                                          const identity::ChangePasswordInput& input) {
  auto changed = identityCall(
      [&](const std::string& token) { return client_->ChangePassword(ctx, token, input); });
  if (!changed) return changed;
  // The service ends every session of the account on a password change.
  return clearToken();
}

}  // namespace corvane::app
