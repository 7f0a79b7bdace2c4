// Project records: what the project screens show and send, as they travel
// between the client, the team service and the interface.
//
// Every record is plain data mapped to a JSON object whose keys are the field
// names in declared order (core/json.h): decoding drops unknown keys, leaves
// missing or null keys unset (empty text, 0, false, null list) and fails on a
// value of the wrong JSON type; encoding writes every field.
//
// Identifiers are service-assigned UUID texts, date-times RFC 3339 texts, and
// an empty text means "not set". "我" in a name field stands for the signed-in
// member.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/value_set.h"

namespace corvane::projects {

// The name-field text that stands for the signed-in member.
inline constexpr std::string_view kMe = "我";

using corvane::ValueLabel;
using corvane::contains;
using corvane::labelOf;

// Stage, in display order. "delivery" and "completed" are also statuses.
inline constexpr std::string_view kStageLead = "lead";
inline constexpr std::string_view kStageEvaluation = "evaluation";
inline constexpr std::string_view kStageNegotiation = "negotiation";
inline constexpr std::string_view kStageProposal = "proposal";
inline constexpr std::string_view kStageWon = "won";
inline constexpr std::string_view kStageDelivery = "delivery";
inline constexpr std::string_view kStageCompleted = "completed";
inline constexpr std::array<ValueLabel, 7> kStages{{
    {kStageLead, "线索"},
    {kStageEvaluation, "评估"},
    {kStageNegotiation, "洽谈"},
    {kStageProposal, "方案交流"},
    {kStageWon, "已成交"},
    {kStageDelivery, "交付"},
    {kStageCompleted, "已完成"},
}};

// Status, in display order.
inline constexpr std::string_view kStatusActive = "active";
inline constexpr std::string_view kStatusFollowUp = "follow_up";
inline constexpr std::string_view kStatusRisk = "risk";
inline constexpr std::string_view kStatusDelivery = "delivery";
inline constexpr std::string_view kStatusCompleted = "completed";
inline constexpr std::array<ValueLabel, 5> kStatuses{{
    {kStatusActive, "推进中"},
    {kStatusFollowUp, "需跟进"},
    {kStatusRisk, "有风险"},
    {kStatusDelivery, "交付中"},
    {kStatusCompleted, "已完成"},
}};

// Conclusion of an archived project, in display order.
inline constexpr std::string_view kConclusionCompleted = "completed";
inline constexpr std::string_view kConclusionTerminated = "terminated";
inline constexpr std::string_view kConclusionPaused = "paused";
inline constexpr std::array<ValueLabel, 3> kConclusions{{
    {kConclusionCompleted, "已完成"},
    {kConclusionTerminated, "已终止"},
    {kConclusionPaused, "暂缓"},
}};

// Progress channel, in display order. A normalized ProgressInput carries the
// label, not the code.
inline constexpr std::string_view kChannelPhone = "phone";
inline constexpr std::string_view kChannelWechat = "wechat";
inline constexpr std::string_view kChannelMeeting = "meeting";
inline constexpr std::string_view kChannelEmail = "email";
inline constexpr std::string_view kChannelOnsite = "onsite";
inline constexpr std::array<ValueLabel, 5> kChannels{{
    {kChannelPhone, "电话"},
    {kChannelWechat, "微信"},
    {kChannelMeeting, "会议"},
    {kChannelEmail, "邮件"},
    {kChannelOnsite, "现场"},
}};

// One row of the in-progress list.
struct Project {
  std::string id;
  std::string name;
  std::string organizationName;
  std::string sourceResourceId;
  std::string sourceResourceTitle;
  std::string sourceResourceType;
  std::string sourceResourceIndustry;
  std::string ownerName;
  std::string ownerInitial;
  std::string stage;
  std::string status;
  std::string nextActionTitle;
  std::string nextActionAt;
  std::string nextActionOwnerName;
  std::string connectorName;
  std::string connectorInitial;
  std::string candidateName;
  std::string candidateInitial;
  std::string relationshipLabel;
};
CORVANE_RECORD(Project, id, name, organizationName, sourceResourceId, sourceResourceTitle,
               sourceResourceType, sourceResourceIndustry, ownerName, ownerInitial, stage, status,
               nextActionTitle, nextActionAt, nextActionOwnerName, connectorName, connectorInitial,
               candidateName, candidateInitial, relationshipLabel)

// One row of the archived list.
struct ArchivedProject {
  std::string id;
  std::string name;
  std::string organizationName;
  std::string ownerName;
  std::string conclusion;
  std::string reason;
  std::string finalResult;
  std::string closedAt;
  std::string archiveOwnerName;
  std::string archivedAt;
};
CORVANE_RECORD(ArchivedProject, id, name, organizationName, ownerName, conclusion, reason,
               finalResult, closedAt, archiveOwnerName, archivedAt)

// Counts for the metrics strip, computed by the service.
struct Metrics {
  std::int64_t active = 0;
  std::int64_t followUp = 0;
  std::int64_t risk = 0;
  std::int64_t completed = 0;
};
CORVANE_RECORD(Metrics, active, followUp, risk, completed)

// Answer of "projects.workspace", "projects.create", "projects.archive" and
// "projects.reactivate". Lists keep the service's order.
struct Workspace {
  std::optional<std::vector<Project>> projects;
  std::optional<std::vector<ArchivedProject>> archivedProjects;
  std::string selectedProjectId;
  Metrics metrics;
  bool demo = false;
};
CORVANE_RECORD(Workspace, projects, archivedProjects, selectedProjectId, metrics, demo)

struct DirectoryOption {
  std::string id;
  std::string name;
};
CORVANE_RECORD(DirectoryOption, id, name)

struct ResourceOption {
  std::string id;
  std::string title;
  std::string type;
};
CORVANE_RECORD(ResourceOption, id, title, type)

// Answer of "projects.options". `people` are those who can own a project or
// a next action.
struct CreateOptions {
  std::optional<std::vector<DirectoryOption>> organizations;
  std::optional<std::vector<ResourceOption>> resources;
  std::optional<std::vector<DirectoryOption>> people;
};
CORVANE_RECORD(CreateOptions, organizations, resources, people)

// One entry of a project's timeline. `status` "pending" marks an entry shown
// in the pending style; `channel` is display text.
struct ProjectUpdate {
  std::string id;
  std::string title;
  std::string summary;
  std::string actorName;
  std::string channel;
  std::string status;
  std::string occurredAt;
};
CORVANE_RECORD(ProjectUpdate, id, title, summary, actorName, channel, status, occurredAt)

// Answer of "projects.detail", "projects.update" and "projects.progress".
// `archivedAt` is empty while the project is in progress.
struct Detail {
  std::string id;
  std::string name;
  std::string goal;
  std::string notes;
  std::string organizationId;
  std::string organizationName;
  std::string organizationType;
  std::string organizationRegion;
  std::string organizationRelationship;
  std::string sourceResourceId;
  std::string sourceResourceTitle;
  std::string sourceResourceType;
  std::string sourceResourceIndustry;
  std::string sourceResourceRegion;
  std::string ownerPersonId;
  std::string ownerName;
  std::string ownerInitial;
  std::string stage;
  std::string status;
  std::string nextActionTitle;
  std::string nextActionAt;
  std::string nextActionOwnerName;
  std::string connectorName;
  std::string connectorInitial;
  std::string candidateName;
  std::string candidateInitial;
  std::string relationshipLabel;
  std::string createdAt;
  std::string updatedAt;
  std::string archiveConclusion;
  std::string archiveReason;
  std::string finalResult;
  std::string closedAt;
  std::string archiveOwnerName;
  std::string archivedAt;
  std::optional<std::vector<ProjectUpdate>> updates;
};
CORVANE_RECORD(Detail, id, name, goal, notes, organizationId, organizationName, organizationType,
               organizationRegion, organizationRelationship, sourceResourceId, sourceResourceTitle,
               sourceResourceType, sourceResourceIndustry, sourceResourceRegion, ownerPersonId,
               ownerName, ownerInitial, stage, status, nextActionTitle, nextActionAt,
               nextActionOwnerName, connectorName, connectorInitial, candidateName,
               candidateInitial, relationshipLabel, createdAt, updatedAt, archiveConclusion,
               archiveReason, finalResult, closedAt, archiveOwnerName, archivedAt, updates)

// Input of "projects.create". An empty organizationId, sourceResourceId or
// ownerPersonId means none (for the owner: the signed-in member).
struct CreateInput {
  std::string name;
  std::string organizationId;
  std::string sourceResourceId;
  std::string ownerPersonId;
  std::string stage;
  std::string status;
  std::string nextActionTitle;
  std::string nextActionAt;
  std::string nextActionOwnerName;
  std::string notes;
};
CORVANE_RECORD(CreateInput, name, organizationId, sourceResourceId, ownerPersonId, stage, status,
               nextActionTitle, nextActionAt, nextActionOwnerName, notes)

// Input of "projects.update".
struct UpdateInput {
  std::string projectId;
  std::string name;
  std::string organizationId;
  std::string sourceResourceId;
  std::string ownerPersonId;
  std::string goal;
  std::string stage;
  std::string status;
  std::string nextActionTitle;
  std::string nextActionAt;
  std::string nextActionOwnerName;
  std::string notes;
};
CORVANE_RECORD(UpdateInput, projectId, name, organizationId, sourceResourceId, ownerPersonId, goal,
               stage, status, nextActionTitle, nextActionAt, nextActionOwnerName, notes)

// Input of "projects.progress". With `scheduleNext` the entry also sets a new
// next action; `channel` is a channel code on input and its label once
// normalized.
struct ProgressInput {
  std::string projectId;
  std::string channel;
  std::string occurredAt;
  std::string actorName;
  std::string title;
  std::string summary;
  std::string stage;
  std::string status;
  bool scheduleNext = false;
  std::string nextActionTitle;
  std::string nextActionAt;
  std::string nextActionOwnerName;
};
CORVANE_RECORD(ProgressInput, projectId, channel, occurredAt, actorName, title, summary, stage,
               status, scheduleNext, nextActionTitle, nextActionAt, nextActionOwnerName)

// Input of "projects.archive".
struct ArchiveInput {
  std::string projectId;
  std::string conclusion;
  std::string reason;
  std::string finalResult;
  std::string closedAt;
  std::string ownerName;
};
CORVANE_RECORD(ArchiveInput, projectId, conclusion, reason, finalResult, closedAt, ownerName)

// Input of "projects.reactivate".
struct ReactivateInput {
  std::string projectId;
  std::string actorName;
};
CORVANE_RECORD(ReactivateInput, projectId, actorName)

}  // namespace corvane::projects
