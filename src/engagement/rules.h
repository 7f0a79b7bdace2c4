// Engagement: the rule sets of reminder preferences, cadences and quick
// records. They only read the record. The team service applies them; the
// client forwards records unchecked. Lengths count code points; date-times
// must parse as RFC 3339 (text::parseRFC3339).
#pragma once

#include "core/error.h"
#include "engagement/records.h"
#include "core/text.h"

namespace corvane::engagement {

// Checks, in this order:
//   1. intervalDays outside 1..365 → "联系周期需要为1至365天"
//   2. summaryTime not "HH:MM" (00-23, 00-59) → "汇总时间格式无效"
//   3. timezone empty, "Local", or not known (isKnownTimeZone) → "时区无效"
// `enabled` and `applyExisting` are not checked.
corvane::Status Validate(const Preferences& p);

// Checks against `now`, in this order:
//   1. personId not a canonical UUID → "人脉ID无效"
//   2. mode not "inherit", "custom" or "paused" → "维护模式无效"
//   3. intervalDays outside 1..365 (any mode) → "联系周期需要为1至365天"
//   4. snoozedUntil set and not a date-time strictly after now
//      → "稍后提醒时间无效"
// `canManage` is not checked.
corvane::Status Validate(const Cadence& c, text::Instant now);
// The same against the current time.
corvane::Status Validate(const Cadence& c);

// Checks against `now`, in this order:
//   1. requestId or personId not a canonical UUID → "记录或人脉ID无效"
//   2. kind not "note" or "contact" → "记录类型无效"
//   3. content blank after trimming, or over 5000 characters untrimmed
//      → "记录内容需要1至5000个字符"
//   4. occurredAt not a date-time, or after now + 60 s → "联系时间无效或晚于现在"
//   5. kind "contact": method outside the follow-up method set → "联系方式无效"
//   6. reminderAt set: not a date-time strictly after now → "提醒时间需要晚于现在";
//      then reminderTitle blank, or over 200 characters untrimmed
//      → "提醒事项需要1至200个字符"
corvane::Status Validate(const RecordInput& r, text::Instant now);

}  // namespace corvane::engagement
