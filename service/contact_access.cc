// contact-access.summary, .list, .request, .decide, .revoke.
//
// A request goes to the person's maintainer. The maintainer or an
// administrator approves, refuses or (once approved) revokes it. Statuses:
// "pending", "approved" (a grant in force), "rejected", "revoked".
#include "access.h"
#include "reminders.h"
#include "zone_time.h"
#include "contact_access/records.h"
#include "contact_access/rules.h"
#include "core/text.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace ca = corvane::contactaccess;

// The column order is a contract with readRecord, which reads by position; a new column goes at
// the end, as ru.username did. The inner joins drop a request whose person, requester or owner row
// is gone. Callers append their own WHERE.
const char* const kRecordSelect =
    "SELECT r.id, r.person_id, p.name, p.company, p.role, r.requester_id, ru.display_name, r.owner_id, "
    "ou.display_name, r.fields, r.reason, r.status, r.created_at, r.decided_at, ru.username "
    "FROM access_requests r JOIN people p ON p.id = r.person_id JOIN users ru ON ru.id = r.requester_id "
    "JOIN users ou ON ou.id = r.owner_id";

// Judged by the owner stored with the request, not by looking up who maintains the person now.
bool canProcess(const Caller& me, const std::string& ownerId) { return me.admin() || ownerId == me.userId; }

// Needs a statement standing on a row of kRecordSelect. canProcess is worked out for `me`, so a
// record read for one caller must not be handed to another.
ca::Record readRecord(const Stmt& st, const Caller& me) {
  ca::Record r;
  r.id = st.text(0);
  r.personId = st.text(1);
  r.personName = st.text(2);
  r.personCompany = st.text(3);
  r.personRole = st.text(4);
  r.requesterUserId = st.text(5);
  r.requesterName = st.text(6);
  r.ownerUserId = st.text(7);
  r.ownerName = st.text(8);
  r.fields = splitJsonList(st.text(9));
  r.reason = st.text(10);
  r.status = st.text(11);
  r.createdAt = st.text(12);
  r.decidedAt = st.text(13);
  r.canProcess = canProcess(me, r.ownerUserId);
  r.requesterUsername = st.text(14);
  return r;
}

// A request is visible to its requester, the maintainer and administrators;
// to anyone else it does not exist.
std::optional<ca::Record> findRecord(Call& c, const std::string& id) {
  if (id.empty()) return std::nullopt;
  Stmt st = c.db.prepare(std::string(kRecordSelect) + " WHERE r.id = ?");
  st.args(id);
  if (!st.step()) return std::nullopt;
  ca::Record r = readRecord(st, c.me);
  // Hidden and unknown requests both come back empty, so callers answer 404 for either. The
  // requester does get the record, but with canProcess false unless they are also the owner or an
  // administrator.
  if (!r.canProcess && r.requesterUserId != c.me.userId) return std::nullopt;
  return r;
}

ca::Summary summary(Call& c) {
  ca::Summary s;
  const int64_t admin = c.me.admin() ? 1 : 0;
  {
    // Each comparison counts as 1 or 0, so pending, approved, pending gives 2 and 1. sum() over no
    // rows is NULL, which coalesce turns into 0. For an administrator ?1 = 1 makes the owner test
    // irrelevant.
    Stmt st = c.db.prepare(
        "SELECT coalesce(sum(status = 'pending'), 0), coalesce(sum(status = 'approved'), 0) FROM access_requests "
        "WHERE (?1 = 1 OR owner_id = ?2)");
    st.args(admin, c.me.userId);
    st.step();
    s.pending = st.integer(0);
    s.grants = st.integer(1);
  }
  {
    // Handled this month: every decision (approval or refusal) and every
    // revocation the member made since the start of the current calendar
    // month in their own time zone (that of their reminder preferences). An
    // approval later revoked counts twice: two decisions were made.
    const std::string zone = loadPreferences(c.db, c.me.userId).timezone;
    // Compared as text with the stored times, so both must use the same sortable format.
    const std::string monthStart = formatTime(localMonthStart(zone, c.now));
    Stmt st = c.db.prepare(
        "SELECT (SELECT count(*) FROM access_requests WHERE decided_by = ?1 AND decided_at >= ?2) + "
        "(SELECT count(*) FROM access_requests WHERE revoked_by = ?1 AND revoked_at >= ?2)");
    st.args(c.me.userId, monthStart);
    st.step();
    s.handled = st.integer(0);
  }
  return s;
}

