// Follow-up tasks, shared by follow-ups, quick-record reminders and
// resource introductions (tasks.cc). A task belongs to the member who created
// it and is also shown to the member its owner name names (a plan made for a
// colleague carries their display name).
#pragma once

#include <optional>
#include <string>

#include "business.h"
#include "followups/records.h"

namespace corvane::teamd {

// The columns readTask reads, from followups f joined with people p; append
// the WHERE and ORDER BY.
extern const char* const kTaskSelect;
followups::Task readTask(const Stmt& st);

// Inserts an open task (the caller holds the transaction). `dueAt` must be
// canonical time text. Returns the new id.
std::string insertTask(Call& c, const std::string& personId, const std::string& title, const std::string& dueAt,
                       const std::string& ownerName, const std::string& planNotes);
// The condition on followups f for the tasks a member sees; bind the
// member's user id and then their display name.
extern const char* const kTaskVisibleTo;

// The task with its person's name and details, if the caller sees it.
std::optional<followups::Task> findTask(Call& c, const std::string& id);

// Moves a person's last contact time forward to `at` (never backwards, and
// never to a time more than kFutureSlackMs after the call's now).
void touchLastContact(Call& c, const std::string& personId, const std::string& at);

// How far after now a reported contact time may lie (clock differences).
inline constexpr int64_t kFutureSlackMs = 60'000;

}  // namespace corvane::teamd
