// Compiled into each tool, once for the product and once with
// CORVANE_UPDATER_TEST_HOOKS for the tests' copies.
#include "trust.h"

#include <cstdlib>

namespace corvane::tools {
namespace {

// Quotes are removed only as a pair, so "AB" in quotes becomes AB. A lone quotation mark is
// shorter than two characters and stays as it is.
std::string unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

}  // namespace

std::string builtInTeam() { return CORVANE_TEAM_ID; }

Result<std::vector<PublicKey>> trustedKeys() {
  auto keys = parsePublicKeys(CORVANE_UPDATE_PUBLIC_KEYS);
  if (!keys) return fail(Error::plain("built-in public key is malformed"));
#ifdef CORVANE_UPDATER_TEST_HOOKS
  // These keys are added to the built-in ones, not put in their place. A malformed value fails the
  // whole call.
  if (const char* extra = std::getenv("CORVANE_UPDATER_TEST_PUBKEYS")) {
    auto more = parsePublicKeys(extra);
    if (!more) return fail(more.error());
    keys->insert(keys->end(), more->begin(), more->end());
  }
#endif
  return keys;
}

Result<Requirement> parseRequirement(std::string_view text) {
  if (!text.starts_with("=")) return fail(Error::plain("requirement must be given as =TEXT"));
  text.remove_prefix(1);
  Requirement r;
  std::size_t start = 0;
  // The comparison includes the end of the text, so "=" alone or a trailing " and " yields an
  // empty clause, which is refused as unsupported.
  while (start <= text.size()) {
    auto sep = text.find(" and ", start);
    std::string_view clause = text.substr(start, sep == std::string_view::npos ? text.npos : sep - start);
    if (clause == "anchor apple generic" ||
        clause == "certificate 1[field.1.2.840.113635.100.6.2.6] exists" ||
        clause == "certificate leaf[field.1.2.840.113635.100.6.1.13] exists") {
      // Stand for "signed by a key this build trusts".
    } else if (clause.starts_with("certificate leaf[subject.OU] = ")) {
      // Clauses may come in any order, and if one is repeated the last value counts.
      r.team = unquote(clause.substr(std::string_view("certificate leaf[subject.OU] = ").size()));
    } else if (clause.starts_with("identifier ")) {
      r.identifier = unquote(clause.substr(std::string_view("identifier ").size()));
    } else {
      return fail(Error::plain("unsupported requirement clause: " + std::string(clause)));
    }
    if (sep == std::string_view::npos) break;
    // 5 is the length of " and " with both spaces.
    start = sep + 5;
  }
  // A team is required, and an empty quoted one counts as missing. The identifier may stay empty.
  if (r.team.empty()) return fail(Error::plain("requirement names no team identifier"));
  return r;
}

}  // namespace corvane::tools
