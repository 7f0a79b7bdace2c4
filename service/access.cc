/*
 * Turns rows of the people table into records in which phone, wechat and email are either shown or
 * masked for one caller. An AccessResolver reads that caller's requests once, and its view()
 * combines them with ownership into an AccessView. toPerson asks that view field by field while it
 * copies a row found by findPerson or readPerson. disclosesDetails asks the same questions of the
 * same row and view, so its answer matches what toPerson left unmasked.
 */
#include "access.h"

#include "util.h"

namespace corvane::teamd {

// The order is a contract with readPerson, which reads these 19 columns by position; a column
// added or moved here must move there too. The "p." prefix means the query has to alias the table
// as p.
const char* const kPersonColumns =
    "p.id, p.owner_id, p.name, p.phone, p.wechat, p.email, p.company, p.role, p.industry, p.relationship, "
    "p.source, p.tags, p.notes, p.introducer_id, p.organization_id, p.organization_role, p.last_contact_at, "
    "p.created_at, p.updated_at";

// `f` is the index of the first person column, so a query may select other columns ahead of the
// list: with two in front, pass 2 and the name is read from column 4.
PersonRow readPerson(const Stmt& st, int f) {
  PersonRow r;
  r.id = st.text(f + 0);
  r.ownerId = st.text(f + 1);
  r.name = st.text(f + 2);
  r.phone = st.text(f + 3);
  r.wechat = st.text(f + 4);
  r.email = st.text(f + 5);
  r.company = st.text(f + 6);
  r.role = st.text(f + 7);
  r.industry = st.text(f + 8);
  r.relationship = st.text(f + 9);
  r.source = st.text(f + 10);
  r.tags = st.text(f + 11);
  r.notes = st.text(f + 12);
  r.introducerId = st.optText(f + 13);
  r.organizationId = st.optText(f + 14);
  r.organizationRole = st.text(f + 15);
  r.lastContactAt = st.text(f + 16);
  r.createdAt = st.text(f + 17);
  r.updatedAt = st.text(f + 18);
  return r;
}

std::optional<PersonRow> findPerson(Store& db, const std::string& id) {
  if (id.empty()) return std::nullopt;
  Stmt st = db.prepare(std::string("SELECT ") + kPersonColumns + " FROM people p WHERE p.id = ?");
  st.args(id);
  if (!st.step()) return std::nullopt;
  return readPerson(st);
}

// Length is counted in code points, not bytes, so a multi-byte character is not cut in half.
// "12345678901" becomes "123****8901", "12345678" becomes "12****78", and anything shorter is
// hidden whole. Empty stays empty, which tells the reader that no number is stored.
std::string maskPhone(const std::string& v) {
  if (v.empty()) return v;
  const std::size_t n = codePoints(v);
  if (n >= 11) return prefixChars(v, 3) + "****" + lastChars(v, 4);
  if (n >= 8) return prefixChars(v, 2) + "****" + lastChars(v, 2);
  return "****";
}

std::string maskWechat(const std::string& v) {
  if (v.empty()) return v;
  if (codePoints(v) >= 4) return firstChar(v) + "***" + lastChars(v, 1);
  return "***";
}

std::string maskEmail(const std::string& v) {
  if (v.empty()) return v;
  const auto at = v.rfind('@');
  // Without an "@", or with nothing before it, there is no first character and domain to keep, so
  // the whole value is hidden.
  if (at == std::string::npos || at == 0) return "***";
  return firstChar(v) + "***" + v.substr(at);
}

// Needs all three fields for "granted", while networkAccess() is content with one. With only phone
// granted and the latest request pending, this gives "protected" and networkAccess() gives
// "pending".
std::string AccessView::level() const {
  if (full) return "available";
  if (granted.count("phone") && granted.count("wechat") && granted.count("email")) return "granted";
  return "protected";
}

std::string AccessView::networkAccess() const {
  if (full) return "available";
  if (requestStatus == "pending") return "pending";
  if (!granted.empty()) return "granted";
  return "protected";
}

// Keeps a reference to `me`, so the Caller must outlive the resolver. For an administrator both
// maps stay empty, because view() grants full access without them.
AccessResolver::AccessResolver(Store& db, const Caller& me) : me_(me) {
  if (me.admin()) return;
  Stmt st = db.prepare(
      "SELECT id, person_id, fields, status FROM access_requests WHERE requester_id = ? "
      "ORDER BY created_at, id");
  st.args(me.userId);
  while (st.step()) {
    const std::string personId = st.text(1);
    const std::string status = st.text(3);
    // Rows arrive oldest first, so each one overwrites the previous and the last request wins.
    // Grants below are a union instead: an approved request for phone still counts after a newer
    // one for email is pending.
    latest_[personId] = {st.text(0), status};
    if (status == "approved") {
      for (auto& f : splitJsonList(st.text(2))) granted_[personId].insert(f);
    }
  }
}

AccessView AccessResolver::view(const std::string& personId, const std::string& ownerId) const {
  AccessView v;
  v.maintainer = ownerId == me_.userId;
  v.full = me_.admin() || v.maintainer;
  if (auto it = latest_.find(personId); it != latest_.end()) {
    v.requestId = it->second.first;
    v.requestStatus = it->second.second;
  }
  // `granted` stays empty for a full view, which is why level() and networkAccess() test `full`
  // before they look at it.
  if (!v.full) {
    if (auto it = granted_.find(personId); it != granted_.end()) v.granted = it->second;
  }
  return v;
}

std::map<std::string, std::string> userNames(Store& db) {
  std::map<std::string, std::string> out;
  Stmt st = db.prepare("SELECT id, display_name FROM users");
  while (st.step()) out[st.text(0)] = st.text(1);
  return out;
}

people::Person toPerson(const PersonRow& row, const AccessView& view, const std::string& ownerName) {
  people::Person p;
  p.id = row.id;
  p.name = row.name;
  p.phone = view.visible("phone") ? row.phone : maskPhone(row.phone);
  p.wechat = view.visible("wechat") ? row.wechat : maskWechat(row.wechat);
  p.email = view.visible("email") ? row.email : maskEmail(row.email);
  p.company = row.company;
  p.role = row.role;
  p.industry = row.industry;
  p.relationship = row.relationship;
  p.source = row.source;
  p.tags = splitJsonList(row.tags);
  p.notes = row.notes;
  p.lastContactAt = row.lastContactAt;
  p.createdAt = row.createdAt;
  p.updatedAt = row.updatedAt;
  p.interactions = std::vector<people::Interaction>{};
  p.opportunities = std::vector<people::Opportunity>{};
  p.contactAccess.level = view.level();
  p.contactAccess.requestId = view.requestId;
  p.contactAccess.requestStatus = view.requestStatus;
  p.contactAccess.ownerName = ownerName;
  std::vector<std::string> visible;
  for (const char* f : {"phone", "wechat", "email"}) {
    if (view.visible(f)) visible.emplace_back(f);
  }
  p.contactAccess.visibleFields = visible;
  return p;
}

// An administrator who does not maintain the person counts as a disclosure too. Empty values are
// left out, since showing an empty field reveals no detail.
bool disclosesDetails(const PersonRow& row, const AccessView& view) {
  // The maintainer's own view is not a disclosure.
  return !view.maintainer && ((view.visible("phone") && !row.phone.empty()) ||
                              (view.visible("wechat") && !row.wechat.empty()) ||
                              (view.visible("email") && !row.email.empty()));
}

}  // namespace corvane::teamd
