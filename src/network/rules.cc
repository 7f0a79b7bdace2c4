#include "network/rules.h"

#include <string_view>

#include "people/text.h"

namespace corvane::network {
namespace {

Status refuse(const char* message) { return fail(Error::plain(message)); }

bool isStrength(std::string_view s) {
  for (const auto& entry : kStrengths) {
    if (entry.value == s) return true;
  }
  return false;
}

// Parses exactly "YYYY-MM-DD" (a real calendar day) as midnight UTC.
std::optional<std::chrono::sys_days> parseDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  int fields[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      fields[f] = fields[f] * 10 + (s[i] - '0');
    }
  }
  const std::chrono::year_month_day day{std::chrono::year{fields[0]},
                                        std::chrono::month{static_cast<unsigned>(fields[1])},
                                        std::chrono::day{static_cast<unsigned>(fields[2])}};
  if (!day.ok()) return std::nullopt;
  return std::chrono::sys_days{day};
}

}  // namespace

Status Validate(PersonalRelationship& r, std::chrono::system_clock::time_point now) {
  if (!text::isUUID(r.personId)) return refuse("人脉标识无效");
  if (!isStrength(r.strength)) return refuse("请选择熟悉程度");
  text::trimInPlace(r.source);
  text::trimInPlace(r.privateNote);
  if (text::runeCount(r.privateNote) > 500 || text::runeCount(r.source) > 50) {
    return refuse("关系说明不能超过允许长度");
  }
  if (!r.introducerId.empty() &&
      (!text::isUUID(r.introducerId) || r.introducerId == r.personId)) {
    return refuse("介绍人无效");
  }
  if (!r.metOn.empty()) {
    const auto day = parseDate(r.metOn);
    // A day up to 24 hours ahead is accepted so that "today" in any time zone
    // ahead of UTC still passes.
    if (!day || *day > now + std::chrono::hours(24)) return refuse("认识时间无效");
  }
  return ok();
}

Status Validate(PersonalRelationship& r) { return Validate(r, std::chrono::system_clock::now()); }

}  // namespace corvane::network
