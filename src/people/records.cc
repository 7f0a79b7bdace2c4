/*
 * Maps strength codes to interface labels by exact, case-sensitive match; any other text yields an
 * empty view.
 */
#include "people/records.h"

namespace corvane::people {

std::string_view relationshipLabel(std::string_view strength) {
  if (strength == kRelationshipNormal) return "一般联系";
  if (strength == kRelationshipStrong) return "紧密联系";
  return {};
}

}  // namespace corvane::people
