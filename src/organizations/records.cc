/*
 * Maps status codes to interface labels and derives validity from that mapping, so a status added
 * without a label here is refused as invalid.
 */
#include "organizations/records.h"

namespace corvane::organizations {

bool ValidRelationshipStatus(std::string_view status) {
  return !relationshipStatusLabel(status).empty();
}

std::string_view relationshipStatusLabel(std::string_view status) {
  if (status == kStatusClose) return "紧密合作";
  if (status == kStatusStable) return "稳定往来";
  if (status == kStatusKey) return "重点经营";
  if (status == kStatusGeneral) return "一般联系";
  if (status == kStatusInactive) return "待激活";
  return {};
}

}  // namespace corvane::organizations
