// The window shell: one GTK window hosting a WebKitGTK web view that shows the
// embedded interface and exposes the bound operations as `window.corvane`.
//
// Contract:
//   - the interface is served from memory over the "corvane" URI scheme
//     (registered as secure), with content types and a Content-Security-Policy;
//   - a user script at document start (top frame only) defines
//     `window.corvane`, one async function per operation; every call settles,
//     also for an unknown operation; a rejection's reason is the operation's
//     error text;
//   - operations run on worker threads, never on the GTK thread; results are
//     handed back on the GTK main loop;
//   - the context given to `onStartup` ends when the window is destroyed, which
//     cancels requests still in flight;
//   - navigation and new windows outside the app scheme are refused; no
//     context menu; developer tools only when CORVANE_DEVTOOLS=1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/operations.h"
#include "core/context.h"
#include "core/error.h"
#include "shell/assets.h"

namespace corvane::shell {


struct WindowOptions {
  std::string title = "Corvane";
  int width = 1586;
  int height = 992;
  int minWidth = 1280;
  int minHeight = 800;
  // Shown before the interface paints.
  std::uint8_t background[4] = {250, 247, 240, 255};
  // The interface files; must outlive the window.
  const EmbeddedAssets* assets = nullptr;
  // Called once on the GTK thread before any bound operation runs; the page
  // may already be loading.
  std::function<void(const Context&)> onStartup;
  // Called once when the window has closed.
  std::function<void(const Context&)> onShutdown;
};

// Quits the running window from any thread; no-op when none runs.
void requestQuit();

// Runs the window until it closes. Fails (without opening anything) when GTK
// cannot start, e.g. without a display.
Status runWindow(const WindowOptions& options, const app::OperationTable& operations);

// The script that defines `window.corvane` for the given operation names;
// exposed for tests. Names are emitted as JSON strings, never as code.
std::string windowBridgeScript(const std::vector<std::string>& operationNames);

}  // namespace corvane::shell
