// Contact access: the records of requesting, deciding and revoking access to
// a person's protected contact details ("contact-access.summary", ".list",
// ".request", ".decide", ".revoke").
//
// Decoding follows core/json.h (missing/null leaves a field unset, unknown
// keys dropped, wrong JSON type fails). Who may decide, which grants are
// valid and what the counters count is the service's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace corvane::contactaccess {

// Contact detail fields (the `Field` value set).
inline constexpr std::string_view kFieldPhone = "phone";
inline constexpr std::string_view kFieldWechat = "wechat";
inline constexpr std::string_view kFieldEmail = "email";

// True for "phone", "wechat" and "email" (exact).
bool ValidField(std::string_view field);
// Interface label of a field ("手机号", "微信", "邮箱"); empty when unknown.
std::string_view fieldLabel(std::string_view field);

// Request status (the `Status` value set) that the client reads: the request
// awaits a decision. The other statuses are the service's own words. The set
// has no type alias here, so that `Status` keeps meaning corvane::Status.
inline constexpr std::string_view kStatusPending = "pending";

// One access request, and once approved the grant it became.
struct Record {
  std::string id;
  std::string personId;
  std::string personName;
  std::string personCompany;  // may be empty
  std::string personRole;     // may be empty
  std::string requesterUserId;
  std::string requesterName;
  std::string ownerUserId;
  std::string ownerName;  // may be empty
  std::optional<std::vector<std::string>> fields;
  std::string reason;
  std::string status;
  std::string createdAt;
  std::string decidedAt;  // empty while pending
  bool canProcess = false;  // the signed-in member may decide or revoke it
  std::string requesterUsername;
};
CORVANE_RECORD(Record, id, personId, personName, personCompany, personRole, requesterUserId,
               requesterName, ownerUserId, ownerName, fields, reason, status, createdAt,
               decidedAt, canProcess, requesterUsername)

// Counters for the signed-in member.
struct Summary {
  std::int64_t pending = 0;  // "待处理申请"
  std::int64_t grants = 0;   // "当前有效授权"
  std::int64_t handled = 0;  // "本月已处理"
};
CORVANE_RECORD(Summary, pending, grants, handled)

// What the approval page shows.
struct Workspace {
  Summary summary;
  std::optional<std::vector<Record>> pending;
  std::optional<std::vector<Record>> grants;
};
CORVANE_RECORD(Workspace, summary, pending, grants)

// A new request. See rules.h.
struct RequestInput {
  std::string personId;
  std::optional<std::vector<std::string>> fields;  // at least one
  std::string reason;                              // at least 5 characters
};
CORVANE_RECORD(RequestInput, personId, fields, reason)

// A decision on a pending request: true approves (a grant begins).
struct DecisionInput {
  std::string requestId;
  bool approve = false;
};
CORVANE_RECORD(DecisionInput, requestId, approve)

// Ending a grant.
struct RevokeInput {
  std::string requestId;
};
CORVANE_RECORD(RevokeInput, requestId)

}  // namespace corvane::contactaccess
