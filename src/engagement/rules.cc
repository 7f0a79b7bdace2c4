/*
 * Checks engagement records rule by rule and returns at the first broken one, so the order of the
 * tests decides which text a record with several faults gets. Rules about time compare with a
 * single `now` handed in by the caller; only the one-argument cadence check reads the clock.
 */
#include "engagement/rules.h"

#include "engagement/timezone.h"
#include "followups/records.h"

namespace corvane::engagement {

namespace {

constexpr std::int64_t kMinInterval = 1;
constexpr std::int64_t kMaxInterval = 365;
constexpr std::size_t kMaxContent = 5000;
constexpr std::size_t kMaxReminderTitle = 200;
// How far in the future a record's time may lie, allowing for clock skew
// between the interface and the service.
constexpr std::int64_t kOccurredAtSlackSeconds = 60;

bool validInterval(std::int64_t days) { return days >= kMinInterval && days <= kMaxInterval; }

// "HH:MM" with hour 00-23 and minute 00-59, nothing around it.
bool isSummaryTime(std::string_view s) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The size is tested first, which keeps the fixed indexes in range.
  if (s.size() != 5 || s[2] != ':') return false;
  if (!digit(s[0]) || !digit(s[1]) || !digit(s[3]) || !digit(s[4])) return false;
  const int hour = (s[0] - '0') * 10 + (s[1] - '0');
  // s[3] is already known to be a digit, so '5' as its upper limit caps the minute at 59: "09:60"
  // fails on '6'.
  return hour <= 23 && s[3] <= '5';
}

}  // namespace

corvane::Status Validate(const Preferences& p) {
  if (!validInterval(p.intervalDays)) return fail(Error::plain("联系周期需要为1至365天"));
  if (!isSummaryTime(p.summaryTime)) return fail(Error::plain("汇总时间格式无效"));
  // "Local" is refused by name because isKnownTimeZone has no such test and would accept a zone
  // file called that.
  if (p.timezone.empty() || p.timezone == "Local" || !isKnownTimeZone(p.timezone)) {
    return fail(Error::plain("时区无效"));
  }
  return ok();
}

corvane::Status Validate(const Cadence& c, text::Instant now) {
  if (!text::isCanonicalUUID(c.personId)) return fail(Error::plain("人脉ID无效"));
  if (!ValidMode(c.mode)) return fail(Error::plain("维护模式无效"));
  if (!validInterval(c.intervalDays)) return fail(Error::plain("联系周期需要为1至365天"));
  if (c.snoozedUntil.empty()) return ok();
  const auto until = text::parseRFC3339(c.snoozedUntil);
  if (!until || *until <= now) return fail(Error::plain("稍后提醒时间无效"));
  return ok();
}

corvane::Status Validate(const Cadence& c) { return Validate(c, text::Instant::now()); }

corvane::Status Validate(const RecordInput& r, text::Instant now) {
  if (!text::isCanonicalUUID(r.requestId) || !text::isCanonicalUUID(r.personId)) {
    return fail(Error::plain("记录或人脉ID无效"));
  }
  if (!ValidKind(r.kind)) return fail(Error::plain("记录类型无效"));
  // Trimming serves the blank test only; 4999 characters plus two spaces count as 5001 and fail.
  if (text::trimView(r.content).empty() || text::runeCount(r.content) > kMaxContent) {
    return fail(Error::plain("记录内容需要1至5000个字符"));
  }
  const auto occurred = text::parseRFC3339(r.occurredAt);
  // Exactly 60 seconds ahead still passes.
  if (!occurred || *occurred > now.plusSeconds(kOccurredAtSlackSeconds)) {
    return fail(Error::plain("联系时间无效或晚于现在"));
  }
  if (r.kind == kKindContact && !followups::ValidMethod(r.method)) {
    return fail(Error::plain("联系方式无效"));
  }
  // Without a reminder the title is not looked at, however long it is.
  if (!r.reminderAt.empty()) {
    const auto reminder = text::parseRFC3339(r.reminderAt);
    if (!reminder || *reminder <= now) return fail(Error::plain("提醒时间需要晚于现在"));
    if (text::trimView(r.reminderTitle).empty() ||
        text::runeCount(r.reminderTitle) > kMaxReminderTitle) {
      return fail(Error::plain("提醒事项需要1至200个字符"));
    }
  }
  return ok();
}

}  // namespace corvane::engagement
