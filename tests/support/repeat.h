// Test input of a chosen length: `unit` written `n` times (e.g. a text of
// exactly 201 characters for a 200-character limit).
#pragma once

#include <string>
#include <string_view>

namespace corvane::testing {

inline std::string repeat(std::string_view unit, int n) {
  std::string out;
  out.reserve(unit.size() * static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

}  // namespace corvane::testing
