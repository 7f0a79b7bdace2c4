// The names of the team service's business operations.
//
// Every business operation is reached at base URL + "/api/v1/business/" +
// its name. This list is the complete set the client speaks; the team service
// answers any other name with 404 "业务接口不存在".
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace corvane::business {

inline constexpr std::string_view kPathPrefix = "/api/v1/business/";

inline constexpr std::array<std::string_view, 35> kOperationNames = {
    // people
    "people.list",
    "people.get",
    "people.create",
    // organizations
    "organizations.list",
    "organizations.get",
    "organizations.create",
    "organizations.update",
    // contact-detail access
    "contact-access.summary",
    "contact-access.list",
    "contact-access.request",
    "contact-access.decide",
    "contact-access.revoke",
    // follow-ups and engagement
    "followups.list",
    "followups.create",
    "followups.complete",
    "engagement.preferences",
    "engagement.preferences.update",
    "engagement.cadence",
    "engagement.cadence.update",
    "engagement.record.create",
    // projects
    "projects.workspace",
    "projects.options",
    "projects.detail",
    "projects.progress",
    "projects.update",
    "projects.archive",
    "projects.reactivate",
    "projects.create",
    // resources and matching
    "resources.get",
    "resources.create",
    "resources.introduction",
    // relationship network and overview
    "network.get",
    "network.personal",
    "network.personal.update",
    "overview.get",
};

// True when `name` is one of kOperationNames (exact, case-sensitive).
constexpr bool isOperationName(std::string_view name) {
  return std::find(kOperationNames.begin(), kOperationNames.end(), name) != kOperationNames.end();
}

}  // namespace corvane::business
