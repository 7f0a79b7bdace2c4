// Account and session records exchanged with the team service's identity
// interface. Plain structs whose field names are the JSON keys, in wire order.
// Texts are UTF-8; timestamps are RFC 3339 texts passed through unparsed;
// identifiers are opaque texts assigned by the service.
//
// Decoding follows the shared record rules (core/json.h): a missing key or
// null leaves the field empty, unknown keys are dropped, a wrong JSON type is
// a decode failure.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace corvane::identity {

// System role of an account. Records keep the role as text; these are the
// only values the service accepts, compared exactly.
struct Role {
  static constexpr std::string_view kAdmin = "admin";
  static constexpr std::string_view kMember = "member";
  static bool valid(std::string_view v) { return v == kAdmin || v == kMember; }
};

// Whether an account may sign in.
struct MemberStatus {
  static constexpr std::string_view kActive = "active";
  static constexpr std::string_view kDisabled = "disabled";
  static bool valid(std::string_view v) { return v == kActive || v == kDisabled; }
};

// Answer of the setup-status request: true while no workspace exists yet.
struct SetupStatus {
  bool required = false;
};
CORVANE_RECORD(SetupStatus, required)

// Sign-in body. The password is never trimmed.
struct LoginInput {
  std::string username;
  std::string password;
};
CORVANE_RECORD(LoginInput, username, password)

// First-workspace creation body.
struct BootstrapInput {
  std::string workspaceName;
  std::string displayName;
  std::string username;
  std::string password;
};
CORVANE_RECORD(BootstrapInput, workspaceName, displayName, username, password)

// The signed-in user.
struct Principal {
  std::string userId;
  std::string workspaceId;
  std::string workspaceName;
  std::string displayName;
  std::string username;
  std::string role;  // Role
  bool mustChangePassword = false;
};
CORVANE_RECORD(Principal, userId, workspaceId, workspaceName, displayName, username, role,
               mustChangePassword)

// Answer of sign-in and first-workspace creation.
struct Session {
  std::string token;
  std::string expiresAt;  // kept by the service; the client does not use it
  Principal user;
};
CORVANE_RECORD(Session, token, expiresAt, user)

// One account as administration sees it. `lastSeenAt` is empty when the
// account was never active and is then left out of the JSON entirely.
struct TeamMember {
  std::string userId;
  std::string displayName;
  std::string username;
  std::string role;    // Role
  std::string status;  // MemberStatus
  std::string createdAt;
  std::string lastSeenAt;
  bool mustChangePassword = false;
};

inline void to_json(Json& j, const TeamMember& v) {
  j = Json::object();
  j["userId"] = v.userId;
  j["displayName"] = v.displayName;
  j["username"] = v.username;
  j["role"] = v.role;
  j["status"] = v.status;
  j["createdAt"] = v.createdAt;
  if (!v.lastSeenAt.empty()) j["lastSeenAt"] = v.lastSeenAt;
  j["mustChangePassword"] = v.mustChangePassword;
}

inline void from_json(const Json& j, TeamMember& v) {
  if (!j.is_object()) json_detail::typeMismatch("TeamMember", "object", j);
  json_detail::readField(j, "userId", v.userId);
  json_detail::readField(j, "displayName", v.displayName);
  json_detail::readField(j, "username", v.username);
  json_detail::readField(j, "role", v.role);
  json_detail::readField(j, "status", v.status);
  json_detail::readField(j, "createdAt", v.createdAt);
  json_detail::readField(j, "lastSeenAt", v.lastSeenAt);
  json_detail::readField(j, "mustChangePassword", v.mustChangePassword);
}

// Body for creating an account.
struct CreateMemberInput {
  std::string displayName;
  std::string username;
  std::string password;
  std::string role;  // Role
  bool mustChangePassword = false;
};
CORVANE_RECORD(CreateMemberInput, displayName, username, password, role, mustChangePassword)

// `memberId` is the member's `userId`.
struct UpdateMemberRoleInput {
  std::string memberId;
  std::string role;  // Role
};
CORVANE_RECORD(UpdateMemberRoleInput, memberId, role)

struct UpdateMemberStatusInput {
  std::string memberId;
  std::string status;  // MemberStatus
};
CORVANE_RECORD(UpdateMemberStatusInput, memberId, status)

struct ResetMemberPasswordInput {
  std::string memberId;
  std::string password;  // the new password
  bool mustChangePassword = false;
};
CORVANE_RECORD(ResetMemberPasswordInput, memberId, password, mustChangePassword)

// The signed-in user's own password change.
struct ChangePasswordInput {
  std::string currentPassword;
  std::string newPassword;
};
CORVANE_RECORD(ChangePasswordInput, currentPassword, newPassword)

}  // namespace corvane::identity
