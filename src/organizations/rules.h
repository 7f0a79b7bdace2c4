// Organizations: the rule set of an organization submitted for saving. The
// team service applies it to every create and update; the client forwards
// inputs unchecked.
#pragma once

#include "core/error.h"
#include "organizations/records.h"
#include "people/rules.h"

namespace corvane::organizations {

// Normalizes `in` in place and checks it, in this order; the first failing
// rule returns its message and leaves the later steps undone:
//   1. name trimmed; empty → "组织名称不能为空"
//   2. organizationType, industry, region and notes trimmed
//   3. notes longer than 500 code points → "组织备注不能超过 500 个字"
//   4. empty relationshipStatus becomes "stable" (never trimmed)
//   5. relationshipStatus not valid → "关系状态无效"
//   6. tags replaced by normalizeTags(tags) (never null afterwards)
Status NormalizeAndValidate(SaveInput& in);
// The SaveInput rules on the embedded fields; `id` is neither trimmed nor
// checked.
Status NormalizeAndValidate(UpdateInput& in);

// The same tag clean-up as for people.
using people::normalizeTags;

}  // namespace corvane::organizations
