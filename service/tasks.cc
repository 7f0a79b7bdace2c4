/*
 * Stores follow-up tasks and reads them back for one call. kTaskSelect and readTask are tied by
 * column position, and findTask joins them with kTaskVisibleTo so that a lookup also checks who is
 * asking. Writes go straight to the call's store and open no transaction here.
 */
#include "tasks.h"

#include "people/records.h"
#include "util.h"

namespace corvane::teamd {

namespace fu = corvane::followups;

// The order is readTask's indexes 0 to 18, so a column added or moved here must change there too.
const char* const kTaskSelect =
    "SELECT f.id, f.person_id, p.name, p.company, p.role, p.relationship, p.last_contact_at, f.title, f.due_at, "
    "f.status, f.owner_name, f.plan_notes, f.result_notes, f.method, f.result_status, f.next_step, "
    "f.completed_at, f.created_at, f.updated_at FROM followups f JOIN people p ON p.id = f.person_id";

fu::Task readTask(const Stmt& st) {
  fu::Task t;
  t.id = st.text(0);
  t.personId = st.text(1);
  t.personName = st.text(2);
  t.personCompany = st.text(3);
  t.personRole = st.text(4);
  // The stored relationship code is replaced by its display label.
  t.personRelationship = std::string(people::relationshipLabel(st.text(5)));
  t.lastContactAt = st.text(6);
  t.title = st.text(7);
  t.dueAt = st.text(8);
  t.status = st.text(9);
  t.ownerName = st.text(10);
  t.planNotes = st.text(11);
  t.resultNotes = st.text(12);
  t.followUpMethod = st.text(13);
  t.resultStatus = st.text(14);
  t.nextStep = st.text(15);
  t.completedAt = st.text(16);
  t.createdAt = st.text(17);
  t.updatedAt = st.text(18);
  return t;
}

std::string insertTask(Call& c, const std::string& personId, const std::string& title, const std::string& dueAt,
                       const std::string& ownerName, const std::string& planNotes) {
  const std::string id = newUuid();
  // An empty owner name is stored as "我", which kTaskVisibleTo excludes from name matching, so
  // such a task stays with its creator.
  c.db.prepare(
          "INSERT INTO followups(id, person_id, user_id, title, due_at, status, owner_name, plan_notes, created_at, "
          "updated_at) VALUES (?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?)")
      .args(id, personId, c.me.userId, title, dueAt, ownerName.empty() ? std::string("我") : ownerName, planNotes,
            c.nowText, c.nowText)
      .run();
  return id;
}

// The display name is compared only with names other than "我", which
// always stands for the creator.
const char* const kTaskVisibleTo = "(f.user_id = ? OR (f.owner_name = ? AND f.owner_name <> '我'))";

// An unknown id and another member's task both give nullopt, so callers can't tell them apart.
std::optional<fu::Task> findTask(Call& c, const std::string& id) {
  if (id.empty()) return std::nullopt;
  Stmt st = c.db.prepare(std::string(kTaskSelect) + " WHERE f.id = ? AND " + kTaskVisibleTo);
  st.args(id, c.me.userId, c.me.displayName);
  if (!st.step()) return std::nullopt;
  return readTask(st);
}

void touchLastContact(Call& c, const std::string& personId, const std::string& at) {
  // A time past this limit updates nothing; it is not clamped. The comparisons are on text, so
  // `at` must be in formatTime's form.
  const std::string latest = formatTime(c.now + kFutureSlackMs);
  c.db.prepare("UPDATE people SET last_contact_at = ?1 WHERE id = ?2 AND last_contact_at < ?1 AND ?1 <= ?3")
      .args(at, personId, latest)
      .run();
}

}  // namespace corvane::teamd
