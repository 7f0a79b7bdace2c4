/*
 * Cleans and checks a new access request in place, stopping at the first broken rule. Trimming
 * runs first so that blanks cannot satisfy the length or presence checks.
 */
#include "contact_access/rules.h"

#include <algorithm>

#include "core/text.h"

namespace corvane::contactaccess {

namespace {
constexpr std::size_t kMinReason = 5;
}  // namespace

corvane::Status NormalizeAndValidate(RequestInput& in) {
  text::trimInPlace(in.personId);
  text::trimInPlace(in.reason);
  if (in.personId.empty()) return fail(Error::plain("联系人不能为空"));
  if (text::runeCount(in.reason) < kMinReason) {
    return fail(Error::plain("申请原因至少需要 5 个字符"));
  }

  // Built aside and moved in only after the last check: email, phone, email becomes email, phone.
  std::vector<std::string> kept;
  if (in.fields) {
    for (const auto& field : *in.fields) {
      if (!ValidField(field)) return fail(Error::plain("联系方式字段无效"));
      if (std::find(kept.begin(), kept.end(), field) == kept.end()) kept.push_back(field);
    }
  }
  if (kept.empty()) return fail(Error::plain("请选择需要查看的联系方式"));
  in.fields = std::move(kept);
  return ok();
}

}  // namespace corvane::contactaccess
