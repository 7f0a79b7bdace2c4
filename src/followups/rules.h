// Follow-ups: the rule sets of a new plan and of a completion. The team
// service applies them; the client forwards inputs unchecked. Date-times must
// parse as RFC 3339 (text::parseRFC3339); lengths count code points.
#pragma once

#include "core/error.h"
#include "followups/records.h"

namespace corvane::followups {

// Normalizes `in` in place and checks it, in this order:
//   1. personId, title, ownerName, planNotes trimmed (dueAt is not)
//   2. personId empty → "请选择跟进对象"
//   3. title empty → "请填写行动事项"
//   4. title over 200 characters → "行动事项不能超过200个字符"
//   5. dueAt not a date-time → "计划时间无效"
//   6. ownerName empty becomes "我"
//   7. planNotes over 500 characters → "计划备注不能超过500个字符"
corvane::Status NormalizeAndValidate(CreateInput& in);

// Normalizes `in` in place and checks it, in this order:
//   1. taskId, content, nextTitle, nextOwnerName trimmed (the rest is not)
//   2. taskId empty → "待完成的跟进任务不存在"
//   3. method outside the method set → "请选择跟进方式"
//   4. followedUpAt not a date-time → "跟进时间无效"
//   5. content empty → "请填写沟通内容"
//   6. resultStatus outside the result set → "请选择跟进结果"
//   7. scheduleNext false: nextTitle, nextDueAt, nextOwnerName emptied; ok
//   8. nextTitle empty → "请填写下一步行动事项"
//   9. nextDueAt not a date-time → "下一步计划时间无效"
//  10. nextOwnerName empty becomes "我"
corvane::Status NormalizeAndValidate(CompleteInput& in);

}  // namespace corvane::followups
