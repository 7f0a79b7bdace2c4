// Text helpers shared by the record rule sets of every domain library.
//
// All functions are pure and thread-safe. Text is UTF-8; a byte sequence
// that is not valid UTF-8 is never treated as white space and counts as one
// character wherever characters are counted.
#pragma once

#include <cstddef>
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::text {

// An instant: seconds since 1970-01-01T00:00:00Z plus nanoseconds (0 to
// 999,999,999). Covers years 0000-9999 exactly, which a nanosecond
// system_clock does not.
struct Instant {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;

  friend auto operator<=>(const Instant&, const Instant&) = default;
  friend bool operator==(const Instant&, const Instant&) = default;

  static Instant fromTimePoint(std::chrono::system_clock::time_point t);
  static Instant now() { return fromTimePoint(std::chrono::system_clock::now()); }
  Instant plusSeconds(std::int64_t s) const { return {seconds + s, nanos}; }
};

// True for the characters carrying the Unicode White_Space property:
// U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000 (the ideographic space). U+FEFF is not
// white space.
bool isWhiteSpace(char32_t c);

// `s` without its leading and trailing white space.
std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);
// Trims `s` in place.
void trimInPlace(std::string& s);

// Number of Unicode code points in `s`; each byte that does not start a valid
// UTF-8 sequence counts as one.
std::size_t runeCount(std::string_view s);

// True when `s` is a textual UUID in one of these forms (hexadecimal digits in
// either case):
//   xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx          (36 characters)
//   {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}        (the 36-character form
//                                                  inside one leading and one
//                                                  trailing character)
//   urn:uuid:xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx (prefix in any case)
//   xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx              (32 digits, no hyphens)
// Version and variant bits are not checked.
bool isUUID(std::string_view s);

// True only for the canonical 36-character form
// xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx (hex digits in either case, nothing
// around it).
bool isCanonicalUUID(std::string_view s);

// Parses an RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS", an optional fraction
// of a second ("." and one or more digits; digits past the ninth are
// ignored), then "Z" or a numeric offset "+HH:MM"/"-HH:MM". "T" and "Z" are
// upper-case; the day must exist in its month; seconds are 00-59; offsets up
// to 23:59. Nothing may surround the text. Nullopt when it does not parse.
std::optional<Instant> parseRFC3339(std::string_view s);

// Parses a calendar date in the exact form "YYYY-MM-DD" (day valid for the
// month) as midnight UTC of that day. Nullopt when it does not parse.
std::optional<Instant> parseDate(std::string_view s);

}  // namespace corvane::text
