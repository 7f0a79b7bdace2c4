// Engagement: the records of reminder preferences, per-contact cadence and
// quick records ("engagement.preferences", ".preferences.update",
// ".cadence", ".cadence.update", ".record.create").
//
// Decoding follows core/json.h (missing/null leaves a field unset, unknown
// keys dropped, wrong JSON type fails). Identifiers are canonical UUID texts;
// date-times are RFC 3339 text. The quick record's `method` uses the
// follow-up method set (followups/records.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"

namespace corvane::engagement {

// Record kinds.
inline constexpr std::string_view kKindNote = "note";        // a memo
inline constexpr std::string_view kKindContact = "contact";  // an actual contact

// Cadence modes.
inline constexpr std::string_view kModeInherit = "inherit";  // the member's default
inline constexpr std::string_view kModeCustom = "custom";    // own interval
inline constexpr std::string_view kModePaused = "paused";    // no reminders

// Membership (exact) and interface labels ("备忘", ..., "继承默认", ...); a
// label is empty for a value outside its set.
bool ValidKind(std::string_view kind);
bool ValidMode(std::string_view mode);
std::string_view kindLabel(std::string_view kind);
std::string_view modeLabel(std::string_view mode);

// The signed-in member's reminder preferences.
struct Preferences {
  bool enabled = false;
  std::int64_t intervalDays = 0;  // 1 to 365
  std::string summaryTime;        // "HH:MM", 24-hour
  std::string timezone;           // IANA name, e.g. "Asia/Shanghai"
  bool applyExisting = false;     // on save: also for contacts without a cadence
};
CORVANE_RECORD(Preferences, enabled, intervalDays, summaryTime, timezone, applyExisting)

// The contact cadence of one contact, as the signed-in member sees it.
struct Cadence {
  std::string personId;
  std::string mode;
  std::int64_t intervalDays = 0;  // 1 to 365, whatever the mode
  std::string snoozedUntil;       // empty when not postponed
  bool canManage = false;         // set by the service
};
CORVANE_RECORD(Cadence, personId, mode, intervalDays, snoozedUntil, canManage)

// One quick record. `requestId` is chosen by the interface and reused when an
// unchanged record is retried, so the service can recognise the retry.
struct RecordInput {
  std::string requestId;
  std::string personId;
  std::string kind;
  std::string content;     // 1 to 5000 characters
  std::string occurredAt;  // not later than one minute after now
  std::string method;      // checked for "contact" only
  std::string reminderAt;  // empty for no reminder
  std::string reminderTitle;
};
CORVANE_RECORD(RecordInput, requestId, personId, kind, content, occurredAt, method, reminderAt,
               reminderTitle)

// Answer of a quick record: the stored record's identifier.
struct RecordResult {
  std::string id;
};
CORVANE_RECORD(RecordResult, id)

}  // namespace corvane::engagement
