// engagement.preferences(.update), engagement.cadence(.update),
// engagement.record.create.
#include "access.h"
#include "engagement/records.h"
#include "engagement/rules.h"
#include "followups/records.h"
#include "core/text.h"
#include "reminders.h"
#include "tasks.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace en = corvane::engagement;

en::Preferences loadPreferences(Call& c) { return teamd::loadPreferences(c.db, c.me.userId); }

// A new default never touches a contact set individually ("custom",
// "paused") nor one set to follow the default ("inherit"). applyExisting
// decides only about the member's contacts without a setting of their own:
// with it they follow the new default (a kept interval is dropped); without
// it each keeps the interval it followed so far (mode "kept", see
// reminders.h), so that only contacts added later take the new default.
Answer<Json> savePreferences(Call& c, const Json& body) {
  auto in = inputJudged<en::Preferences>(body, en::Validate);
  if (!in) return std::unexpected(in.error());
  const en::Preferences old = loadPreferences(c);
  WriteTx tx(c.db);
  if (in->applyExisting) {
    c.db.prepare("DELETE FROM cadences WHERE user_id = ? AND mode = ?").args(c.me.userId, kKeptMode).run();
  } else if (old.intervalDays != in->intervalDays) {
    c.db.prepare(
            "INSERT INTO cadences(user_id, person_id, mode, interval_days, snoozed_until) "
            "SELECT ?1, p.id, ?3, ?2, '' FROM people p WHERE p.owner_id = ?1 "
            "AND NOT EXISTS (SELECT 1 FROM cadences x WHERE x.user_id = ?1 AND x.person_id = p.id)")
        .args(c.me.userId, old.intervalDays, kKeptMode)
        .run();
  }
  c.db.prepare(
          "INSERT INTO preferences(user_id, enabled, interval_days, summary_time, timezone) VALUES (?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(user_id) DO UPDATE SET enabled = ?2, interval_days = ?3, summary_time = ?4, timezone = ?5")
      .args(c.me.userId, in->enabled, in->intervalDays, in->summaryTime, in->timezone)
      .run();
  tx.commit();
  return encode(loadPreferences(c));
}

// A member manages their own cadence for a contact they maintain or have
// recorded knowing; administrators for any contact.
bool canManage(Call& c, const PersonRow& p) {
  if (c.me.admin() || p.ownerId == c.me.userId) return true;
  Stmt st = c.db.prepare("SELECT 1 FROM relationships WHERE user_id = ? AND person_id = ?");
  st.args(c.me.userId, p.id);
  return st.step();
}

en::Cadence loadCadence(Call& c, const PersonRow& p) {
  en::Cadence out{p.id, "inherit", loadPreferences(c).intervalDays, "", canManage(c, p)};
  Stmt st = c.db.prepare("SELECT mode, interval_days, snoozed_until FROM cadences WHERE user_id = ? AND person_id = ?");
  st.args(c.me.userId, p.id);
  if (st.step()) {
    out.mode = st.text(0);
    // An inheriting cadence always shows the current default; a kept one
    // is a contact without a setting of its own, shown as inheriting the
    // interval it kept.
    if (out.mode == kKeptMode) out.mode = "inherit", out.intervalDays = st.integer(1);
    else if (out.mode != "inherit") out.intervalDays = st.integer(1);
    out.snoozedUntil = st.text(2);
  }
  return out;
}

Answer<Json> cadence(Call& c, const Json& body) {
  auto in = input<IdInput>(body);
  if (!in) return std::unexpected(in.error());
  auto p = findPerson(c.db, canonicalUuid(in->id));
  if (!p) return refuse(404, "联系人不存在");
  return encode(loadCadence(c, *p));
}

