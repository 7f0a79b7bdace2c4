// Limits on the text a client may send to the service, applied to every
// request body before it is decoded into an input record (see input<T> in
// business.h), so that each record's free-text fields are bounded whatever
// its own rule set says.
//
//   - every string: at most kMaxTextChars characters (Unicode code points),
//     and no control character other than tab, line feed and carriage return;
//   - a name (a key that is "name", "username" or ends in "Name"): at most
//     kMaxNameChars characters and no control character at all, apart from
//     tabs and line breaks at either end (whitespace the rule sets trim).
//
// The screens keep their own, smaller limits; these only stop a client from
// storing megabytes in a field that every member then has to read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/json.h"

namespace corvane::teamd {

inline constexpr std::size_t kMaxTextChars = 10000;
inline constexpr std::size_t kMaxNameChars = 200;

// The Chinese refusal for the first string in `body` that breaks a limit, or
// nothing when all keep them.
std::optional<std::string> textRefusal(const Json& body);

}  // namespace corvane::teamd
