/*
 * Steps through UTF-8 text, checks and rewrites UUID texts, and converts between date-time texts
 * and instants. Trimming, counting, slicing and lower-casing all move along by decodeFront; where
 * it refuses, trimming stops, while the others step over one byte and go on. UUID checks choose
 * the accepted form by length and pass any hyphenated part to one shared check. Date parsing turns
 * the leading ten characters into a day count, then adds the time of day and takes off the zone
 * offset, all in seconds. Instants keep nanos at zero or above even before 1970, and formatting
 * counts on that.
 */
#include "core/text.h"

#include <cstdio>

namespace corvane::text {

namespace {

// Decodes the last UTF-8 sequence of `s` (at most four bytes back).
std::optional<Rune> decodeBack(std::string_view s) {
  for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
    const auto b = static_cast<unsigned char>(s[s.size() - len]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    auto d = decodeFront(s.substr(s.size() - len));
    // The sequence must end exactly at the end of the text. In "a\x80" the search passes the stray
    // byte and reaches "a", which decodes to length 1, not 2, so the text has no valid last
    // character.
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

// Reads exactly `n` ASCII digits at s[pos]; nullopt when any is not a digit.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n) {
  // A text that is too short is refused before any index is read. Signs and blanks fail as well,
  // and callers ask for at most four digits, so v cannot overflow.
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian); nullopt when
// the day does not exist in its month.
std::optional<std::int64_t> daysFromCivil(int y, int m, int d) {
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  // This must come before the conversion, because sys_days carries surplus days into the next
  // month: 2025-02-29 would quietly become 2025-03-01.
  if (!date.ok()) return std::nullopt;
  return sys_days{date}.time_since_epoch().count();
}

// Parses "YYYY-MM-DD" at the start of `s` into days since the epoch.
std::optional<std::int64_t> parseDatePart(std::string_view s) {
  // Only the first ten characters are looked at; whatever follows is for the caller to judge. The
  // size test comes first so that s[4] and s[7] exist.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  if (!y || !m || !d) return std::nullopt;
  return daysFromCivil(*y, *m, *d);
}

#include "core/lower_case_table.inc"

char32_t lowerRune(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  for (const LowerRun& r : kLowerRuns) {
    // Stopping here relies on the runs being sorted by their first code point.
    if (r.first > c) break;
    // A run maps only every stride-th code point counted from its first. With stride 2, first and
    // first + 2 change, while first + 1 is left for later runs or returned as it is.
    if (c <= r.last && (c - r.first) % static_cast<char32_t>(r.stride) == 0) {
      return static_cast<char32_t>(static_cast<std::int32_t>(c) + r.delta);
    }
  }
  return c;
}

}  // namespace

std::optional<Rune> decodeFront(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return Rune{b0, 1};
  std::size_t len;
  char32_t cp;
  // The smallest code point that needs this many bytes; anything below it is an overlong encoding.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A lone continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
    return std::nullopt;
  }
  if (s.size() < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the Unicode range. C0 AF gives 0x2F, below
  // 0x80; ED A0 80 gives 0xD800; F4 90 80 80 gives 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Rune{cp, len};
}

// Encodes c as given, without the range checks of decodeFront, so the caller must pass a scalar
// value. U+5F20 takes the three-byte branch and becomes E5 BC A0.
void appendRune(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Instant Instant::fromMillis(std::int64_t ms) {
  std::int64_t s = ms / 1000;
  std::int64_t rem = ms % 1000;
  // Division truncates towards zero, so a negative remainder borrows a second: -1 ms gives s = 0
  // and rem = -1, then s = -1 and rem = 999.
  if (rem < 0) {
    rem += 1000;
    --s;
  }
  return {s, static_cast<std::int32_t>(rem * 1'000'000)};
}

Instant Instant::fromTimePoint(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  std::int64_t s = ns / 1'000'000'000;
  std::int64_t rem = ns % 1'000'000'000;
  // The same borrow as in fromMillis, here at nanosecond precision.
  if (rem < 0) {
    rem += 1'000'000'000;
    --s;
  }
  return {s, static_cast<std::int32_t>(rem)};
}

bool isCanonicalUUID(std::string_view s) { return isHyphenated(s); }

std::string canonicalUUID(std::string_view s) {
  if (!isUUID(s)) return {};
  std::string digits;
  digits.reserve(32);
  std::string_view body = s;
  // Cuts away what surrounds the 36-character form: one character on each side, or the nine of
  // "urn:uuid:". Without its hyphens, each accepted form leaves exactly 32 digits for the slices
  // below.
  if (s.size() == 38) body = s.substr(1, 36);
  if (s.size() == 45) body = s.substr(9);
  for (char c : body) {
    if (c != '-') digits += asciiLower(c);
  }
  return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
         digits.substr(16, 4) + "-" + digits.substr(20);
}

std::string formatRFC3339(Instant t) {
  using namespace std::chrono;
  const std::int64_t ms = t.millis();
  // Rounds the day down for times before 1970 too, so rest stays within 0 to 86,399,999. For ms =
  // -1 the day is -1 and rest is 86,399,999, which prints as 1969-12-31T23:59:59.999Z.
  const sys_days day{days{ms >= 0 ? ms / 86'400'000 : -((-ms + 86'399'999) / 86'400'000)}};
  const std::int64_t rest = ms - day.time_since_epoch().count() * 86'400'000;
  const year_month_day date{day};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(rest / 3'600'000), static_cast<int>(rest / 60'000 % 60),
                static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
  return buf;
}

std::optional<Instant> parseDate(std::string_view s) {
  // parseDatePart ignores anything after the tenth character, so the exact length is enforced
  // here.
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
    // The weight of the next digit in nanoseconds: ".5" adds 500,000,000. After nine digits it has
    // shrunk to 0, so further digits are read but add nothing and cannot overflow.
    std::int32_t scale = 100'000'000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      nanos += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }

  std::int64_t offset = 0;
  // The zone has to be the whole remainder, which is how trailing text gets refused.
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
  const std::int64_t local = *days * 86400 + *hh * 3600 + *mm * 60 + *ss;
  // The offset is how far local time is ahead of UTC, so it is subtracted: 10:00:00+08:00 becomes
  // 02:00:00 UTC.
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

// The result points into the caller's text and lives no longer than it. Text that is all white
// space is emptied by the first loop, so the second does not run.
std::string_view trimView(std::string_view s) {
  while (!s.empty()) {
    auto d = decodeFront(s);
    if (!d || !isWhiteSpace(d->cp)) break;
    s.remove_prefix(d->len);
  }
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
  // Trimming only removes, so equal sizes mean nothing changed and no copy is needed.
  if (t.size() == s.size()) return;
  // t points into s, so its characters are copied to a new string before s is overwritten.
  s = std::string(t);
}

std::string_view firstRunes(std::string_view s, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t k = 0; k < n && end < s.size(); ++k) {
    auto d = decodeFront(s.substr(end));
    // Invalid bytes advance by one, just as in runeCount; lastRunes subtracts one count from the
    // other and needs both to agree.
    end += d ? d->len : 1;
  }
  return s.substr(0, end);
}

// Counts from the front and skips the surplus, so invalid bytes are split up the same way as in
// firstRunes. For "a\xff张" and n = 2 the total is 3, so one is skipped.
std::string_view lastRunes(std::string_view s, std::size_t n) {
  const std::size_t total = runeCount(s);
  if (total <= n) return s;
  return s.substr(firstRunes(s, total - n).size());
}

std::string toLower(std::string_view s) {
  std::string out;
  // Only a first guess: lower-casing can change the byte length, as with U+0130, which grows from
  // two bytes to three.
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = decodeFront(s);
    if (!d) {
      out += s.front();
      s.remove_prefix(1);
      continue;
    }
    if (d->cp == 0x130) {
      // Capital I with dot above has no one-letter lower-case form.
      out += "i\xCC\x87";
    } else {
      appendRune(out, lowerRune(d->cp));
    }
    s.remove_prefix(d->len);
  }
  return out;
}

// Bytes of multi-byte UTF-8 sequences lie outside A-Z, so folding byte by byte leaves them whole.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool equalFoldAscii(std::string_view a, std::string_view b) {
  // ASCII folding keeps the length, so texts of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::string hex(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::size_t runeCount(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    auto d = decodeFront(s);
    s.remove_prefix(d ? d->len : 1);
    ++n;
  }
  return n;
}

bool isUUID(std::string_view s) {
  // Each accepted form has its own length, so the size alone selects the check, and the fixed
  // offsets below stay in range.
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
