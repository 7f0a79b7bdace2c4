// A member's reminder settings and who of their contacts is due for contact.
//
// Rule: only contacts the member maintains are reminded of, and none at all
// while the member's reminders are switched off. A contact is due once the
// whole days since its last recorded contact (or, without one, since it was
// entered) reach its interval, unless reminders for it are paused or
// snoozed until a time still ahead. Its interval:
//   - "custom": its own;
//   - "inherit": the member's current default;
//   - no setting of its own: the member's default, or, when the member
//     changed the default without applying it to existing contacts, the
//     default it had then (stored as mode "kept", shown as "inherit").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engagement/records.h"
#include "store.h"

namespace corvane::teamd {

// Stored cadence mode of a contact without a setting of its own that keeps
// the default interval it had before the member changed the default.
inline constexpr const char* kKeptMode = "kept";

// The member's preferences, or the defaults when they never saved any.
engagement::Preferences loadPreferences(Store& db, const std::string& userId);

class ReminderRules {
 public:
  // Reads the member's preferences and cadences once.
  ReminderRules(Store& db, const std::string& userId);

  // The interval in days after which `personId` is due, or nullopt while no
  // reminder may be given for it (reminders off, paused, snoozed at `nowMs`).
  std::optional<int64_t> interval(const std::string& personId, int64_t nowMs) const;

 private:
  struct Cadence {
    std::string mode;
    int64_t intervalDays = 0;
    std::string snoozedUntil;
  };
  engagement::Preferences prefs_;
  std::map<std::string, Cadence> cadences_;  // by person id
};

}  // namespace corvane::teamd
