// followups.list, followups.create, followups.complete.
#include "access.h"
#include "followups/rules.h"
#include "tasks.h"
#include "util.h"

namespace corvane::teamd {

namespace fu = corvane::followups;

namespace {

// The tasks the member created or that name them as owner.
Answer<Json> list(Call& c, const Json&) {
  Json out = Json::array();
  {
    Stmt st = c.db.prepare(std::string(kTaskSelect) + " WHERE " + kTaskVisibleTo +
                           " AND f.status = 'pending' ORDER BY f.due_at, f.created_at");
    st.args(c.me.userId, c.me.displayName);
    while (st.step()) out.push_back(encode(readTask(st)));
  }
  {
    // Completed tasks: the most recent 200 are enough for the history view.
    Stmt st = c.db.prepare(std::string(kTaskSelect) + " WHERE " + kTaskVisibleTo +
                           " AND f.status = 'completed' ORDER BY f.completed_at DESC LIMIT 200");
    st.args(c.me.userId, c.me.displayName);
    while (st.step()) out.push_back(encode(readTask(st)));
  }
  return out;
}

Answer<Json> create(Call& c, const Json& body) {
  auto in = inputJudged<fu::CreateInput>(body, fu::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  auto person = findPerson(c.db, canonicalUuid(in->personId));
  if (!person) return refuse(404, "联系人不存在");
  WriteTx tx(c.db);
  const std::string id = insertTask(c, person->id, in->title, canonicalTime(in->dueAt), in->ownerName, in->planNotes);
  tx.commit();
  return encode(*findTask(c, id));
}

// What the service adds to the record's own rules: a follow-up cannot have
// taken place in the future (the same slack as a quick record's contact
// time), and the fields it writes keep the limits they have on the other
// paths that write them (a task title as in followups.create, interaction
// notes as in a quick record).
Status completeLimits(const fu::CompleteInput& in, int64_t now) {
  if (auto at = parseTime(in.followedUpAt); !at || *at > now + kFutureSlackMs) {
    return fail(Error::plain("跟进时间无效或晚于现在"));
  }
  if (codePoints(in.content) > 5000) return fail(Error::plain("沟通内容不能超过5000个字符"));
  if (in.scheduleNext && codePoints(in.nextTitle) > 200) return fail(Error::plain("下一步行动事项不能超过200个字符"));
  return ok();
}

Answer<Json> complete(Call& c, const Json& body) {
  auto in = inputJudged<fu::CompleteInput>(body, [&](fu::CompleteInput& i) -> Status {
    if (auto st = fu::NormalizeAndValidate(i); !st) return st;
    return completeLimits(i, c.now);
  });
  if (!in) return std::unexpected(in.error());
  auto task = findTask(c, canonicalUuid(in->taskId));
  if (!task) return refuse(404, "待完成的跟进任务不存在");
  if (task->status != "pending") return refuse(409, "该跟进任务已完成");
  const std::string followedUpAt = canonicalTime(in->followedUpAt);
  WriteTx tx(c.db);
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
  touchLastContact(c, task->personId, followedUpAt);
  std::optional<std::string> nextId;
  if (in->scheduleNext) {
    nextId = insertTask(c, task->personId, in->nextTitle, canonicalTime(in->nextDueAt), in->nextOwnerName, "");
  }
  tx.commit();
  fu::CompletionResult r;
  r.completedTask = *findTask(c, task->id);
  if (nextId) r.nextTask = findTask(c, *nextId);
  return encode(r);
}

}  // namespace

void addFollowUpOperations(Operations& ops) {
  ops["followups.list"] = list;
  ops["followups.create"] = create;
  ops["followups.complete"] = complete;
}

}  // namespace corvane::teamd
