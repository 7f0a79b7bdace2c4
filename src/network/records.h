// Relationship network records: who in the team maintains which contact,
// which members know a contact and how well, how contacts are linked, the
// signed-in member's open follow-ups, and the member's private record of one
// relationship.
//
// Every record is plain data mapped to a JSON object whose keys are the field
// names in declared order (core/json.h): decoding drops unknown keys, leaves
// missing or null keys unset (empty text, 0, false, null list or reference)
// and fails on a value of the wrong JSON type; encoding writes every field.
// The client does not interpret these records; it passes them between the
// service and the interface.
//
// Identifiers are service-assigned UUID texts and date-times RFC 3339 texts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/value_set.h"

namespace corvane::network {

using corvane::ValueLabel;

// How well a member knows a contact, in the order offered.
inline constexpr std::string_view kStrengthGeneral = "general";
inline constexpr std::string_view kStrengthFamiliar = "familiar";
inline constexpr std::string_view kStrengthClose = "close";
inline constexpr std::array<ValueLabel, 3> kStrengths{{
    {kStrengthGeneral, "一般"},
    {kStrengthFamiliar, "熟悉"},
    {kStrengthClose, "紧密"},
}};

// The signed-in member's access to a contact's details.
inline constexpr std::string_view kAccessAvailable = "available";  // details can be viewed
inline constexpr std::string_view kAccessGranted = "granted";      // some or all fields granted
inline constexpr std::string_view kAccessProtected = "protected";  // hidden; viewing needs approval
inline constexpr std::string_view kAccessPending = "pending";      // a request awaits a decision

// Ways of coming to know a contact that the interface offers for `source`
// (which is free text).
inline constexpr std::array<std::string_view, 5> kSourceSuggestions{
    "他人介绍", "工作认识", "朋友认识", "活动认识", "其他"};

// A label containing this text marks an introduction edge, whose source
// introduced the target.
inline constexpr std::string_view kIntroductionMark = "引荐";

// A team member as the network sees it.
struct NetworkMember {
  std::string id;
  std::string name;
};
CORVANE_RECORD(NetworkMember, id, name)

// A member who recorded knowing a contact. In JSON the member's keys stand at
// the top level beside `strength`.
struct Acquaintance : NetworkMember {
  std::string strength;
};
CORVANE_RECORD(Acquaintance, id, name, strength)

// One contact in the network. `myLastContact` is null when the signed-in
// member never recorded contact; `access` is one of the kAccess values.
struct NetworkPerson {
  std::string id;
  std::string name;
  std::string company;
  std::string role;
  std::string ownerId;
  std::string ownerName;
  std::optional<std::string> myLastContact;
  std::optional<std::vector<Acquaintance>> acquaintances;
  std::string access;
};
CORVANE_RECORD(NetworkPerson, id, name, company, role, ownerId, ownerName, myLastContact,
               acquaintances, access)

// A link between two contacts.
struct NetworkEdge {
  std::string id;
  std::string sourceId;
  std::string targetId;
  std::string label;
};
CORVANE_RECORD(NetworkEdge, id, sourceId, targetId, label)

// An open follow-up task of the signed-in member.
struct NetworkFollowUp {
  std::string id;
  std::string personId;
  std::string personName;
  std::string title;
  std::string dueAt;
};
CORVANE_RECORD(NetworkFollowUp, id, personId, personName, title, dueAt)

// Answer of "network.get". `members` keeps the service's order, which ranks
// the member groups on the network screen.
struct NetworkWorkspace {
  NetworkMember currentUser;
  std::optional<std::vector<NetworkMember>> members;
  std::optional<std::vector<NetworkPerson>> people;
  std::optional<std::vector<NetworkEdge>> edges;
  std::optional<std::vector<NetworkFollowUp>> followUps;
};
CORVANE_RECORD(NetworkWorkspace, currentUser, members, people, edges, followUps)

// The signed-in member's own record of one contact, read with
// "network.personal" and written back whole with "network.personal.update".
// `metOn` is a YYYY-MM-DD date or empty; `introducerId` empty means none.
struct PersonalRelationship {
  std::string personId;
  bool exists = false;
  std::string strength;
  std::string source;
  std::string introducerId;
  std::string metOn;
  std::string privateNote;
};
CORVANE_RECORD(PersonalRelationship, personId, exists, strength, source, introducerId, metOn,
               privateNote)

}  // namespace corvane::network
