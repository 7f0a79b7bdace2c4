// Engagement: knowing an IANA time-zone name.
//
// A name is known when the system zoneinfo holds it (a regular file starting
// with the "TZif" magic) or, failing that, when it is in the list of names
// compiled into the program. Thread-safe; reads at most four bytes of one file.
#pragma once

#include <string>
#include <string_view>

namespace corvane::engagement {

// The system zoneinfo directory.
inline constexpr std::string_view kSystemZoneInfoDir = "/usr/share/zoneinfo";

// True when `name` is a time-zone name: "UTC", or a name found under
// `zoneinfoDir`, or a name of the built-in list. Names that could leave the
// zoneinfo directory or that hold characters outside [A-Za-z0-9_+-/] (an
// empty name, "..", a leading "/") are refused before any file is touched.
// "Local" is not a zone name here, nor are the machine's own "localtime" and
// "posixrules", "Factory", or names under "right/" and "posix/": a member's
// zone is always named by its IANA name.
bool isKnownTimeZone(std::string_view name, std::string_view zoneinfoDir = kSystemZoneInfoDir);

// True when `name` is in the compiled-in list of IANA zone and link names.
bool isBuiltInTimeZone(std::string_view name);

}  // namespace corvane::engagement
