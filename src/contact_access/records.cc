/*
 * Pairs each contact field name with its label; a field counts as valid exactly when it has one.
 */
#include "contact_access/records.h"

namespace corvane::contactaccess {

bool ValidField(std::string_view field) { return !fieldLabel(field).empty(); }

std::string_view fieldLabel(std::string_view field) {
  if (field == kFieldPhone) return "手机号";
  if (field == kFieldWechat) return "微信";
  if (field == kFieldEmail) return "邮箱";
  return {};
}

}  // namespace corvane::contactaccess
