// The application object: one per process, bound to the interface.
//
// startup() wires the service address, the identity client, the business
// client and the session runtime with its credential store; it makes no
// network call and does not read the credential store. A bad service address
// does not stop start-up: every session, identity and business operation then
// returns the kept "[CV_CONFIG_INVALID]" failure, while GetDatabaseStatus
// reports "not connected" with that text.
//
// bindOperations() fills an OperationTable with every bound operation under
// its exact name. Each identity and business operation is a thin adapter: it
// decodes its argument into the input record (no argument: the empty
// record; an identifier: a JSON string), runs the client through the session
// runtime's wrapper under the window context, and encodes the result. Nothing
// is validated, defaulted or post-processed: the service judges every input.
//
// Thread safety: startup() runs once before any operation; afterwards the
// fields it set are only read and operations may run on many threads at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/auth_runtime.h"
#include "app/operations.h"
#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "identity/credential_store.h"

namespace corvane::business {
class Client;
}

namespace corvane::app {

// Connection summary fixed at start-up.
struct DatabaseStatus {
  bool connected = false;
  std::string message;
};
CORVANE_RECORD(DatabaseStatus, connected, message)

inline constexpr const char* kConnectedMessage = "团队数据通过认证服务访问";

// Seams for start-up; the defaults are the real configuration loader and
// credential store.
struct AppOptions {
  // Resolves the service base address.
  std::function<Result<std::string>()> loadAddress;
  // The credential store for a (possibly empty) service address.
  std::function<std::shared_ptr<identity::TokenStore>(const std::string& serverURL)> makeStore;
  std::chrono::milliseconds identityTimeout{15000};
  std::chrono::milliseconds businessTimeout{30000};
  // The command-line arguments after the program path (the update
  // operations read the launch receipt from them).
  std::vector<std::string> arguments;
  // Asks the shell to end the process; called after a successful install.
  std::function<void()> quit;
};

class App {
 public:
  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Called once by the shell before any operation, with the context that
  // ends with the window; every identity and business request runs under it.
  void startup(const Context& ctx);
  // Called by the shell at exit. Does nothing: the in-memory token goes with
  // the process, a stored token stays in the credential store.
  void shutdown(const Context& ctx);

  // Bound; makes no network call.
  DatabaseStatus GetDatabaseStatus() const;

  // Registers every bound operation. Operations called before startup()
  // fail with "应用尚未启动". The App must outlive the table's use.
  void bindOperations(OperationTable& table);

  // Null before startup().
  AuthRuntime* auth() const { return auth_.get(); }

 private:
  void startupAuth();
  // The update operations; see app.cc.
  void bindUpdateOperations(OperationTable& table);
  void bindSessionOperations(OperationTable& table);
  void bindIdentityOperations(OperationTable& table);
  void bindBusinessOperations(OperationTable& table);

  // The error every service-bound operation meets first: not started, or
  // the kept configuration failure.
  std::optional<Error> unavailable() const;

  template <class F>
  auto viaIdentity(F&& request) {
    return auth_->identityCall(std::forward<F>(request));
  }
  template <class F>
  auto viaBusiness(F&& request) {
    return auth_->businessCall(std::forward<F>(request));
  }
  // Business adapters by kind of input: none, an identifier, a record.
  template <class R>
  void bindNone(OperationTable& t, std::string name,
                R (business::Client::*method)(const Context&, const std::string&) const);
  template <class R>
  void bindId(OperationTable& t, std::string name,
              R (business::Client::*method)(const Context&, const std::string&,
                                            const std::string&) const);
  template <class R, class In>
  void bindRecord(OperationTable& t, std::string name,
                  R (business::Client::*method)(const Context&, const std::string&,
                                                const In&) const);

  AppOptions options_;
  Context ctx_ = Context::background();
  std::unique_ptr<AuthRuntime> auth_;
  std::unique_ptr<business::Client> business_;
  DatabaseStatus dbStatus_;
};

}  // namespace corvane::app
