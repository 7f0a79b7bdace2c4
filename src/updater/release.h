// The release manifest and the rules a release must meet before anything is
// downloaded: version and checksum formats, the size bound, the one trusted
// download path per version and checksum, and the limits on release notes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace corvane::updater {

// The disk image a release names.
struct ReleaseImage {
  std::string url;     // absolute path on the release origin
  std::string sha256;  // lower-case hexadecimal SHA-256 of the image
  std::int64_t size = 0;
};

struct Release {
  std::string version;
  std::vector<std::string> notes;
  ReleaseImage mac;
};

inline constexpr std::int64_t kMaxImageSize = 536870912;  // 512 MiB
inline constexpr std::size_t kMaxNotes = 20;
inline constexpr std::size_t kMaxNoteBytes = 2000;

// "0", "12", "3" dot-separated: three decimal numbers without leading zeros.
bool isVersion(std::string_view v);
// 64 lower-case hexadecimal digits.
bool isChecksum(std::string_view v);

// Whether version `a` is newer than `b`. False when either is not a version or
// a part does not fit an unsigned 32-bit number.
bool newer(std::string_view a, std::string_view b);

// "/downloads/corvane-<version>-darwin-universal-<first 12 of sha256>.dmg".
std::string trustedImagePath(std::string_view version, std::string_view sha256);

// The manifest rules; the first failing rule's message is returned.
Result<void> validateRelease(const Release& r);

// Decodes a manifest: one JSON object whose keys are matched without regard
// to ASCII letter case (the last of several matching keys wins); unknown keys
// are ignored, null leaves a field empty, a value of the wrong type fails with
// the decoder's text.
Result<Release> decodeRelease(std::string_view text);

}  // namespace corvane::updater