// Newest first; the id settles equal times, so the order is the same on every call. Administrators
// get all requests in the status, others those they own.
std::vector<ca::Record> records(Call& c, const char* status) {
  std::vector<ca::Record> out;
  Stmt st = c.db.prepare(std::string(kRecordSelect) +
                         " WHERE r.status = ?1 AND (?2 = 1 OR r.owner_id = ?3) ORDER BY r.created_at DESC, r.id");
  st.args(status, c.me.admin() ? 1 : 0, c.me.userId);
  while (st.step()) out.push_back(readRecord(st, c.me));
  return out;
}

Answer<Json> request(Call& c, const Json& body) {
  auto in = inputJudged<ca::RequestInput>(body, ca::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  auto person = findPerson(c.db, canonicalUuid(in->personId));
  if (!person) return refuse(404, "联系人不存在");
  // These callers could decide the request themselves, so no row is made for them.
  if (c.me.admin() || person->ownerId == c.me.userId) return refuse(400, "你已可以查看该联系人的联系方式");
  {
    // Only a pending request blocks a new one; after a refusal or a revocation the member may ask
    // again. The store's mutex is held throughout, so no other request can slip in between this
    // test and the insert.
    Stmt st = c.db.prepare(
        "SELECT 1 FROM access_requests WHERE person_id = ? AND requester_id = ? AND status = 'pending'");
    st.args(person->id, c.me.userId);
    if (st.step()) return refuse(409, "已有待处理的申请，请等待负责人处理");
  }
  const std::string id = newUuid();
  const std::string fields = joinJsonList(in->fields.value_or(std::vector<std::string>{}));
  // The request and its audit row are committed together; leaving before commit() keeps neither.
  WriteTx tx(c.db);
  c.db.prepare(
          "INSERT INTO access_requests(id, person_id, requester_id, owner_id, fields, reason, status, created_at) "
          "VALUES (?, ?, ?, ?, ?, ?, 'pending', ?)")
      .args(id, person->id, c.me.userId, person->ownerId, fields, in->reason, c.nowText)
      .run();
  // The detail holds the names of the requested fields, not the contact values.
  audit(c, "contact.request", person->id, fields);
  tx.commit();
  // The caller is the requester, so findRecord's visibility test passes for the new row.
  return encode(*findRecord(c, id));
}

Answer<Json> decide(Call& c, const Json& body) {
  auto in = input<ca::DecisionInput>(body);
  if (!in) return std::unexpected(in.error());
  auto r = findRecord(c, text::trim(in->requestId));
  if (!r) return refuse(404, "申请不存在");
  if (!r->canProcess) return refuse(403, "没有处理该申请的权限");
  // A decision is final here: a rejected request cannot be approved later. The status is checked
  // after the permission, so a requester who may not decide gets 403 whatever the state.
  if (r->status != "pending") return refuse(409, "该申请已处理");
  const char* status = in->approve ? "approved" : "rejected";
  WriteTx tx(c.db);
  c.db.prepare("UPDATE access_requests SET status = ?, decided_at = ?, decided_by = ? WHERE id = ?")
      .args(status, c.nowText, c.me.userId, r->id)
      .run();
  audit(c, in->approve ? "contact.approve" : "contact.reject", r->personId, r->id);
  tx.commit();
  return encode(*findRecord(c, r->id));
}

Answer<Json> revoke(Call& c, const Json& body) {
  auto in = input<ca::RevokeInput>(body);
  if (!in) return std::unexpected(in.error());
  auto r = findRecord(c, text::trim(in->requestId));
  if (!r) return refuse(404, "申请不存在");
  if (!r->canProcess) return refuse(403, "没有处理该申请的权限");
  // Refuses pending, rejected and already revoked requests, so a second revocation cannot
  // overwrite the first one's time and author.
  if (r->status != "approved") return refuse(409, "该授权不在有效期内");
  WriteTx tx(c.db);
  // The approval's time and author stay; the revocation keeps its own.
  c.db.prepare("UPDATE access_requests SET status = 'revoked', revoked_at = ?, revoked_by = ? WHERE id = ?")
      .args(c.nowText, c.me.userId, r->id)
      .run();
  audit(c, "contact.revoke", r->personId, r->id);
  tx.commit();
  return encode(*findRecord(c, r->id));
}

}  // namespace

void addContactAccessOperations(Operations& ops) {
  ops["contact-access.summary"] = [](Call& c, const Json&) -> Answer<Json> { return encode(summary(c)); };
  ops["contact-access.list"] = [](Call& c, const Json&) -> Answer<Json> {
    // Filled by position: counts, pending, approved. Rejected and revoked requests are not listed.
    // The counts and both lists use the same administrator-or-owner filter and are read under one
    // hold of the store lock.
    ca::Workspace w{summary(c), records(c, "pending"), records(c, "approved")};
    return encode(w);
  };
  ops["contact-access.request"] = request;
  ops["contact-access.decide"] = decide;
  ops["contact-access.revoke"] = revoke;
}

}  // namespace corvane::teamd
