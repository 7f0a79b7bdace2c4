// Resource records: needs ("demand") and offers ("supply") recorded by team
// members, the contacts the service matches to them through trusted
// relationship paths, and the introduction plans made from a match.
//
// Every record is plain data mapped to a JSON object whose keys are the field
// names in declared order (core/json.h): decoding drops unknown keys, leaves
// missing or null keys unset (empty text, 0, false, null list) and fails on a
// value of the wrong JSON type; encoding writes every field.
//
// Identifiers are service-assigned UUID texts and date-times RFC 3339 texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/value_set.h"

namespace corvane::resources {

// The name-field text that stands for the signed-in member.
inline constexpr std::string_view kMe = "我";

using corvane::ValueLabel;
using corvane::contains;
using corvane::labelOf;

// Resource type.
inline constexpr std::string_view kTypeDemand = "demand";
inline constexpr std::string_view kTypeSupply = "supply";
inline constexpr std::array<ValueLabel, 2> kTypes{{
    {kTypeDemand, "需求"},
    {kTypeSupply, "供给"},
}};

// Resource status.
inline constexpr std::string_view kStatusActive = "active";
inline constexpr std::string_view kStatusMatched = "matched";
inline constexpr std::string_view kStatusClosed = "closed";
inline constexpr std::array<ValueLabel, 3> kStatuses{{
    {kStatusActive, "进行中"},
    {kStatusMatched, "已匹配"},
    {kStatusClosed, "已关闭"},
}};

// Contact method of an introduction.
inline constexpr std::string_view kContactWechat = "wechat";
inline constexpr std::string_view kContactPhone = "phone";
inline constexpr std::string_view kContactMeeting = "meeting";
inline constexpr std::array<ValueLabel, 3> kContactMethods{{
    {kContactWechat, "微信引荐"},
    {kContactPhone, "电话沟通"},
    {kContactMeeting, "线下会面"},
}};

struct Resource {
  std::string id;
  std::string type;
  std::string title;
  std::string description;
  std::string industry;
  std::string region;
  std::string status;
  std::string ownerPersonId;
  std::string ownerName;
  std::string updatedAt;
  std::optional<std::vector<std::string>> tags;
};
CORVANE_RECORD(Resource, id, type, title, description, industry, region, status, ownerPersonId,
               ownerName, updatedAt, tags)

// One node of a relationship path.
struct PathNode {
  std::string id;
  std::string name;
  std::string subtitle;
  std::string initial;
};
CORVANE_RECORD(PathNode, id, name, subtitle, initial)

// One link of a relationship path: step n joins node n and node n+1.
struct PathStep {
  std::string label;
  bool verified = false;
};
CORVANE_RECORD(PathStep, label, verified)

struct Interaction {
  std::string id;
  std::string title;
  std::string notes;
  std::string occurredAt;
};
CORVANE_RECORD(Interaction, id, title, notes, occurredAt)

// A contact matched to the selected resource; `id` is the person id and
// `score` the match score in percent.
struct Candidate {
  std::string id;
  std::string name;
  std::string company;
  std::string role;
  std::string initial;
  std::int64_t score = 0;
  std::optional<std::vector<std::string>> tags;
  std::string summary;
  std::optional<std::vector<std::string>> reasons;
  std::optional<std::vector<PathNode>> pathNodes;
  std::optional<std::vector<PathStep>> pathSteps;
  std::optional<std::vector<Interaction>> interactions;
};
CORVANE_RECORD(Candidate, id, name, company, role, initial, score, tags, summary, reasons,
               pathNodes, pathSteps, interactions)

// Answer of "resources.get" and "resources.create". Lists keep the service's
// order.
struct Workspace {
  std::optional<std::vector<Resource>> resources;
  std::string selectedResourceId;
  std::optional<std::vector<Candidate>> candidates;
  std::string selectedCandidateId;
  bool demo = false;
};
CORVANE_RECORD(Workspace, resources, selectedResourceId, candidates, selectedCandidateId, demo)

// Answer of "resources.introduction": the introduction and the follow-up task
// created for it.
struct IntroductionResult {
  std::string id;
  std::string followUpTaskId;
  std::string status;
  std::string createdAt;
};
CORVANE_RECORD(IntroductionResult, id, followUpTaskId, status, createdAt)

// Input of "resources.create". An empty ownerPersonId means the signed-in
// member.
struct SaveInput {
  std::string type;
  std::string title;
  std::string description;
  std::string industry;
  std::string region;
  std::string status;
  std::string ownerPersonId;
  std::optional<std::vector<std::string>> tags;
};
CORVANE_RECORD(SaveInput, type, title, description, industry, region, status, ownerPersonId, tags)

// Input of "resources.introduction". "我" as ownerName means the signed-in
// member; `purpose` is free text.
struct IntroductionInput {
  std::string resourceId;
  std::string candidatePersonId;
  std::string contactMethod;
  std::string purpose;
  std::string title;
  std::string scheduledAt;
  std::string ownerName;
  std::string notes;
};
CORVANE_RECORD(IntroductionInput, resourceId, candidatePersonId, contactMethod, purpose, title,
               scheduledAt, ownerName, notes)

}  // namespace corvane::resources
