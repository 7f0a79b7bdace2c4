// Extracting a disk image's tar archive into a mount point, safely.
//
// Accepted: ustar (POSIX and GNU) headers, pax extended headers for path,
// linkpath and size, GNU long names; regular files, directories and symbolic
// links. Refused, with the reason: absolute names, ".." components, hard
// links, device files and pipes, set-user-id and set-group-id bits, links
// whose target is absolute or leaves the mount point, entries that would be
// written through a link, duplicate names, and a malformed or truncated
// archive. Only bytes [0, length) of the file are read.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

namespace corvane::tools {

Result<void> extractArchive(const std::string& file, std::uint64_t length, const std::string& dest);

// Removes every write permission below and including `dir` (links untouched).
Result<void> makeReadOnly(const std::string& dir);

}  // namespace corvane::tools
