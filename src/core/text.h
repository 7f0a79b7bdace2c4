// Text and time: UTF-8 decoding, Unicode white space, trimming and
// lower-casing, code-point counting and slicing, ASCII case folding, hex,
// UUID texts, and RFC 3339 date-times. Shared by the record rule sets, the
// clients and the team service, so every part reads text and time alike.
//
// All functions are pure and thread-safe. Text is UTF-8; a byte sequence
// that is not valid UTF-8 is never treated as white space and counts as one
// character wherever characters are counted.
#pragma once

#include <chrono>
#include <cstddef>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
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
  // Milliseconds since the epoch, both ways (a fraction below a millisecond
  // is dropped, towards the past).
  static Instant fromMillis(std::int64_t ms);
  std::int64_t millis() const { return seconds * 1000 + nanos / 1'000'000; }
  Instant plusSeconds(std::int64_t s) const { return {seconds + s, nanos}; }
};

// One decoded UTF-8 sequence: the code point and its length in bytes.
struct Rune {
  char32_t cp;
  std::size_t len;
};
// Decodes the sequence at the start of `s`; nullopt (one byte to skip) for an
// empty text or bytes that are not a valid shortest-form encoding of a
// scalar value (no surrogates, nothing above U+10FFFF).
std::optional<Rune> decodeFront(std::string_view s);
// Length of the well-formed sequence starting at p (before end), by the
// rules of `decodeFront`; 0 when it is not one.
inline std::size_t wellFormedLength(const char* p, const char* end) {
  const auto r = decodeFront(std::string_view(p, static_cast<std::size_t>(end - p)));
  return r ? r->len : 0;
}
// Appends the UTF-8 encoding of `cp`.
void appendRune(std::string& out, char32_t cp);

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
// The first / last `n` code points of `s` (all of it when shorter), counted
// as runeCount does.
std::string_view firstRunes(std::string_view s, std::size_t n);
std::string_view lastRunes(std::string_view s, std::size_t n);

// Unicode lower-casing (simple mappings of Unicode 14: every letter with a
// lower-case form; "İ" becomes "i" followed by a combining dot above).
// Bytes that are not valid UTF-8 pass through unchanged.
std::string toLower(std::string_view s);

// ASCII-only case folding: A-Z to a-z, every other byte unchanged.
char asciiLower(char c);
std::string asciiLower(std::string_view s);
bool equalFoldAscii(std::string_view a, std::string_view b);

// Lower-case hexadecimal text of bytes.
std::string hex(std::span<const unsigned char> bytes);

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

// The canonical lower-case 8-4-4-4-12 form of any text isUUID accepts; ""
// for anything else.
std::string canonicalUUID(std::string_view s);

// Parses an RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS", an optional fraction
// of a second ("." and one or more digits; digits past the ninth are
// ignored), then "Z" or a numeric offset "+HH:MM"/"-HH:MM". "T" and "Z" are
// upper-case; the day must exist in its month; seconds are 00-59; offsets up
// to 23:59. Nothing may surround the text. Nullopt when it does not parse.
std::optional<Instant> parseRFC3339(std::string_view s);

// The canonical text of an instant: UTC with milliseconds,
// "YYYY-MM-DDTHH:MM:SS.mmmZ". Such texts sort as text in time order.
std::string formatRFC3339(Instant t);

// Parses a calendar date in the exact form "YYYY-MM-DD" (day valid for the
// month) as midnight UTC of that day. Nullopt when it does not parse.
std::optional<Instant> parseDate(std::string_view s);

}  // namespace corvane::text
