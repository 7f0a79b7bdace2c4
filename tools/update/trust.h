// Who this build trusts to sign releases, and the requirement texts the
// update manager hands to codesign.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "minisign.h"

namespace corvane::tools {

// The developer team identifier the built-in keys belong to.
std::string builtInTeam();
// The built-in public keys (at most two, so a key can be rotated). Programs
// built with CORVANE_UPDATER_TEST_HOOKS also trust the keys in the
// environment variable CORVANE_UPDATER_TEST_PUBKEYS; the product never does.
Result<std::vector<PublicKey>> trustedKeys();

struct Requirement {
  std::string team;
  std::string identifier;  // empty when the requirement names none
};

// Parses a designated requirement ("=" + clauses joined by " and "). Known
// clauses: the Apple anchor and certificate-field clauses (satisfied by a
// trusted key), `certificate leaf[subject.OU] = "TEAM"` and
// `identifier "ID"`. Anything else is refused.
Result<Requirement> parseRequirement(std::string_view text);

}  // namespace corvane::tools
