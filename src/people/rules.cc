/*
 * Cleans and checks the input for a new person, editing it in place. Each rule trims or defaults
 * its field before testing it, and a failure returns at once, so edits already made remain. Tags
 * come last, after every rule that can fail.
 */
#include "people/rules.h"

#include <unordered_set>

#include "core/text.h"

namespace corvane::people {

std::vector<std::string> normalizeTags(const std::vector<std::string>& tags) {
  std::vector<std::string> out;
  std::unordered_set<std::string_view> seen;
  out.reserve(tags.size());
  for (const auto& tag : tags) {
    const std::string_view t = text::trimView(tag);
    // `seen` views the caller's strings, which outlive this loop.
    if (t.empty() || !seen.insert(t).second) continue;
    out.emplace_back(t);
  }
  return out;
}

// An absent list yields an empty one, so assigning the result always leaves the optional set.
std::vector<std::string> normalizeTags(const std::optional<std::vector<std::string>>& tags) {
  if (!tags) return {};
  return normalizeTags(*tags);
}

Status NormalizeAndValidate(CreatePersonInput& in) {
  text::trimInPlace(in.name);
  if (in.name.empty()) return fail(Error::plain("姓名不能为空"));

  if (in.relationship.empty()) in.relationship = kRelationshipNormal;
  if (in.relationship != kRelationshipNormal && in.relationship != kRelationshipStrong) {
    return fail(Error::plain("关系强度无效"));
  }

  text::trimInPlace(in.source);
  if (in.source.empty()) in.source = kSourceManual;

  text::trimInPlace(in.introducerPersonId);
  if (!in.introducerPersonId.empty()) {
    if (!text::isUUID(in.introducerPersonId)) return fail(Error::plain("中间人无效"));
    // Runs after the source default, so a valid introducer replaces even a source the caller gave.
    in.source = kSourceIntroduced;
  }

  in.tags = normalizeTags(in.tags);
  return ok();
}

}  // namespace corvane::people