Answer<Json> saveCadence(Call& c, const Json& body) {
  auto in = inputJudged<en::Cadence>(body, en::Validate);
  if (!in) return std::unexpected(in.error());
  auto p = findPerson(c.db, canonicalUuid(in->personId));
  if (!p) return refuse(404, "联系人不存在");
  if (!canManage(c, *p)) return refuse(403, "没有维护该联系人提醒的权限");
  WriteTx tx(c.db);
  c.db.prepare(
          "INSERT INTO cadences(user_id, person_id, mode, interval_days, snoozed_until) VALUES (?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(user_id, person_id) DO UPDATE SET mode = ?3, interval_days = ?4, snoozed_until = ?5")
      .args(c.me.userId, p->id, in->mode, in->intervalDays, canonicalTime(in->snoozedUntil))
      .run();
  tx.commit();
  return encode(loadCadence(c, *p));
}

// The record a request identifier stands for: the seven fields, with the
// identifier and times in their canonical forms, so that a retry of the same
// record matches however its times were written.
std::string recordKey(const en::RecordInput& in) {
  return Json::array({canonicalUuid(in.personId), in.kind, in.content, canonicalTime(in.occurredAt), in.method,
                      canonicalTime(in.reminderAt), in.reminderTitle})
      .dump();
}

// A quick record is stored once per member and requestId: a retry of the
// same record answers the id stored the first time and changes nothing; the
// identifier reused for another record is refused.
Answer<Json> record(Call& c, const Json& body) {
  auto in = input<en::RecordInput>(body);
  if (!in) return std::unexpected(in.error());
  const std::string key = recordKey(*in);
  // Looked up before the rules run: a retry arriving after its reminder
  // time has passed still gets the answer of the first attempt.
  const std::string requestId = text::isCanonicalUUID(in->requestId) ? canonicalUuid(in->requestId) : "";
  if (!requestId.empty()) {
    Stmt st = c.db.prepare("SELECT id, request_record FROM interactions WHERE user_id = ? AND request_id = ?");
    st.args(c.me.userId, requestId);
    if (st.step()) {
      // Records stored before the record was kept cannot be compared.
      if (!st.text(1).empty() && st.text(1) != key) return refuse(409, "该记录标识已用于另一条记录，请重新保存");
      return encode(en::RecordResult{st.text(0)});
    }
  }
  const auto now = text::Instant{c.now / 1000, static_cast<int32_t>((c.now % 1000) * 1000000)};
  if (auto v = judged(en::Validate(*in, now)); !v) return std::unexpected(v.error());
  auto p = findPerson(c.db, canonicalUuid(in->personId));
  if (!p) return refuse(404, "联系人不存在");
  const bool contact = in->kind == en::kKindContact;
  const std::string occurredAt = canonicalTime(in->occurredAt);
  const std::string id = newUuid();
  const std::string title =
      contact ? "已联系（" + std::string(followups::methodLabel(in->method)) + "）" : std::string("备忘");
  WriteTx tx(c.db);
  c.db.prepare(
          "INSERT INTO interactions(id, person_id, user_id, type, title, notes, occurred_at, created_at, request_id, "
          "request_record) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .args(id, p->id, c.me.userId, contact ? in->method : std::string("note"), title, in->content, occurredAt,
            c.nowText, requestId, key)
      .run();
  if (contact) touchLastContact(c, p->id, occurredAt);
  if (!in->reminderAt.empty()) {
    insertTask(c, p->id, text::trim(in->reminderTitle), canonicalTime(in->reminderAt), "我", "");
  }
  tx.commit();
  return encode(en::RecordResult{id});
}

}  // namespace

void addEngagementOperations(Operations& ops) {
  ops["engagement.preferences"] = [](Call& c, const Json&) -> Answer<Json> { return encode(loadPreferences(c)); };
  ops["engagement.preferences.update"] = savePreferences;
  ops["engagement.cadence"] = cadence;
  ops["engagement.cadence.update"] = saveCadence;
  ops["engagement.record.create"] = record;
}

}  // namespace corvane::teamd
