// People: the records in which contacts cross the wire between the client and
// the team service ("people.list", "people.get", "people.create").
//
// Records are plain data. Decoding follows core/json.h: a missing key or null
// leaves a field unset (empty text, null list or reference), unknown keys are
// dropped, a value of the wrong JSON type fails the decode. Encoding writes
// every field in declared order. Date-times are RFC 3339 text; empty means
// "none". Person identifiers are UUID texts assigned by the service.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/json_text.h"

namespace corvane::people {

// How close the team is to a person.
using RelationshipStrength = std::string;
inline constexpr std::string_view kRelationshipNormal = "normal";  // the default
inline constexpr std::string_view kRelationshipStrong = "strong";

// Interface label of a strength in lists and headers ("一般联系", "紧密联系");
// empty for an unknown value.
std::string_view relationshipLabel(std::string_view strength);
// Label of "normal" on the create form's selector.
inline constexpr std::string_view kRelationshipNormalFormLabel = "一般关系";

// Sources the interface offers, and the values the rule set fills in.
inline constexpr std::string_view kSourceMetDirectly = "直接认识";
inline constexpr std::string_view kSourceIntroduced = "他人介绍";
inline constexpr std::string_view kSourceEvent = "活动会议";
inline constexpr std::string_view kSourceProject = "项目合作";
inline constexpr std::string_view kSourceOther = "其他";
inline constexpr std::string_view kSourceManual = "手动录入";

// Contact-detail access level meaning the details are withheld (masked).
inline constexpr std::string_view kContactAccessProtected = "protected";

// A short reference to another person.
struct PersonReference {
  std::string id;
  std::string name;
  std::string company;  // may be empty
  std::string role;     // may be empty
};
CORVANE_RECORD(PersonReference, id, name, company, role)
CORVANE_RECORD_TEXT(PersonReference, id, name, company, role)

// One recorded contact with the person. `type` is the service's own word.
struct Interaction {
  std::string id;
  std::string type;
  std::string title;
  std::string notes;
  std::string occurredAt;
};
CORVANE_RECORD(Interaction, id, type, title, notes, occurredAt)
CORVANE_RECORD_TEXT(Interaction, id, type, title, notes, occurredAt)

// A business opportunity related to the person.
struct Opportunity {
  std::string id;
  std::string name;
  std::string status;           // shown as the service words it
  std::string estimatedAmount;  // yuan, a number as text; empty when unknown
  std::string notes;
};
CORVANE_RECORD(Opportunity, id, name, status, estimatedAmount, notes)
CORVANE_RECORD_TEXT(Opportunity, id, name, status, estimatedAmount, notes)

// The signed-in member's access to the person's phone, WeChat and e-mail.
struct ContactAccess {
  std::string level;          // "protected": details are masked
  std::string requestId;      // latest request of the member; empty when none
  std::string requestStatus;  // "pending" while awaiting a decision
  std::string ownerName;      // maintainer's display name; may be empty
  std::optional<std::vector<std::string>> visibleFields;  // "phone", "wechat", "email"
};
CORVANE_RECORD(ContactAccess, level, requestId, requestStatus, ownerName, visibleFields)
CORVANE_RECORD_TEXT(ContactAccess, level, requestId, requestStatus, ownerName, visibleFields)

// A contact. `phone`, `wechat` and `email` hold masked values when
// contactAccess.level is "protected".
struct Person {
  std::string id;
  std::string name;
  std::string phone;
  std::string wechat;
  std::string email;
  std::string company;
  std::string role;
  std::string industry;
  RelationshipStrength relationship;
  std::string source;
  std::optional<std::vector<std::string>> tags;
  std::string notes;
  std::string lastContactAt;
  std::string nextFollowUpAt;
  std::string nextFollowUpNote;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::vector<Interaction>> interactions;
  std::optional<std::vector<Opportunity>> opportunities;
  ContactAccess contactAccess;
  std::optional<PersonReference> introducedBy;  // null when nobody
};
CORVANE_RECORD(Person, id, name, phone, wechat, email, company, role, industry, relationship,
               source, tags, notes, lastContactAt, nextFollowUpAt, nextFollowUpNote, createdAt,
               updatedAt, interactions, opportunities, contactAccess, introducedBy)
// The list answer carries thousands of people: read and written as text
// without a JSON tree (core/json_text.h).
CORVANE_RECORD_TEXT(Person, id, name, phone, wechat, email, company, role, industry, relationship,
                    source, tags, notes, lastContactAt, nextFollowUpAt, nextFollowUpNote, createdAt,
                    updatedAt, interactions, opportunities, contactAccess, introducedBy)

// A new person as the interface submits it. See NormalizeAndValidate in
// people/rules.h for what the service accepts.
struct CreatePersonInput {
  std::string name;
  std::string phone;
  std::string wechat;
  std::string email;
  std::string company;
  std::string role;
  std::string industry;
  RelationshipStrength relationship;  // empty means "normal"
  std::string source;
  std::optional<std::vector<std::string>> tags;
  std::string notes;
  std::string introducerPersonId;  // empty when none
};
CORVANE_RECORD(CreatePersonInput, name, phone, wechat, email, company, role, industry,
               relationship, source, tags, notes, introducerPersonId)

}  // namespace corvane::people
