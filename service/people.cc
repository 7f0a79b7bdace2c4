// people.list, people.get, people.create.
#include <unordered_map>

#include "access.h"
#include "people/records.h"
#include "organizations.h"
#include "people/rules.h"
#include "util.h"

namespace corvane::teamd {

namespace {

// Earliest open follow-up per person (any member's): the person's next step.
std::map<std::string, std::pair<std::string, std::string>> nextFollowUps(Store& db, const std::string* personId) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  Stmt st = personId ? db.prepare(
                           "SELECT person_id, due_at, title FROM followups WHERE status = 'pending' AND person_id = ? "
                           "ORDER BY due_at DESC")
                     : db.prepare(
                           "SELECT person_id, due_at, title FROM followups WHERE status = 'pending' "
                           "ORDER BY due_at DESC");
  if (personId) st.args(*personId);
  // Descending order: the last write per person is the earliest due.
  while (st.step()) out[st.text(0)] = {st.text(1), st.text(2)};
  return out;
}

Answer<Json> getPerson(Call& c, const std::string& rawId) {
  auto row = findPerson(c.db, canonicalUuid(rawId));
  if (!row) return refuse(404, "联系人不存在");
  AccessResolver access(c.db, c.me);
  const AccessView view = access.view(row->id, row->ownerId);
  const bool disclosed = disclosesDetails(*row, view);
  auto p = toPerson(*row, view, userName(c.db, row->ownerId));
  if (auto next = nextFollowUps(c.db, &row->id); !next.empty()) {
    p.nextFollowUpAt = next.begin()->second.first;
    p.nextFollowUpNote = next.begin()->second.second;
  }
  {
    Stmt st = c.db.prepare(
        "SELECT id, type, title, notes, occurred_at FROM interactions WHERE person_id = ? "
        "ORDER BY occurred_at DESC, created_at DESC LIMIT 50");
    st.args(row->id);
    while (st.step()) p.interactions->push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
  }
  {
    Stmt st = c.db.prepare(
        "SELECT id, name, status, estimated_amount, notes FROM opportunities WHERE person_id = ? "
        "ORDER BY created_at DESC");
    st.args(row->id);
    while (st.step()) p.opportunities->push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
  }
  if (row->introducerId) {
    if (auto intro = findPerson(c.db, *row->introducerId)) {
      p.introducedBy = people::PersonReference{intro->id, intro->name, intro->company, intro->role};
    }
  }
  if (disclosed) audit(c, "contact.view", row->id, "people.get");
  return encode(p);
}

// The list answer as text, and how many people's details it discloses to a
// caller who does not maintain them. Called with the store held; lets it go
// once everything is read.
KeptAnswer listText(Call& c) {
  std::vector<PersonRow> rows;
  {
    Stmt st = c.db.prepare(std::string("SELECT ") + kPersonColumns +
                           " FROM people p ORDER BY p.created_at DESC, p.id");
    while (st.step()) rows.push_back(readPerson(st));
  }
  std::unordered_map<std::string_view, const PersonRow*> byId;
  byId.reserve(rows.size());
  for (const auto& r : rows) byId[r.id] = &r;
  const auto names = userNames(c.db);
  const auto next = nextFollowUps(c.db, nullptr);
  AccessResolver access(c.db, c.me);
  // Everything is read: other requests may have the store while the text
  // is written.
  c.releaseStore();
  KeptAnswer out;
  out.text.reserve(rows.size() * 700 + 2);
  out.text += '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PersonRow& r = rows[i];
    const AccessView view = access.view(r.id, r.ownerId);
    if (disclosesDetails(r, view)) ++out.note;
    auto it = names.find(r.ownerId);
    auto p = toPerson(r, view, it == names.end() ? "" : it->second);
    if (auto n = next.find(r.id); n != next.end()) {
      p.nextFollowUpAt = n->second.first;
      p.nextFollowUpNote = n->second.second;
    }
    if (r.introducerId) {
      if (auto in = byId.find(*r.introducerId); in != byId.end()) {
        p.introducedBy = people::PersonReference{in->second->id, in->second->name, in->second->company,
                                                 in->second->role};
      }
    }
    if (i) out.text += ',';
    appendText(out.text, p);
  }
  out.text += ']';
  return out;
}

Answer<Json> listPeople(Call& c, const Json&) {
  // The answer depends only on the store and on who asks: it is kept until
  // the next write, per caller, so that a team opening the page at once
  // shares one reading.
  const uint64_t generation = c.db.generation();
  const std::string key = "people.list:" + c.me.userId;
  std::shared_ptr<const KeptAnswer> answer = c.db.keptAnswer(key, generation);
  if (!answer) {
    answer = std::make_shared<const KeptAnswer>(listText(c));
    c.db.keepAnswer(key, generation, answer);
  }
  c.releaseStore();
  // One audit row per list answer: which operation disclosed how many
  // people's details to a member who does not maintain them. It is durable
  // before the answer leaves.
  if (answer->note > 0) {
    c.db.appendAudit(
        AuditRow{c.nowText, c.me.userId, "contact.view.list", "", "people.list count=" + std::to_string(answer->note)});
  }
  if (!c.answerText) return Json::parse(answer->text);
  *c.answerText = answer->text;
  return Json();
}

Answer<Json> createPerson(Call& c, const Json& body) {
  auto in = inputJudged<people::CreatePersonInput>(body, people::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  std::optional<std::string> introducer;
  if (!in->introducerPersonId.empty()) {
    auto intro = findPerson(c.db, canonicalUuid(in->introducerPersonId));
    if (!intro) return refuse(400, "中间人无效");
    introducer = intro->id;
  }
  const std::string id = newUuid();
  WriteTx tx(c.db);
  // A contact joins the organization its company names (trimmed).
  const std::optional<std::string> organization = organizationForCompany(c.db, in->company);
  c.db.prepare(
          "INSERT INTO people(id, owner_id, name, phone, wechat, email, company, role, industry, relationship, "
          "source, tags, notes, introducer_id, organization_id, created_at, updated_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .args(id, c.me.userId, in->name, in->phone, in->wechat, in->email, in->company, in->role, in->industry,
            in->relationship, in->source, joinJsonList(in->tags.value_or(std::vector<std::string>{})), in->notes,
            introducer, organization, c.nowText, c.nowText)
      .run();
  tx.commit();
  return getPerson(c, id);
}

}  // namespace

void addPeopleOperations(Operations& ops) {
  ops["people.list"] = listPeople;
  ops["people.get"] = [](Call& c, const Json& body) -> Answer<Json> {
    auto in = input<IdInput>(body);
    if (!in) return std::unexpected(in.error());
    return getPerson(c, in->id);
  };
  ops["people.create"] = createPerson;
}

}  // namespace corvane::teamd
