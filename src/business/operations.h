// The names of the team service's business operations.
//
// Every business operation is reached at base URL + "/api/v1/business/" +
// its name. The names come from the catalogue (catalogue.h), the complete set
// the client speaks; the team service answers any other name with 404
// "业务接口不存在".
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "business/catalogue.h"

namespace corvane::business {

inline constexpr std::string_view kPathPrefix = "/api/v1/business/";

// The wire names of the catalogue, in its order.
#define CORVANE_WIRE_NAME(bound, wire, kind, in, out) std::string_view(wire),
inline constexpr std::array kOperationNames = {CORVANE_BUSINESS_OPERATIONS(CORVANE_WIRE_NAME)};
#undef CORVANE_WIRE_NAME

// True when `name` is one of kOperationNames (exact, case-sensitive).
constexpr bool isOperationName(std::string_view name) {
  return std::find(kOperationNames.begin(), kOperationNames.end(), name) != kOperationNames.end();
}

}  // namespace corvane::business
