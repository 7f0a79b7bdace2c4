/*
 * Checks a member's record of one contact and stops at the first refusal; both overloads run the
 * same checks, one taking its time from the system clock.
 */
#include "network/rules.h"

#include <cstdint>
#include <string_view>

#include "core/text.h"

namespace corvane::network {
namespace {

Status refuse(const char* message) { return fail(Error::plain(message)); }

bool isStrength(std::string_view s) {
  for (const auto& entry : kStrengths) {
    if (entry.value == s) return true;
  }
  return false;
}

}  // namespace

Status Validate(PersonalRelationship& r, std::chrono::system_clock::time_point now) {
  if (!text::isUUID(r.personId)) return refuse("人脉标识无效");
  if (!isStrength(r.strength)) return refuse("请选择熟悉程度");
  // Trimmed before counting so outer blanks don't use up the limits; a later refusal leaves the
  // trimmed texts in `r`.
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
    const auto day = text::parseDate(r.metOn);
    // A day up to 24 hours ahead is accepted so that "today" in any time zone
    // ahead of UTC still passes.
    constexpr std::int64_t kDaySeconds = 24 * 60 * 60;
    // `!day` is tested first so a failed parse is never dereferenced. With `now` at 09:00 UTC on
    // the 10th the limit is 09:00 on the 11th: the 11th passes, the 12th is refused.
    if (!day || *day > text::Instant::fromTimePoint(now).plusSeconds(kDaySeconds)) {
      return refuse("认识时间无效");
    }
  }
  return ok();
}

Status Validate(PersonalRelationship& r) { return Validate(r, std::chrono::system_clock::now()); }

}  // namespace corvane::network
