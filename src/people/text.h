// Text helpers shared by the record rule sets of every domain library.
//
// All functions are pure and thread-safe. Text is UTF-8; a byte sequence
// that is not valid UTF-8 is never treated as white space and counts as one
// character wherever characters are counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::text {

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

}  // namespace corvane::text
