// Organizations: the records in which organizations cross the wire
// ("organizations.list", ".get", ".create", ".update").
//
// Decoding follows core/json.h (missing/null leaves a field unset, unknown
// keys dropped, wrong JSON type fails). `Detail` extends `Summary` and
// `UpdateInput` extends `SaveInput`: in JSON the base keys stand first at the
// top level (no nested object), followed by the extension's keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/json_text.h"

namespace corvane::organizations {

// State of the team's relationship with an organization.
using RelationshipStatus = std::string;
inline constexpr std::string_view kStatusClose = "close";
inline constexpr std::string_view kStatusStable = "stable";  // the default
inline constexpr std::string_view kStatusKey = "key";
inline constexpr std::string_view kStatusGeneral = "general";
inline constexpr std::string_view kStatusInactive = "inactive";

// True exactly for the five values above (case-sensitive).
bool ValidRelationshipStatus(std::string_view status);
// Interface label of a status ("紧密合作", ...); empty for an unknown value.
std::string_view relationshipStatusLabel(std::string_view status);

// One organization in the list.
struct Summary {
  std::string id;
  std::string name;
  std::string organizationType;  // free text
  std::string industry;
  std::string region;
  RelationshipStatus relationshipStatus;
  std::int64_t contactCount = 0;
  std::int64_t activeRelationCount = 0;
  std::int64_t pendingFollowUps = 0;
  std::string lastActivityAt;  // empty when none
};
CORVANE_RECORD(Summary, id, name, organizationType, industry, region, relationshipStatus,
               contactCount, activeRelationCount, pendingFollowUps, lastActivityAt)
// Read and written as text in the list answer (core/json_text.h).
CORVANE_RECORD_TEXT(Summary, id, name, organizationType, industry, region, relationshipStatus,
                    contactCount, activeRelationCount, pendingFollowUps, lastActivityAt)

// A key contact (a person) of the organization.
struct Contact {
  std::string id;
  std::string name;
  std::string role;
  std::string organizationRole;  // empty: shown as "关键联系人"
  std::string relationship;      // the person's strength, "normal" or "strong"
};
CORVANE_RECORD(Contact, id, name, role, organizationRole, relationship)

// A recent activity with the organization.
struct Activity {
  std::string id;
  std::string title;
  std::string notes;
  std::string occurredAt;
};
CORVANE_RECORD(Activity, id, title, notes, occurredAt)

// An open follow-up task concerning the organization.
struct FollowUp {
  std::string id;
  std::string personId;
  std::string personName;
  std::string title;
  std::string dueAt;
};
CORVANE_RECORD(FollowUp, id, personId, personName, title, dueAt)

// One organization in full: the summary keys, then these.
struct Detail : Summary {
  std::optional<std::vector<std::string>> tags;
  std::optional<std::vector<Contact>> keyContacts;
  std::optional<std::vector<Activity>> recentActivities;
  std::optional<std::vector<FollowUp>> pendingTasks;
  std::string notes;
  std::string createdAt;
  std::int64_t relationshipHealth = 0;  // 0 to 100, computed by the service
};

inline void to_json(Json& j, const Detail& v) {
  to_json(j, static_cast<const Summary&>(v));
  CORVANE_JSON_TO_FIELD(tags)
  CORVANE_JSON_TO_FIELD(keyContacts)
  CORVANE_JSON_TO_FIELD(recentActivities)
  CORVANE_JSON_TO_FIELD(pendingTasks)
  CORVANE_JSON_TO_FIELD(notes)
  CORVANE_JSON_TO_FIELD(createdAt)
  CORVANE_JSON_TO_FIELD(relationshipHealth)
}
inline void from_json(const Json& j, Detail& v) {
  from_json(j, static_cast<Summary&>(v));
  CORVANE_JSON_FROM_FIELD(tags)
  CORVANE_JSON_FROM_FIELD(keyContacts)
  CORVANE_JSON_FROM_FIELD(recentActivities)
  CORVANE_JSON_FROM_FIELD(pendingTasks)
  CORVANE_JSON_FROM_FIELD(notes)
  CORVANE_JSON_FROM_FIELD(createdAt)
  CORVANE_JSON_FROM_FIELD(relationshipHealth)
}

// An organization submitted for creation. See rules.h.
struct SaveInput {
  std::string name;
  std::string organizationType;
  std::string industry;
  std::string region;
  RelationshipStatus relationshipStatus;  // empty means "stable"
  std::optional<std::vector<std::string>> tags;
  std::string notes;  // at most 500 characters
};
CORVANE_RECORD(SaveInput, name, organizationType, industry, region, relationshipStatus, tags,
               notes)

// An organization submitted for an update: `id` first, then the SaveInput
// keys at the top level. `id` sits in the struct after the base members but
// is written first.
struct UpdateInput : SaveInput {
  std::string id;
};

inline void to_json(Json& j, const UpdateInput& v) {
  j = Json::object();
  CORVANE_JSON_TO_FIELD(id)
  Json base;
  to_json(base, static_cast<const SaveInput&>(v));
  for (auto& el : base.items()) j[el.key()] = std::move(el.value());
}
inline void from_json(const Json& j, UpdateInput& v) {
  from_json(j, static_cast<SaveInput&>(v));
  CORVANE_JSON_FROM_FIELD(id)
}

}  // namespace corvane::organizations
