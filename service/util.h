// Small helpers of the team service: time texts, identifiers and UTF-8.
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

namespace corvane::teamd {

// Milliseconds since the Unix epoch, from the system clock.
int64_t nowMs();
// The canonical text of an instant ("...T...:..:...mmmZ").
std::string formatTime(int64_t ms);
// Parses RFC 3339 (date "T" time with seconds, optional fraction, "Z" or a
// numeric offset). Returns nullopt for anything else.
std::optional<int64_t> parseTime(std::string_view text);
// Re-writes a valid RFC 3339 text in the canonical UTC form; an empty or
// invalid text yields "".
std::string canonicalTime(std::string_view text);
// Whole days between two instants (floor), never negative.
int64_t daysBetween(int64_t fromMs, int64_t toMs);

// A random version-4 UUID in lower-case 8-4-4-4-12 form.
std::string newUuid();

// Number of code points (an invalid byte counts as one).
std::size_t codePoints(std::string_view s);
// The first code point as text ("" for an empty text).
std::string firstChar(std::string_view s);
// The last `n` code points.
std::string lastChars(std::string_view s, std::size_t n);
// At most `n` code points from the start.
std::string prefixChars(std::string_view s, std::size_t n);

// Tags and field lists are stored as JSON arrays of texts.
std::string joinJsonList(const std::vector<std::string>& items);
std::vector<std::string> splitJsonList(std::string_view text);

}  // namespace corvane::teamd

namespace corvane::teamd {
// The canonical lower-case 8-4-4-4-12 form of any accepted UUID text (braces,
// "urn:uuid:", no hyphens, either case); "" when `s` is no UUID.
std::string canonicalUuid(std::string_view s);
}  // namespace corvane::teamd
