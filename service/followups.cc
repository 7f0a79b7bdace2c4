// followups.list, followups.create, followups.complete.
#include "access.h"
#include "followups/rules.h"
#include "people/records.h"
#include "people/text.h"
#include "tasks.h"
#include "util.h"

namespace corvane::teamd {

namespace fu = corvane::followups;

namespace {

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

Answer<Json> list(Call& c, const Json&) {
  Json out = Json::array();
  {
    Stmt st = c.db.prepare(std::string(kTaskSelect) +
                           " WHERE f.user_id = ? AND f.status = 'pending' ORDER BY f.due_at, f.created_at");
    st.args(c.me.userId);
    while (st.step()) out.push_back(encode(readTask(st)));
  }
  {
    // Completed tasks: the most recent 200 are enough for the history view.
    Stmt st = c.db.prepare(std::string(kTaskSelect) +
                           " WHERE f.user_id = ? AND f.status = 'completed' ORDER BY f.completed_at DESC LIMIT 200");
    st.args(c.me.userId);
    while (st.step()) out.push_back(encode(readTask(st)));
  }
  return out;
}

Answer<Json> create(Call& c, const Json& body) {
  auto in = input<fu::CreateInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(fu::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  auto person = findPerson(c.db, canonicalUuid(in->personId));
  if (!person) return refuse(404, "联系人不存在");
  Tx tx(c.db);
  const std::string id = insertTask(c, person->id, in->title, canonicalTime(in->dueAt), in->ownerName, in->planNotes);
  markRealData(c.db);
  tx.commit();
  return encode(*findTask(c, id));
}

Answer<Json> complete(Call& c, const Json& body) {
  auto in = input<fu::CompleteInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(fu::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  auto task = findTask(c, canonicalUuid(in->taskId));
  if (!task) return refuse(404, "待完成的跟进任务不存在");
  if (task->status != "pending") return refuse(409, "该跟进任务已完成");
  const std::string followedUpAt = canonicalTime(in->followedUpAt);
  Tx tx(c.db);
  c.db.prepare(
          "UPDATE followups SET status = 'completed', result_notes = ?, method = ?, result_status = ?, "
          "next_step = ?, completed_at = ?, updated_at = ? WHERE id = ?")
      .args(in->content, in->method, in->resultStatus, in->scheduleNext ? in->nextTitle : std::string(),
            followedUpAt, c.nowText, task->id)
      .run();
  // The follow-up itself is a contact with the person.
  c.db.prepare(
          "INSERT INTO interactions(id, person_id, user_id, type, title, notes, occurred_at, created_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .args(newUuid(), task->personId, c.me.userId, in->method, task->title, in->content, followedUpAt, c.nowText)
      .run();
  touchLastContact(c.db, task->personId, followedUpAt);
  std::optional<std::string> nextId;
  if (in->scheduleNext) {
    nextId = insertTask(c, task->personId, in->nextTitle, canonicalTime(in->nextDueAt), in->nextOwnerName, "");
  }
  markRealData(c.db);
  tx.commit();
  fu::CompletionResult r;
  r.completedTask = *findTask(c, task->id);
  if (nextId) r.nextTask = findTask(c, *nextId);
  return encode(r);
}

}  // namespace

std::string insertTask(Call& c, const std::string& personId, const std::string& title, const std::string& dueAt,
                       const std::string& ownerName, const std::string& planNotes) {
  const std::string id = newUuid();
  c.db.prepare(
          "INSERT INTO followups(id, person_id, user_id, title, due_at, status, owner_name, plan_notes, created_at, "
          "updated_at) VALUES (?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?)")
      .args(id, personId, c.me.userId, title, dueAt, ownerName.empty() ? std::string("我") : ownerName, planNotes,
            c.nowText, c.nowText)
      .run();
  return id;
}

std::optional<fu::Task> findTask(Call& c, const std::string& id) {
  if (id.empty()) return std::nullopt;
  Stmt st = c.db.prepare(std::string(kTaskSelect) + " WHERE f.id = ? AND f.user_id = ?");
  st.args(id, c.me.userId);
  if (!st.step()) return std::nullopt;
  return readTask(st);
}

void touchLastContact(Store& db, const std::string& personId, const std::string& at) {
  db.prepare("UPDATE people SET last_contact_at = ?1 WHERE id = ?2 AND last_contact_at < ?1").args(at, personId).run();
}

void addFollowUpOperations(Operations& ops) {
  ops["followups.list"] = list;
  ops["followups.create"] = create;
  ops["followups.complete"] = complete;
}

}  // namespace corvane::teamd
