// Copying an application bundle as ditto does: files with their contents,
// permission bits and modification times, symbolic links as links,
// directories recursively.
#pragma once

#include <string>

#include "core/error.h"

namespace corvane::tools {

// Copies `source` (a directory, not followed when it is a link) to
// `destination`, which must not exist yet. Directories keep their permission
// bits plus owner write, so the copy can be moved between folders and
// removed later even when the source was read-only. Device files, pipes,
// sockets and set-id bits are refused.
Result<void> copyTree(const std::string& source, const std::string& destination);

}  // namespace corvane::tools
