// Local calendar time of a member's IANA time zone, read from the system
// zoneinfo (TZif files). Used where a count follows the member's own
// calendar ("this month") rather than UTC.
//
// Thread-safe: every call reads the zone's file afresh; nothing is cached
// and no process-wide time-zone state (TZ, tzset) is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engagement/timezone.h"

namespace corvane::teamd {

// The UTC offset in seconds of `zone` at the instant `ms`, or nullopt when
// the zone is not a known IANA name or its file cannot be read. "UTC" is 0.
// Past the file's last transition a fixed-offset footer rule is followed;
// a footer with daylight saving keeps the last transition's offset (system
// files carry transitions to 2037).
std::optional<int32_t> utcOffsetSeconds(std::string_view zone, int64_t ms,
                                        std::string_view zoneinfoDir = engagement::kSystemZoneInfoDir);

// The first instant (ms) of the local calendar month that holds `ms` in
// `zone`; the UTC month when the zone's offset cannot be read.
int64_t localMonthStart(std::string_view zone, int64_t ms,
                        std::string_view zoneinfoDir = engagement::kSystemZoneInfoDir);

}  // namespace corvane::teamd
