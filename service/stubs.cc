/*
 * Defines addEngagementOperations with an empty body, so calling it registers nothing.
 */
#include "business.h"
namespace corvane::teamd {
void addEngagementOperations(Operations&) {}
}  // namespace corvane::teamd
