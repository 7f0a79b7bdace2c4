/*
 * Cleans and checks an organization before it is saved, editing the input as it goes, so a refused
 * input may be left partly normalized.
 */
#include "organizations/rules.h"

#include "core/text.h"

namespace corvane::organizations {

namespace {
constexpr std::size_t kMaxNotes = 500;
}  // namespace

Status NormalizeAndValidate(SaveInput& in) {
  text::trimInPlace(in.name);
  if (in.name.empty()) return fail(Error::plain("组织名称不能为空"));

  text::trimInPlace(in.organizationType);
  text::trimInPlace(in.industry);
  text::trimInPlace(in.region);
  text::trimInPlace(in.notes);
  if (text::runeCount(in.notes) > kMaxNotes) return fail(Error::plain("组织备注不能超过 500 个字"));

  // The default is filled in before the check because empty text has no label and would be
  // refused.
  if (in.relationshipStatus.empty()) in.relationshipStatus = kStatusStable;
  if (!ValidRelationshipStatus(in.relationshipStatus)) return fail(Error::plain("关系状态无效"));

  in.tags = normalizeTags(in.tags);
  return ok();
}

Status NormalizeAndValidate(UpdateInput& in) {
  // The cast selects the SaveInput overload; without it the call would resolve to this function
  // and recurse without end.
  return NormalizeAndValidate(static_cast<SaveInput&>(in));
}

}  // namespace corvane::organizations
