/*
 * Implements UTF-8 trimming and counting, UUID shape checks, and date parsing without locale or
 * allocation in the parsers. Trimming and counting both rest on a strict decoder that reports
 * malformed bytes as nullopt, leaving each caller to decide how to go on. Both date parsers share
 * one date-part reader and produce seconds since the epoch, with any zone offset already removed.
 */
#include "people/text.h"

namespace corvane::text {

namespace {

// Decodes one UTF-8 sequence at the start of `s`. Returns the code point and
// its length, or nullopt (length 1 implied) when the bytes are not a valid,
// shortest-form encoding of a scalar value.
struct Decoded {
  char32_t cp;
  std::size_t len;
};

std::optional<Decoded> decodeFront(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t len;
  char32_t cp;
  // Smallest code point that needs this length; anything below it is an overlong encoding. C0 AF,
  // for example, decodes to 0x2F, which is under 0x80 and is refused.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E3 80 80 goes from 0x3 to 0xC0 to 0x3000, the
    // ideographic space.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, len};
}

// Decodes the last UTF-8 sequence of `s` (at most four bytes back).
std::optional<Decoded> decodeBack(std::string_view s) {
  for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
    const auto b = static_cast<unsigned char>(s[s.size() - len]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    auto d = decodeFront(s.substr(s.size() - len));
    // The sequence must reach exactly to the end. In C2 A0 80 the lead byte decodes with length 2,
    // not 3, so the stray last byte is not mistaken for part of a blank.
    if (d && d->len == len) return d;
    return std::nullopt;
  }
  return std::nullopt;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isHyphenated(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
    } else if (!isHex(s[i])) {
      return false;
    }
  }
  return true;
}

bool equalFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Reads exactly `n` ASCII digits at s[pos]; nullopt when any is not a digit.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1 to 12, as it indexes the table with m - 1.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int y, int m, int d) {
  using namespace std::chrono;
  return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
      .time_since_epoch()
      .count();
}

// Parses "YYYY-MM-DD" at the start of `s` into days since the epoch.
std::optional<std::int64_t> parseDatePart(std::string_view s) {
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  // The order matters: the month range is tested before daysInMonth uses it, and the optionals
  // before they are dereferenced.
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) {
    return std::nullopt;
  }
  return daysFromCivil(*y, *m, *d);
}

}  // namespace

Instant Instant::fromTimePoint(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  std::int64_t s = ns / 1'000'000'000;
  std::int64_t rem = ns % 1'000'000'000;
  // Division truncates toward zero, so times before 1970 leave a negative remainder. Borrowing a
  // second keeps nanos in range: -1 ns becomes -1 s plus 999,999,999 ns.
  if (rem < 0) {
    rem += 1'000'000'000;
    --s;
  }
  return {s, static_cast<std::int32_t>(rem)};
}

bool isCanonicalUUID(std::string_view s) { return isHyphenated(s); }

std::optional<Instant> parseDate(std::string_view s) {
  // The date-part reader accepts trailing text, so the exact length is enforced here.
  if (s.size() != 10) return std::nullopt;
  const auto days = parseDatePart(s);
  if (!days) return std::nullopt;
  return Instant{*days * 86400, 0};
}

std::optional<Instant> parseRFC3339(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS is 19 characters; the shortest zone is "Z".
  if (s.size() < 20) return std::nullopt;
  const auto days = parseDatePart(s);
  if (!days || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
  const auto hh = digits(s, 11, 2), mm = digits(s, 14, 2), ss = digits(s, 17, 2);
  if (!hh || !mm || !ss || *hh > 23 || *mm > 59 || *ss > 59) return std::nullopt;
  std::size_t pos = 19;

  std::int32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // Weight of the first fraction digit, so ".5" gives 500,000,000. After nine digits integer
    // division makes it 0, and further digits are consumed without effect.
    std::int32_t scale = 100'000'000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      nanos += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }

  std::int64_t offset = 0;
  const std::string_view zone = s.substr(pos);
  if (zone == "Z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    const auto oh = digits(zone, 1, 2), om = digits(zone, 4, 2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    offset = (*oh * 60 + *om) * 60;
    if (zone[0] == '-') offset = -offset;
  } else {
    return std::nullopt;
  }
  // An offset says how far local time is ahead of UTC, so it is subtracted: 10:00 at +08:00 is
  // 02:00Z, and the result may fall on another day.
  const std::int64_t local = *days * 86400 + *hh * 3600 + *mm * 60 + *ss;
  return Instant{local - offset, nanos};
}

bool isWhiteSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimView(std::string_view s) {
  while (!s.empty()) {
    auto d = decodeFront(s);
    if (!d || !isWhiteSpace(d->cp)) break;
    s.remove_prefix(d->len);
  }
  // Works from the end with its own decoder, since a multi-byte blank can only be recognised from
  // its lead byte. An undecodable byte stops trimming on either side.
  while (!s.empty()) {
    auto d = decodeBack(s);
    if (!d || !isWhiteSpace(d->cp)) break;
    s.remove_suffix(d->len);
  }
  return s;
}

std::string trim(std::string_view s) { return std::string(trimView(s)); }

void trimInPlace(std::string& s) {
  const std::string_view t = trimView(s);
  // Trimming only ever removes bytes, so equal size means nothing changed.
  if (t.size() == s.size()) return;
  // The view points into s itself, so the text is copied to a temporary before s is overwritten.
  s = std::string(t);
}

std::size_t runeCount(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    auto d = decodeFront(s);
    // A malformed sequence advances by one byte, which also guarantees progress: the truncated E7
    // BB counts as 2.
    s.remove_prefix(d ? d->len : 1);
    ++n;
  }
  return n;
}

bool isUUID(std::string_view s) {
  // Length alone selects the form, so the fixed substr positions below are always within the text.
  switch (s.size()) {
    case 36:
      return isHyphenated(s);
    case 38:
      return isHyphenated(s.substr(1, 36));
    case 45:
      return equalFoldAscii(s.substr(0, 9), "urn:uuid:") && isHyphenated(s.substr(9));
    case 32:
      for (char c : s) {
        if (!isHex(c)) return false;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace corvane::text
