// The team service's base address: decided once at start-up from, in order,
// $CORVANE_API_URL, the file named by $CORVANE_CONFIG_FILE or the user's
// "Corvane/client.json", or the built-in default (only when that file does
// not exist).
//
// Only an address made of scheme, host and optional port is accepted, over
// HTTPS unless the host is this machine (localhost, 127.0.0.0/8, ::1). The
// result is normalized: scheme and host in lower case (an internationalized
// host as IDNA A-labels, so every spelling of one name is one address), no
// trailing slash.
// Every failure is a plain error whose text is a fixed Chinese message (the
// caller wraps it as the code CV_CONFIG_INVALID); the address is then unusable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace corvane::platform {

// Largest configuration file accepted, in bytes (inclusive).
inline constexpr std::size_t kMaxConfigFileBytes = 16384;

// The built-in default address (a build setting).
std::string_view defaultApiURL();

// Resolves the address from the environment, the configuration file or the
// built-in default. Reads the environment and the file system; no network.
Result<std::string> Load();

// Reads the configuration file at `path` (one JSON object whose only key is
// "apiURL", matched without regard to letter case). A missing file yields the
// validated built-in default.
Result<std::string> loadFile(const std::string& path);

// Checks and normalizes one address text (surrounding blanks are trimmed).
Result<std::string> validated(std::string_view raw);

}  // namespace corvane::platform
