// Contact access: the rule set of a new access request. The team service
// applies it to every "contact-access.request"; the client forwards inputs
// unchecked.
#pragma once

#include "contact_access/records.h"
#include "core/error.h"

namespace corvane::contactaccess {

// Normalizes `in` in place and checks it, in this order; the first failing
// rule returns its message:
//   1. personId and reason trimmed (both before any check)
//   2. personId empty → "联系人不能为空"
//   3. reason shorter than 5 code points → "申请原因至少需要 5 个字符"
//   4. each field must be exactly "phone", "wechat" or "email"; the first
//      that is not → "联系方式字段无效"; repeats are dropped, first kept
//   5. no field kept (empty or absent list) → "请选择需要查看的联系方式"
//   6. fields becomes the kept entries
// On a failure in steps 4-5 `fields` is left as given.
corvane::Status NormalizeAndValidate(RequestInput& in);

}  // namespace corvane::contactaccess
