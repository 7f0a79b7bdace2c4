// network.get, network.personal, network.personal.update.
#include "access.h"
#include "network/records.h"
#include "network/rules.h"
#include "tasks.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace nw = corvane::network;

// Loads the lookup maps (names, myLast, known) before the people query, so that one pass over the
// contacts joins them in memory instead of querying per contact. Each list is engaged with
// emplace() before its query runs, because the rows are appended through the optional and there
// may be none.
Answer<Json> get(Call& c, const Json&) {
  nw::NetworkWorkspace w;
  w.currentUser = {c.me.userId, c.me.displayName};
  w.members.emplace();
  {
    // The signed-in member first, then the team in the order it was built.
    Stmt st = c.db.prepare(
        "SELECT id, display_name FROM users WHERE status = 'active' ORDER BY id <> ?, created_at, username");
    // The sort key `id <> ?` is 0 for the signed-in member and 1 for everyone else, which puts
    // that member at the front.
    st.args(c.me.userId);
    while (st.step()) w.members->push_back({st.text(0), st.text(1)});
  }
  const auto names = userNames(c.db);
  std::map<std::string, std::string> myLast;
  {
    // Counts only the signed-in member's own interactions, so myLastContact can differ from what a
    // colleague would see for the same contact.
    Stmt st = c.db.prepare(
        "SELECT person_id, max(occurred_at) FROM interactions WHERE user_id = ? AND type <> 'note' GROUP BY person_id");
    st.args(c.me.userId);
    while (st.step()) myLast[st.text(0)] = st.text(1);
  }
  std::map<std::string, std::vector<nw::Acquaintance>> known;
  {
    // Covers every member's relationships, but selects only the strength. The source, meeting date
    // and private note stay out of this answer; load() returns them to their author alone.
    Stmt st = c.db.prepare(
        "SELECT r.person_id, u.id, u.display_name, r.strength FROM relationships r JOIN users u ON u.id = r.user_id "
        "ORDER BY u.created_at, u.id");
    while (st.step()) {
      nw::Acquaintance a;
      a.id = st.text(1);
      a.name = st.text(2);
      a.strength = st.text(3);
      known[st.text(0)].push_back(std::move(a));
    }
  }
  AccessResolver access(c.db, c.me);
  w.people.emplace();
  {
    Stmt st = c.db.prepare("SELECT id, name, company, role, owner_id FROM people ORDER BY created_at, id");
    while (st.step()) {
      nw::NetworkPerson p;
      p.id = st.text(0);
      p.name = st.text(1);
      p.company = st.text(2);
      p.role = st.text(3);
      p.ownerId = st.text(4);
      if (auto it = names.find(p.ownerId); it != names.end()) p.ownerName = it->second;
      if (auto it = myLast.find(p.id); it != myLast.end()) p.myLastContact = it->second;
      auto k = known.find(p.id);
      // A contact nobody has recorded knowing gets an empty list here, not an unset field.
      p.acquaintances = k == known.end() ? std::vector<nw::Acquaintance>{} : k->second;
      p.access = access.view(p.id, p.ownerId).networkAccess();
      w.people->push_back(std::move(p));
    }
  }
  w.edges.emplace();
  {
    // These edges are derived from people.introducer_id and run from the introducer to the
    // contact. A contact has one introducer column, so "intro-" plus the contact's id is unique
    // among them, and the prefix sets them apart from the stored links added next, which use their
    // own ids.
    Stmt st = c.db.prepare("SELECT id, introducer_id FROM people WHERE introducer_id IS NOT NULL ORDER BY created_at");
    while (st.step()) w.edges->push_back({"intro-" + st.text(0), st.text(1), st.text(0), "引荐"});
  }
  {
    Stmt st = c.db.prepare("SELECT id, source_id, target_id, label FROM person_links ORDER BY created_at, id");
    while (st.step()) w.edges->push_back({st.text(0), st.text(1), st.text(2), st.text(3)});
  }
  w.followUps.emplace();
  {
    // The visibility condition holds the statement's only placeholders, so both arguments bound
    // below belong to it: the member's id first, then the display name.
    Stmt st = c.db.prepare(
        "SELECT f.id, f.person_id, p.name, f.title, f.due_at FROM followups f JOIN people p ON p.id = f.person_id "
        "WHERE " + std::string(kTaskVisibleTo) + " AND f.status = 'pending' ORDER BY f.due_at");
    st.args(c.me.userId, c.me.displayName);
    while (st.step()) w.followUps->push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
  }
  return encode(w);
}

// Reads the signed-in member's own record of a contact. Without a row the answer still names the
// contact, with strength "general" and `exists` not set, so having no record is not an error.
// Filtering by c.me.userId keeps one member's private note from reaching another.
nw::PersonalRelationship load(Call& c, const std::string& personId) {
  nw::PersonalRelationship r;
  r.personId = personId;
  r.strength = "general";
  Stmt st = c.db.prepare(
      "SELECT strength, source, introducer_id, met_on, private_note FROM relationships "
      "WHERE user_id = ? AND person_id = ?");
  st.args(c.me.userId, personId);
  if (st.step()) {
    r.exists = true;
    r.strength = st.text(0);
    r.source = st.text(1);
    r.introducerId = st.text(2);
    r.metOn = st.text(3);
    r.privateNote = st.text(4);
  }
  return r;
}

Answer<Json> personal(Call& c, const Json& body) {
  auto in = input<IdInput>(body);
  if (!in) return std::unexpected(in.error());
  auto person = findPerson(c.db, canonicalUuid(in->id));
  if (!person) return refuse(404, "联系人不存在");
  return encode(load(c, person->id));
}

// Judges the input and resolves both contacts before the transaction opens, so these refusals
// write nothing.
Answer<Json> save(Call& c, const Json& body) {
  auto in = inputJudged<nw::PersonalRelationship>(body, nw::Validate);
  if (!in) return std::unexpected(in.error());
  auto person = findPerson(c.db, canonicalUuid(in->personId));
  if (!person) return refuse(404, "联系人不存在");
  std::string introducer;
  if (!in->introducerId.empty()) {
    auto intro = findPerson(c.db, canonicalUuid(in->introducerId));
    // Compares the ids of the rows found, not the texts sent, so a contact cannot be its own
    // introducer even when the two ids are spelled differently.
    if (!intro || intro->id == person->id) return refuse(400, "介绍人无效");
    introducer = intro->id;
  }
  WriteTx tx(c.db);
  // The numbered parameters let one list of eight values serve both the insert and the update. The
  // update replaces all five recorded fields instead of merging them, so a caller has to send the
  // whole record each time. The conflict target needs a unique key on (user_id, person_id), which
  // also means load() finds at most one row.
  c.db.prepare(
          "INSERT INTO relationships(user_id, person_id, strength, source, introducer_id, met_on, private_note, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(user_id, person_id) DO UPDATE SET "
          "strength = ?3, source = ?4, introducer_id = ?5, met_on = ?6, private_note = ?7, updated_at = ?8")
      .args(c.me.userId, person->id, in->strength, in->source, introducer, in->metOn, in->privateNote, c.nowText)
      .run();
  tx.commit();
  return encode(load(c, person->id));
}

}  // namespace

void addNetworkOperations(Operations& ops) {
  ops["network.get"] = get;
  ops["network.personal"] = personal;
  ops["network.personal.update"] = save;
}

}  // namespace corvane::teamd
