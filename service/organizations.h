// What other handlers need from organizations.
//
// Called with the store's mutex held (see Service).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store.h"

namespace corvane::teamd {

// The organization a contact of this company belongs to: the one whose name
// equals the company, both trimmed of white space; nullopt when none.
std::optional<std::string> organizationForCompany(Store& db, std::string_view company);

}  // namespace corvane::teamd
