// The browser shell: the bound operation table and the interface served over
// HTTP on a loopback address, for development and end-to-end tests in a
// browser.
//
// Every request must name the bound address in Host (a guard against DNS
// rebinding) and, when it carries Origin, come from the shell's own origin.
// A bridge call additionally carries the per-launch random token (64 hex
// digits) in X-Corvane-Token; the token reaches the page only through the URL
// printed at start, so another local process or web page cannot call
// operations. No CORS headers are ever sent.
//
// Bridge protocol: POST /bridge/<OperationName>, body = the operation's one
// JSON argument (empty = none). Answers:
//   200 {"ok":true,"result":<json or null>} or {"ok":false,"error":"<text>"}
//   403 bad token, Host or Origin (nothing runs)
//   404 unknown operation, 405 any method but POST.
// GET / serves index.html of the assets with a script defining
// window.corvane (one async function per operation) inserted at the start of
// <head>; GET /assets/... serves the other files. Without assets, GET /
// answers a short page saying the interface is not built into this binary.
//
// Each connection is served on its own pool thread, so operations run
// concurrently; the table must be safe for that (OperationTable is). Heads,
// bodies (16 MiB), deadlines and kept-alive connections are bounded as
// platform::BoundedServer describes: 431, 413 or 408 and the connection closes.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "app/operations.h"
#include "core/error.h"
#include "shell/assets.h"

namespace corvane::shell {

struct ServeOptions {
  // "127.0.0.1", "127.0.0.1:PORT" or any 127.x.x.x loopback literal; port 0
  // or no port: any free port. Other addresses are refused.
  std::string address = "127.0.0.1:0";
  // Null: builtInAssets(). Must outlive the shell.
  const EmbeddedAssets* assets = nullptr;
  // Worker threads, one per open connection; 0: the server's default (256).
  int threads = 0;
};

// The host and port of a loopback listen address; an error with a Chinese
// text for anything else.
struct ListenAddress {
  std::string host;
  int port = 0;
};
Result<ListenAddress> parseListenAddress(std::string_view address);

class BrowserShell {
 public:
  // Binds and starts serving on background threads. `ops` must outlive the
  // shell and must not change while it runs.
  static Result<std::unique_ptr<BrowserShell>> start(const app::OperationTable& ops,
                                                     const ServeOptions& options);
  // Stops and joins (see stop()).
  ~BrowserShell();
  BrowserShell(const BrowserShell&) = delete;
  BrowserShell& operator=(const BrowserShell&) = delete;

  const std::string& host() const;
  int port() const;
  const std::string& token() const;
  // "http://HOST:PORT/?token=TOKEN".
  std::string url() const;

  // Stops accepting, closes connections and waits for running requests.
  // Idempotent.
  void stop();

  struct Impl;

 private:
  explicit BrowserShell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Serves until SIGINT or SIGTERM. Blocks both signals in the calling thread
// first (call it before other threads start, or block them there too), prints
// exactly one line "CORVANE_SERVE_URL=<url>" to `out` and flushes it. On a
// signal it calls `onStop` (which should cancel the operations' context so
// requests in flight end), then stops the server. An error when the shell
// could not start.
Status serveUntilSignal(const app::OperationTable& ops, const ServeOptions& options,
                        std::ostream& out, const std::function<void()>& onStop);

// The script served as /corvane-bridge.js for `names`.
std::string bridgeScript(const std::vector<std::string>& names);
// `html` with the bridge script tag inserted at the start of <head>.
std::string injectBridge(std::string_view html);

}  // namespace corvane::shell
