// File-system steps of the updater, each returning errors as values.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace corvane::updater {

// Creates a new directory `parent`/`prefix` + random part, permissions 0700.
Result<std::string> makeTempDir(const std::string& parent, std::string_view prefix);

// Removes `path` and everything below it without following links. Directories
// made read-only (an extracted image) are made writable first so that their
// entries can be removed. A missing path is not an error.
Result<void> removeTree(const std::string& path);

// Writes `data` to `path` through a temporary file `tempPrefix` + random part
// + `tempSuffix` in the same directory and a rename, so readers see the old or
// the new content, never a part. The file gets permissions 0600.
Result<void> writeFileAtomic(const std::string& path, std::string_view data,
                       std::string_view tempPrefix, std::string_view tempSuffix);

// The path with symbolic links resolved; the error names the path.
Result<std::string> resolvePath(const std::string& path);

// Absolute path of the running executable.
Result<std::string> executablePath();

// Parent directory and last name of a path, with trailing slashes ignored.
std::string parentDir(std::string_view path);
std::string baseName(std::string_view path);
// `dir` + "/" + `name`, cleaned lexically (no trailing slash, no "//").
std::string joinPath(std::string_view dir, std::string_view name);

}  // namespace corvane::updater
