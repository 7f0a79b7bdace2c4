// Running the platform tools that check and copy an application, shared by
// the update manager (before an update is offered for installation) and the
// installer (before and during the swap).
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "updater/settings.h"

namespace corvane::updater {

// Runs `tool` with `args` bound to `ctx` (the tool is killed when it ends).
// Fails with "更新校验失败：" + tool + " " + the tool's trimmed output when it
// cannot start, exits non-zero or is stopped.
Result<void> command(const Context& ctx, const std::string& tool,
                     const std::vector<std::string>& args);

// Checks an application bundle: its code signature against the application
// requirement, its assessment, its short version string (must equal
// `version`) and its executable's format.
Result<void> verifyApp(const Context& ctx, const Settings& settings, const std::string& app,
                       const std::string& version);

// Copies a bundle with ditto, keeping modes and links.
Result<void> copyApplication(const Context& ctx, const Settings& settings,
                             const std::string& source, const std::string& destination);

}  // namespace corvane::updater
