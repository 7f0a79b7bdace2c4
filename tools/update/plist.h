// Reading one top-level entry of an XML property list (Info.plist).
#pragma once

#include <string>

#include "core/error.h"

namespace corvane::tools {

// The value of `key` in the plist's top-level dictionary, as PlistBuddy's
// Print shows it: text for strings, numbers and dates; "true"/"false" for
// booleans. An error when the text is not an XML plist with a dictionary at
// its top, or the entry does not exist or is not a simple value.
Result<std::string> plistValue(const std::string& xml, const std::string& key);

}  // namespace corvane::tools
