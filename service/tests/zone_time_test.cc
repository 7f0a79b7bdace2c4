// Local months in a member's time zone, from the system zoneinfo.
#include "zone_time.h"

#include <gtest/gtest.h>

#include "util.h"

namespace corvane::teamd {
namespace {

int64_t at(const char* text) { return *parseTime(text); }

TEST(ZoneTime, LocalMonthStart) {
  struct Case {
    const char* zone;
    const char* now;
    const char* start;
  };
  const Case cases[] = {
      {"UTC", "2026-12-16T13:00:00.000Z", "2026-12-01T00:00:00.000Z"},
      // Already 1 December in Shanghai while still November in UTC.
      {"Asia/Shanghai", "2026-11-30T17:00:00.000Z", "2026-11-30T16:00:00.000Z"},
      {"Asia/Shanghai", "2026-11-30T15:59:59.999Z", "2026-10-31T16:00:00.000Z"},
      // Still November in New York (EST) on 1 December UTC.
      {"America/New_York", "2026-12-01T03:00:00.000Z", "2026-11-01T04:00:00.000Z"},
      // The month began in daylight saving time (EDT) and is now in standard time.
      {"America/New_York", "2026-11-20T12:00:00.000Z", "2026-11-01T04:00:00.000Z"},
      // The month began in standard time and is now in daylight saving time.
      {"America/New_York", "2026-03-20T12:00:00.000Z", "2026-03-01T05:00:00.000Z"},
      {"Pacific/Kiritimati", "2026-12-31T11:00:00.000Z", "2026-12-31T10:00:00.000Z"},
      // Not a zone: the UTC month.
      {"Nowhere/Town", "2026-11-30T17:00:00.000Z", "2026-11-01T00:00:00.000Z"},
      {"../../etc/passwd", "2026-11-30T17:00:00.000Z", "2026-11-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " at " + c.now);
    EXPECT_EQ(formatTime(localMonthStart(c.zone, at(c.now))), c.start);
  }
}

TEST(ZoneTime, OffsetsOfKnownAndUnknownZones) {
  EXPECT_EQ(utcOffsetSeconds("UTC", 0), 0);
  EXPECT_EQ(utcOffsetSeconds("Asia/Shanghai", at("2026-06-01T00:00:00.000Z")), 8 * 3600);
  EXPECT_EQ(utcOffsetSeconds("America/New_York", at("2026-07-01T00:00:00.000Z")), -4 * 3600);
  EXPECT_EQ(utcOffsetSeconds("America/New_York", at("2026-01-01T00:00:00.000Z")), -5 * 3600);
  EXPECT_EQ(utcOffsetSeconds("Asia/Kolkata", at("2026-01-01T00:00:00.000Z")), 5 * 3600 + 1800);
  EXPECT_EQ(utcOffsetSeconds("Nowhere/Town", 0), std::nullopt);
  EXPECT_EQ(utcOffsetSeconds("/etc/passwd", 0), std::nullopt);
}

}  // namespace
}  // namespace corvane::teamd
