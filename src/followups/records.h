// Follow-ups: the records of follow-up tasks ("followups.list", ".create",
// ".complete").
//
// Decoding follows core/json.h (missing/null leaves a field unset, unknown
// keys dropped, wrong JSON type fails); a completion without a next task
// keeps `nextTask` null. Identifiers are canonical UUID texts assigned by the
// service; date-times are RFC 3339 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/json_text.h"

namespace corvane::followups {

// Task status values. The set has no type alias here, so that `Status` keeps
// meaning corvane::Status.
inline constexpr std::string_view kStatusPending = "pending";
inline constexpr std::string_view kStatusCompleted = "completed";

// Follow-up method set (task `followUpMethod`, completion `method`, and the
// quick record's `method`).
inline constexpr std::string_view kMethodPhone = "phone";
inline constexpr std::string_view kMethodWechat = "wechat";
inline constexpr std::string_view kMethodVisit = "visit";
inline constexpr std::string_view kMethodMeeting = "meeting";
inline constexpr std::string_view kMethodOther = "other";

// Follow-up result set (`resultStatus`).
inline constexpr std::string_view kResultProgressed = "progressed";
inline constexpr std::string_view kResultContinue = "continue";
inline constexpr std::string_view kResultPaused = "paused";
inline constexpr std::string_view kResultInvalid = "invalid";

// Membership (exact, case-sensitive) and interface labels ("电话", ...,
// "进展顺利", ...); a label is empty for a value outside its set.
bool ValidMethod(std::string_view method);
bool ValidResult(std::string_view result);
std::string_view methodLabel(std::string_view method);
std::string_view resultLabel(std::string_view result);

// The display name standing for the signed-in member ("me").
inline constexpr std::string_view kOwnerMe = "我";

// One follow-up task.
struct Task {
  std::string id;
  std::string personId;
  std::string personName;
  std::string personCompany;       // may be empty
  std::string personRole;          // may be empty
  std::string personRelationship;  // carried, not shown
  std::string lastContactAt;       // empty when none
  std::string title;
  std::string dueAt;
  std::string status;  // "pending" or "completed"
  std::string ownerName;
  std::string planNotes;
  std::string resultNotes;
  std::string followUpMethod;
  std::string resultStatus;
  std::string nextStep;     // empty when none
  std::string completedAt;  // empty while pending
  std::string createdAt;
  std::string updatedAt;
};
CORVANE_RECORD(Task, id, personId, personName, personCompany, personRole, personRelationship,
               lastContactAt, title, dueAt, status, ownerName, planNotes, resultNotes,
               followUpMethod, resultStatus, nextStep, completedAt, createdAt, updatedAt)
// Read and written as text in the list answer (core/json_text.h).
CORVANE_RECORD_TEXT(Task, id, personId, personName, personCompany, personRole, personRelationship,
                    lastContactAt, title, dueAt, status, ownerName, planNotes, resultNotes,
                    followUpMethod, resultStatus, nextStep, completedAt, createdAt, updatedAt)

// A new follow-up plan. See rules.h.
struct CreateInput {
  std::string personId;
  std::string title;  // at most 200 characters
  std::string dueAt;
  std::string ownerName;  // empty means "我"
  std::string planNotes;  // at most 500 characters
};
CORVANE_RECORD(CreateInput, personId, title, dueAt, ownerName, planNotes)

// Completes one pending task and, when scheduleNext is set, plans the next.
struct CompleteInput {
  std::string taskId;
  std::string method;
  std::string followedUpAt;
  std::string content;
  std::string resultStatus;
  bool scheduleNext = false;
  std::string nextTitle;      // used only with scheduleNext
  std::string nextDueAt;      // used only with scheduleNext
  std::string nextOwnerName;  // used only with scheduleNext; empty means "我"
};
CORVANE_RECORD(CompleteInput, taskId, method, followedUpAt, content, resultStatus, scheduleNext,
               nextTitle, nextDueAt, nextOwnerName)

// Answer of a completion; nextTask is null when none was planned.
struct CompletionResult {
  Task completedTask;
  std::optional<Task> nextTask;
};
CORVANE_RECORD(CompletionResult, completedTask, nextTask)

}  // namespace corvane::followups
