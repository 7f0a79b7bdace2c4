/*
 * Binds the operation names the shell calls to the session runtime and the identity and business
 * clients. startup() loads the service address and builds those objects; a failed load is kept as
 * an error for later calls to return. Binding only stores handlers, which look the objects up when
 * they run, so it does not depend on startup() having finished. A typical handler checks
 * unavailable(), decodes its argument, calls the client through a wrapper that supplies the token,
 * and encodes the answer. Handlers capture this, so the App must outlive the table.
 */
#include "app/app.h"

#include <type_traits>
#include <utility>

#include "business/client.h"
#include "identity/client.h"
#include "platform/config.h"
#include "platform/failures.h"
#include "app/update_operations.h"
#include "updater/installer.h"

namespace corvane::app {

namespace {

template <class T>
Result<Json> toJson(Result<T>&& r) {
  if (!r) return fail(std::move(r.error()));
  return encode(*r);
}

// An operation that succeeds without a value answers JSON null.
Result<Json> toJson(Status&& s) {
  if (!s) return fail(std::move(s.error()));
  return Json(nullptr);
}

// Registers `run` (argument -> Result<T>) under `name`. Records with a text
// mapping (the big lists) travel as text from the answer to the shell,
// never as a tree.
template <class F>
void addResult(OperationTable& t, std::string name, F run) {
  using T = typename std::invoke_result_t<F&, const std::optional<Json>&>::value_type;
  // The choice has to be made at compile time: the discarded branch is not instantiated, so a T
  // without a text mapping need not compile with encodeText.
  if constexpr (json_detail::has_text_reading<T>::value) {
    t.addText(std::move(name), [run = std::move(run)](const std::optional<Json>& arg) -> Result<std::string> {
      auto r = run(arg);
      if (!r) return fail(std::move(r.error()));
      return encodeText(*r);
    });
  } else {
    t.add(std::move(name), [run = std::move(run)](const std::optional<Json>& arg) -> Result<Json> {
      return toJson(run(arg));
    });
  }
}

}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {
  // Only hooks left empty get a default, so a caller can replace the address source or the token
  // store separately.
  if (!options_.loadAddress) options_.loadAddress = [] { return platform::Load(); };
  if (!options_.makeStore) {
    options_.makeStore = [](const std::string& serverURL) -> std::shared_ptr<identity::TokenStore> {
      return std::make_shared<identity::Store>(serverURL);
    };
  }
}

App::~App() = default;

void App::startup(const Context& ctx) {
  // Handlers read ctx_ when they run, so they see the context stored here even if they were bound
  // earlier.
  ctx_ = ctx;
  startupAuth();
  if (auto err = auth_->initializationError()) {
    // A coded failure shows only its code, so the message is "[CV_CONFIG_INVALID]".
    dbStatus_ = DatabaseStatus{false, err->text()};
  } else {
    // True rests on the absence of an initialization error; this function itself sends no request
    // to the service.
    dbStatus_ = DatabaseStatus{true, kConnectedMessage};
  }
}

// Builds the runtime and both clients even when the address cannot be loaded, then with an empty
// address. That keeps auth_ and business_ non-null after startup, and the load error travels
// inside the runtime to unavailable().
void App::startupAuth() {
  std::string address;
  std::optional<Error> initErr;
  if (auto loaded = options_.loadAddress()) {
    address = std::move(*loaded);
  } else {
    // The loader's error is wrapped under the configuration code, so that code is what the status
    // message shows.
    initErr = failures::Failure(failures::kConfigInvalid, loaded.error());
  }
  auto client = std::make_shared<const identity::Client>(address, options_.identityTimeout);
  auth_ = std::make_unique<AuthRuntime>(std::move(client), options_.makeStore(address),
                                        std::move(initErr));
  business_ = std::make_unique<business::Client>(address, options_.businessTimeout);
}

void App::shutdown(const Context&) {}

DatabaseStatus App::GetDatabaseStatus() const { return dbStatus_; }

std::optional<Error> App::unavailable() const {
  // Before startup() there is no runtime to ask, so this test must come before the dereference
  // below.
  if (!auth_) return Error::plain("应用尚未启动");
  return auth_->initializationError();
}

void App::bindOperations(OperationTable& table) {
  // Leaves out the unavailable() check on purpose of its answer: the shell can still ask for the
  // status, and read its message, when initialization has failed.
  table.add("GetDatabaseStatus", [this](const std::optional<Json>&) -> Result<Json> {
    return encode(GetDatabaseStatus());
  });
  bindSessionOperations(table);
  bindIdentityOperations(table);
  bindBusinessOperations(table);
  bindUpdateOperations(table);
}

void App::bindSessionOperations(OperationTable& t) {
  t.add("GetAuthState", [this](const std::optional<Json>&) -> Result<Json> {
    // Must precede any use of auth_, which is null until startup() has run. The other session
    // handlers open with the same check.
    if (auto err = unavailable()) return fail(*err);
    return toJson(auth_->GetAuthState(ctx_));
  });
  t.add("LoginIdentity", [this](const std::optional<Json>& arg) -> Result<Json> {
    if (auto err = unavailable()) return fail(*err);
    auto in = recordArgument<AuthLoginInput>(arg);
    // An argument that does not decode is answered here, before the runtime is called.
    if (!in) return fail(in.error());
    return toJson(auth_->LoginIdentity(ctx_, *in));
  });
  t.add("BootstrapIdentity", [this](const std::optional<Json>& arg) -> Result<Json> {
    if (auto err = unavailable()) return fail(*err);
    auto in = recordArgument<AuthBootstrapInput>(arg);
    if (!in) return fail(in.error());
    return toJson(auth_->BootstrapIdentity(ctx_, *in));
  });
  t.add("LogoutIdentity", [this](const std::optional<Json>&) -> Result<Json> {
    if (auto err = unavailable()) return fail(*err);
    return toJson(auth_->LogoutIdentity());
  });
  t.add("ChangeCurrentPassword", [this](const std::optional<Json>& arg) -> Result<Json> {
    if (auto err = unavailable()) return fail(*err);
    auto in = recordArgument<identity::ChangePasswordInput>(arg);
    if (!in) return fail(in.error());
    return toJson(auth_->ChangeCurrentPassword(ctx_, *in));
  });
}

void App::bindIdentityOperations(OperationTable& t) {
  // The identity client belongs to the session runtime, which exists once
  // startup() has run (unavailable() checks that first).
  t.add("ListTeamMembers", [this](const std::optional<Json>&) -> Result<Json> {
    if (auto err = unavailable()) return fail(*err);
    // viaIdentity hands the token to the lambda, so no handler here fetches or stores one itself.
    return toJson(viaIdentity(
        [&](const std::string& token) { return auth_->client().ListMembers(ctx_, token); }));
  });
  // The record operations share one shape: decode, then call through the wrapper.
  auto bindRecord = [this, &t](std::string name, auto method, auto inputTag) {
    using In = typename decltype(inputTag)::type;
    // The handler outlives this function, so it copies the method pointer and keeps no reference
    // to t, which only the enclosing lambda uses.
    t.add(std::move(name), [this, method](const std::optional<Json>& arg) -> Result<Json> {
      if (auto err = unavailable()) return fail(*err);
      auto in = recordArgument<In>(arg);
      if (!in) return fail(in.error());
      return toJson(viaIdentity([&](const std::string& token) {
        return (auth_->client().*method)(ctx_, token, *in);
      }));
    });
  };
  // The tag carries the input type alone; the generic lambda takes the method as auto and so has
  // no named parameter for its record type.
  bindRecord("CreateTeamMember", &identity::Client::CreateMember,
             std::type_identity<identity::CreateMemberInput>{});
  bindRecord("UpdateTeamMemberRole", &identity::Client::UpdateMemberRole,
             std::type_identity<identity::UpdateMemberRoleInput>{});
  bindRecord("UpdateTeamMemberStatus", &identity::Client::UpdateMemberStatus,
             std::type_identity<identity::UpdateMemberStatusInput>{});
  bindRecord("ResetTeamMemberPassword", &identity::Client::ResetMemberPassword,
             std::type_identity<identity::ResetMemberPasswordInput>{});
}

// The business client is looked up when the operation runs (it exists once
// startup() has run, which unavailable() checks first).
template <class R>
void App::bindNone(OperationTable& t, std::string name,
                   R (business::Client::*method)(const Context&, const std::string&) const) {
  // The lambda returns the client method's own result type, from which addResult picks the text or
  // the tree route. Any argument sent along is ignored.
  addResult(t, std::move(name), [this, method](const std::optional<Json>&) -> R {
    if (auto err = unavailable()) return fail(*err);
    // unique_ptr has no ->* operator, hence the get() before the member pointer is applied.
    return viaBusiness([&](const std::string& token) { return (business_.get()->*method)(ctx_, token); });
  });
}

// For client methods that take one id after the token. A missing or malformed id is answered with
// idArgument's error before the client is called.
template <class R>
void App::bindId(OperationTable& t, std::string name,
                 R (business::Client::*method)(const Context&, const std::string&,
                                               const std::string&) const) {
  addResult(t, std::move(name), [this, method](const std::optional<Json>& arg) -> R {
    if (auto err = unavailable()) return fail(*err);
    auto id = idArgument(arg);
    if (!id) return fail(id.error());
    return viaBusiness([&](const std::string& token) { return (business_.get()->*method)(ctx_, token, *id); });
  });
}

// In is deduced from the method pointer, so the operation list needs no type argument here, and
// the argument is decoded into exactly the record the method takes.
template <class R, class In>
void App::bindRecord(OperationTable& t, std::string name,
                     R (business::Client::*method)(const Context&, const std::string&,
                                                   const In&) const) {
  addResult(t, std::move(name), [this, method](const std::optional<Json>& arg) -> R {
    if (auto err = unavailable()) return fail(*err);
    auto in = recordArgument<In>(arg);
    if (!in) return fail(in.error());
    return viaBusiness([&](const std::string& token) { return (business_.get()->*method)(ctx_, token, *in); });
  });
}

void App::bindBusinessOperations(OperationTable& t) {
  using business::Client;
// The kind is pasted onto "bind" and the method name doubles as the operation name: an entry with
// bound X and kind Id expands to bindId(t, "X", &Client::X). The wire, in and out columns are not
// used here.
#define CORVANE_BIND(bound, wire, kind, in, out) bind##kind(t, #bound, &Client::bound);
  CORVANE_BUSINESS_OPERATIONS(CORVANE_BIND)
#undef CORVANE_BIND
}

// The update operations need no token and no service address; the update
// manager behind them is created on first use.
void App::bindUpdateOperations(OperationTable& t) {
  // An empty std::function throws when called, so a missing quit hook becomes one that does
  // nothing.
  std::function<void()> quit = options_.quit ? options_.quit : [] {};
  // The context is passed as a function because startup() may set ctx_ after the binding; a copy
  // taken now could be stale.
  registerUpdateOperations(t, [this] { return ctx_; }, options_.arguments, std::move(quit), &updater::Manager::New,
                           updater::buildVersion());
}

}  // namespace corvane::app
