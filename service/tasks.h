// Follow-up tasks, shared by follow-ups, quick-record reminders and
// resource introductions (tasks.cc). Tasks belong to the member who created them.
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
// The task with its person's name and details, if it belongs to the caller.
std::optional<followups::Task> findTask(Call& c, const std::string& id);

// Moves a person's last contact time forward to `at` (never backwards).
void touchLastContact(Store& db, const std::string& personId, const std::string& at);

}  // namespace corvane::teamd
