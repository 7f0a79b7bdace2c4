// Rule sets of the identity input records.
//
// Each NormalizeAndValidate normalizes its record in place (every field it
// normalizes is changed before any check runs) and returns the first failing
// rule as a ValidationError whose text is the fixed message, or success.
// Lengths are counted in bytes of the UTF-8 text. Role and status values are
// compared exactly ("Admin" and " admin" are not roles).
//
// The team service applies these to every input it receives; the client
// forwards records as the interface built them and never calls them.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "identity/records.h"

namespace corvane::identity {

// Surrounding Unicode white space removed, then Unicode lower-cased
// (text::trim, text::toLower).
std::string normalizeUsername(std::string_view username);

// Username 3..64 bytes without space, tab, CR or LF; password at least 8
// bytes. Checked in that order.
Status validateCredentials(std::string_view username, std::string_view password);

Status NormalizeAndValidate(LoginInput& in);
Status NormalizeAndValidate(BootstrapInput& in);
Status NormalizeAndValidate(CreateMemberInput& in);
Status NormalizeAndValidate(UpdateMemberRoleInput& in);
Status NormalizeAndValidate(UpdateMemberStatusInput& in);
Status NormalizeAndValidate(ResetMemberPasswordInput& in);

// Checks without changing anything.
Status Validate(const ChangePasswordInput& in);

}  // namespace corvane::identity
