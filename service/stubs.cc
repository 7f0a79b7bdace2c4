#include "business.h"
namespace corvane::teamd {
void addFollowUpOperations(Operations&) {}
void addEngagementOperations(Operations&) {}
void addNetworkOperations(Operations&) {}
void addOverviewOperations(Operations&) {}
void addProjectOperations(Operations&) {}
void addResourceOperations(Operations&) {}
}  // namespace corvane::teamd
