/*
 * Loads a member's reminder settings and works out after how many days a contact is due. The
 * ReminderRules constructor reads the preferences and cadences once, and interval() answers from
 * those copies without the database. A change saved later therefore needs a new object.
 */
#include "reminders.h"

#include "util.h"

namespace corvane::teamd {

namespace {
// Defaults for a member who never saved preferences.
const engagement::Preferences kDefaultPreferences{true, 30, "09:00", "Asia/Shanghai", false};
}  // namespace

engagement::Preferences loadPreferences(Store& db, const std::string& userId) {
  engagement::Preferences p = kDefaultPreferences;
  Stmt st = db.prepare("SELECT enabled, interval_days, summary_time, timezone FROM preferences WHERE user_id = ?");
  st.args(userId);
  if (st.step()) {
    p.enabled = st.integer(0) != 0;
    p.intervalDays = st.integer(1);
    p.summaryTime = st.text(2);
    p.timezone = st.text(3);
  }
  return p;
}

ReminderRules::ReminderRules(Store& db, const std::string& userId) : prefs_(loadPreferences(db, userId)) {
  Stmt st = db.prepare("SELECT person_id, mode, interval_days, snoozed_until FROM cadences WHERE user_id = ?");
  st.args(userId);
  while (st.step()) cadences_[st.text(0)] = Cadence{st.text(1), st.integer(2), st.text(3)};
}

std::optional<int64_t> ReminderRules::interval(const std::string& personId, int64_t nowMs) const {
  if (!prefs_.enabled) return std::nullopt;
  auto it = cadences_.find(personId);
  if (it == cadences_.end()) return prefs_.intervalDays;
  const Cadence& c = it->second;
  if (c.mode == "paused") return std::nullopt;
  // Snooze text that does not parse counts as no snooze, and a snooze ending exactly at nowMs is
  // over. The check comes before the mode, so it holds back custom intervals too.
  if (auto until = parseTime(c.snoozedUntil); until && *until > nowMs) return std::nullopt;
  if (c.mode == "custom" || c.mode == kKeptMode) return c.intervalDays;
  return prefs_.intervalDays;
}

}  // namespace corvane::teamd
