// People: the rule set of a new person. The team service applies it to every
// "people.create" input; the client forwards inputs unchecked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "people/records.h"

namespace corvane::people {

// Normalizes `in` in place and checks it, in this order; the first failing
// rule returns its message and leaves the later fields untouched:
//   1. name trimmed; empty → "姓名不能为空"
//   2. empty relationship becomes "normal" (never trimmed)
//   3. relationship other than "normal"/"strong" → "关系强度无效"
//   4. source trimmed; empty becomes "手动录入"
//   5. introducerPersonId trimmed; when set it must be a UUID text
//      (text::isUUID) → else "中间人无效"; a valid one sets source "他人介绍"
//   6. tags replaced by normalizeTags(tags) (never null afterwards)
// Contact details, company, role, industry and notes are left as given.
Status NormalizeAndValidate(CreatePersonInput& in);

// Trims each tag, drops empty ones and exact duplicates (after trimming),
// keeping first-seen order. Always a list; an absent list gives an empty one.
std::vector<std::string> normalizeTags(const std::vector<std::string>& tags);
std::vector<std::string> normalizeTags(const std::optional<std::vector<std::string>>& tags);

}  // namespace corvane::people
