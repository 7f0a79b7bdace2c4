// Small helpers of the team service: time texts, identifiers and UTF-8, in
// the service's terms (instants as milliseconds) over core/text.h.
//
// Every instant the service stores or answers is RFC 3339 text in UTC with
// milliseconds ("2026-05-01T02:00:00.000Z"); that form sorts as text in time
// order, which the store relies on for its ORDER BY and range queries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace corvane::teamd {

// Milliseconds since the Unix epoch, from the system clock.
int64_t nowMs();
// The canonical text of an instant ("...T...:..:...mmmZ").
inline std::string formatTime(int64_t ms) { return text::formatRFC3339(text::Instant::fromMillis(ms)); }
// Parses RFC 3339 as text::parseRFC3339 does. Returns nullopt for anything else.
inline std::optional<int64_t> parseTime(std::string_view s) {
  auto t = text::parseRFC3339(s);
  return t ? std::optional<int64_t>(t->millis()) : std::nullopt;
}
// Re-writes a valid RFC 3339 text in the canonical UTC form; an empty or
// invalid text yields "".
std::string canonicalTime(std::string_view text);
// Whole days between two instants (floor), never negative.
int64_t daysBetween(int64_t fromMs, int64_t toMs);

// A random version-4 UUID in lower-case 8-4-4-4-12 form.
std::string newUuid();

// Number of code points (an invalid byte counts as one).
inline std::size_t codePoints(std::string_view s) { return text::runeCount(s); }
// The first code point as text ("" for an empty text).
inline std::string firstChar(std::string_view s) { return std::string(text::firstRunes(s, 1)); }
// The last `n` code points.
inline std::string lastChars(std::string_view s, std::size_t n) { return std::string(text::lastRunes(s, n)); }
// At most `n` code points from the start.
inline std::string prefixChars(std::string_view s, std::size_t n) { return std::string(text::firstRunes(s, n)); }

// Tags and field lists are stored as JSON arrays of texts.
std::string joinJsonList(const std::vector<std::string>& items);
std::vector<std::string> splitJsonList(std::string_view text);

}  // namespace corvane::teamd

namespace corvane::teamd {
// The canonical lower-case 8-4-4-4-12 form of any text text::isUUID accepts;
// "" when `s` is no UUID.
inline std::string canonicalUuid(std::string_view s) { return text::canonicalUUID(s); }
}  // namespace corvane::teamd
