// Value sets: fixed lists of codes, each with its interface label, in the
// order they are offered.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

// A code of a value set together with its interface label.
struct ValueLabel {
  std::string_view value;
  std::string_view label;
};

// The label of `value` in `set`, or nullopt when `value` is not in it (exact,
// case-sensitive comparison).
template <std::size_t N>
constexpr std::optional<std::string_view> labelOf(const std::array<ValueLabel, N>& set, std::string_view value) {
  for (const auto& entry : set) {
    if (entry.value == value) return entry.label;
  }
  return std::nullopt;
}

// True when `value` is one of the codes of `set` (exact, case-sensitive).
template <std::size_t N>
constexpr bool contains(const std::array<ValueLabel, N>& set, std::string_view value) {
  return labelOf(set, value).has_value();
}

}  // namespace corvane
