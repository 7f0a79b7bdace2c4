/*
 * Holds the table that maps each method and path to a handler, a success status and a session
 * rule, and hands it out as a read-only span. Service::dispatch walks the rows in order and uses
 * the first one whose path and method both fit.
 */
#include "routes.h"

#include <array>

namespace corvane::teamd {

namespace {

// Keep `session` true on a row whose handler reads Request::caller, as business() does: the
// pointer is null otherwise.
constexpr std::array kRoutes = {
    Route{"GET", "/api/v1/setup/status", setupStatus, 200, false},
    Route{"POST", "/api/v1/setup/bootstrap", bootstrap, 200, false},
    Route{"POST", "/api/v1/auth/login", login, 200, false},
    Route{"GET", "/api/v1/auth/me", me, 200, true},
    // Sign-out checks its token itself: an unknown one is a 401 too.
    Route{"POST", "/api/v1/auth/logout", logout, 204, false},
    Route{"POST", "/api/v1/auth/password/change", changePassword, 204, true},
    Route{"GET", "/api/v1/team/members", listMembers, 200, true},
    Route{"POST", "/api/v1/team/members", createMember, 200, true},
    Route{"PATCH", "/api/v1/team/members/role", updateRole, 200, true},
    Route{"PATCH", "/api/v1/team/members/status", updateStatus, 200, true},
    Route{"POST", "/api/v1/team/members/password/reset", resetPassword, 204, true},
    Route{"POST", "/api/v1/business/*", business, 200, true},
};

}  // namespace

std::span<const Route> routes() { return kRoutes; }

}  // namespace corvane::teamd
