// Per-user directories of the desktop platform (Linux: XDG base directories).
//
// Each call reads the environment at the time of the call; nothing is cached.
// A relative value in an XDG variable is ignored (the XDG rules require an
// absolute path), falling back to the directory under $HOME. Errors are plain
// texts naming the variable that was missing.
#pragma once

#include <string>

#include "core/error.h"

namespace corvane::platform {

// $HOME; an error when it is unset or empty.
Result<std::string> userHomeDir();
// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config.
Result<std::string> userConfigDir();
// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share.
Result<std::string> userDataDir();
// $TMPDIR when set and absolute, else "/tmp".
Result<std::string> tempDir();

}  // namespace corvane::platform
