// Date-time text check used by the domain rule sets until a shared one exists.
#pragma once

#include <string_view>

namespace corvane::projects::detail {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses the decimal digits s[pos, pos+n); -1 when any is not a digit.
constexpr int digits(std::string_view s, std::size_t pos, std::size_t n) {
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!isDigit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

constexpr int daysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// True for RFC 3339 date-time text: "YYYY-MM-DDTHH:MM:SS", an optional
// fraction "." followed by digits, then "Z" or "+HH:MM" / "-HH:MM", with every
// field in range (the day valid for its month, no leap second).
constexpr bool isDateTime(std::string_view s) {
  if (s.size() < 20) return false;
  if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return false;
  const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  std::string_view rest = s.substr(19);
  if (rest.size() >= 2 && rest[0] == '.' && isDigit(rest[1])) {
    std::size_t n = 2;
    while (n < rest.size() && isDigit(rest[n])) ++n;
    rest = rest.substr(n);
  }
  if (rest == "Z") return true;
  if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':') return false;
  const int offHour = digits(rest, 1, 2), offMinute = digits(rest, 4, 2);
  return offHour >= 0 && offHour <= 23 && offMinute >= 0 && offMinute <= 59;
}

}  // namespace corvane::projects::detail
