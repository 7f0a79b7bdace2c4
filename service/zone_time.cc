#include "zone_time.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvane::teamd {

namespace {

// Zone files are a few KiB; anything far larger is not one.
constexpr std::size_t kMaxZoneFile = 1 << 20;

struct ZoneData {
  std::vector<int64_t> transitions;  // seconds, ascending
  std::vector<uint8_t> typeOf;       // per transition
  std::vector<int32_t> offsets;      // per local time type
  std::vector<bool> dst;             // per local time type
  std::string footer;                // POSIX TZ rule, may be empty
};

uint32_t be32(const std::string& b, std::size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint32_t(uint8_t(b[at + 3]));
}

int64_t be64(const std::string& b, std::size_t at) {
  return static_cast<int64_t>((uint64_t(be32(b, at)) << 32) | be32(b, at + 4));
}

// Parses a TZif file, preferring its 64-bit (version 2+) block.
std::optional<ZoneData> parseZone(const std::string& b) {
  auto counts = [&](std::size_t at, uint32_t (&c)[6]) {
    if (b.size() < at + 44 || b.compare(at, 4, "TZif") != 0) return false;
    for (int i = 0; i < 6; ++i) c[i] = be32(b, at + 20 + 4 * i);
    return true;
  };
  uint32_t c[6];  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  if (!counts(0, c)) return std::nullopt;
  std::size_t at = 44;
  std::size_t timeSize = 4;
  if (b[4] >= '2') {
    const std::size_t v1 = std::size_t(c[3]) * 5 + std::size_t(c[4]) * 6 + c[5] + std::size_t(c[2]) * 8 + c[1] + c[0];
    if (!counts(44 + v1, c)) return std::nullopt;
    at = 44 + v1 + 44;
    timeSize = 8;
  }
  const std::size_t timecnt = c[3], typecnt = c[4];
  const std::size_t need = timecnt * (timeSize + 1) + typecnt * 6 + c[5] + std::size_t(c[2]) * (timeSize + 4) + c[1] + c[0];
  if (typecnt == 0 || b.size() < at + need) return std::nullopt;
  ZoneData z;
  for (std::size_t i = 0; i < timecnt; ++i) {
    z.transitions.push_back(timeSize == 8 ? be64(b, at + i * 8) : int32_t(be32(b, at + i * 4)));
  }
  at += timecnt * timeSize;
  for (std::size_t i = 0; i < timecnt; ++i) {
    const uint8_t t = uint8_t(b[at + i]);
    if (t >= typecnt) return std::nullopt;
    z.typeOf.push_back(t);
  }
  at += timecnt;
  for (std::size_t i = 0; i < typecnt; ++i) {
    z.offsets.push_back(int32_t(be32(b, at + i * 6)));
    z.dst.push_back(b[at + i * 6 + 4] != 0);
  }
  at += need - timecnt * (timeSize + 1);
  if (timeSize == 8 && at < b.size() && b[at] == '\n') {
    const std::size_t end = b.find('\n', at + 1);
    if (end != std::string::npos) z.footer = b.substr(at + 1, end - at - 1);
  }
  return z;
}

// The offset of a POSIX TZ rule without daylight saving ("CST-8",
// "<+14>-14", "UTC0"), or nullopt for any other rule.
std::optional<int32_t> fixedFooterOffset(std::string_view rule) {
  std::size_t i = 0;
  if (i < rule.size() && rule[i] == '<') {
    i = rule.find('>');
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
  } else {
    while (i < rule.size() && ((rule[i] >= 'A' && rule[i] <= 'Z') || (rule[i] >= 'a' && rule[i] <= 'z'))) ++i;
  }
  if (i == 0) return std::nullopt;
  int sign = 1;
  if (i < rule.size() && (rule[i] == '+' || rule[i] == '-')) sign = rule[i++] == '-' ? -1 : 1;
  int32_t parts[3] = {0, 0, 0};
  int part = 0;
  bool digits = false;
  for (; i < rule.size(); ++i) {
    const char ch = rule[i];
    if (ch >= '0' && ch <= '9') {
      parts[part] = parts[part] * 10 + (ch - '0');
      digits = true;
      if (parts[part] > 167) return std::nullopt;
    } else if (ch == ':' && part < 2) {
      ++part;
    } else {
      return std::nullopt;  // a daylight-saving part follows
    }
  }
  if (!digits) return std::nullopt;
  // POSIX counts hours west of Greenwich: "CST-8" is eight hours east.
  return -sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

int32_t offsetAt(const ZoneData& z, int64_t seconds) {
  if (z.transitions.empty() || seconds < z.transitions.front()) {
    // Before the first transition: the first standard-time type.
    for (std::size_t i = 0; i < z.offsets.size(); ++i) {
      if (!z.dst[i]) return z.offsets[i];
    }
    return z.offsets.front();
  }
  if (seconds >= z.transitions.back()) {
    if (auto fixed = fixedFooterOffset(z.footer)) return *fixed;
    return z.offsets[z.typeOf.back()];
  }
  auto it = std::upper_bound(z.transitions.begin(), z.transitions.end(), seconds);
  return z.offsets[z.typeOf[std::size_t(it - z.transitions.begin()) - 1]];
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The first millisecond of the month of a local-time millisecond count.
int64_t monthStartOfLocal(int64_t localMs) {
  using namespace std::chrono;
  const sys_days day{days{floorDiv(localMs, 86'400'000)}};
  const year_month_day ymd{day};
  return int64_t(sys_days{ymd.year() / ymd.month() / 1}.time_since_epoch().count()) * 86'400'000;
}

}  // namespace

std::optional<int32_t> utcOffsetSeconds(std::string_view zone, int64_t ms, std::string_view zoneinfoDir) {
  if (zone == "UTC") return 0;
  // The name check refuses anything that could leave the zoneinfo directory.
  if (!engagement::isKnownTimeZone(zone, zoneinfoDir)) return std::nullopt;
  std::ifstream in(std::string(zoneinfoDir) + "/" + std::string(zone), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  bytes.resize(kMaxZoneFile);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  auto data = parseZone(bytes);
  if (!data) return std::nullopt;
  return offsetAt(*data, floorDiv(ms, 1000));
}

int64_t localMonthStart(std::string_view zone, int64_t ms, std::string_view zoneinfoDir) {
  const int64_t offset = int64_t(utcOffsetSeconds(zone, ms, zoneinfoDir).value_or(0)) * 1000;
  const int64_t localStart = monthStartOfLocal(ms + offset);
  // The offset at the month's first moment may differ from now (a daylight
  // saving change within the month); take the one in force then.
  const int64_t guess = localStart - offset;
  const int64_t then = int64_t(utcOffsetSeconds(zone, guess, zoneinfoDir).value_or(0)) * 1000;
  return localStart - then;
}

}  // namespace corvane::teamd
