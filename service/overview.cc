// overview.get: a picture of the signed-in member's own network.
#include <cmath>
#include <numbers>

#include "access.h"
#include "matching.h"
#include "overview/records.h"
#include "reminders.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace ov = corvane::overview;

// Limits only the contacts drawn around the member: the member's own node comes on top, and
// follow-up suggestions still consider every contact.
constexpr std::size_t kMaxNodes = 24;
constexpr double kRadius = 260.0;

// Months are whole blocks of 30 days: 29 gives "29 天前", 30 and 59 both give "1 个月前". Zero and
// negative day counts read as today.
std::string agoText(int64_t days) {
  if (days <= 0) return "今天";
  if (days < 30) return std::to_string(days) + " 天前";
  return std::to_string(days / 30) + " 个月前";
}

// The contact rows are loaded once and used twice, for the drawing and for the follow-up
// suggestions. The opportunities come from a separate query on resources and are matched against
// all contacts, not just the member's own.
Answer<Json> get(Call& c, const Json&) {
  ov::ViewModel vm;
  vm.selectedId = c.me.userId;
  vm.nodes.emplace();
  vm.edges.emplace();
  vm.followUps.emplace();
  vm.opportunities.emplace();
  vm.nodes->push_back({c.me.userId, "member", c.me.displayName, "我", firstChar(c.me.displayName), std::nullopt,
                       std::nullopt, 0, 0});

  // The member's contacts: those they maintain or have recorded knowing,
  // most recently contacted first (never contacted last), at most kMaxNodes,
  // placed evenly on a circle around the member starting at the top.
  struct Row {
    std::string id, name, company, role, tags, lastContact, createdAt, relationship, strength;
    bool owned;
  };
  std::vector<Row> rows;
  {
    // The member test on `r` sits in the ON clause so that maintained contacts without a
    // relationship record survive the join; the WHERE then adds those the member has only recorded
    // knowing. `p.last_contact_at = ''` sorts as 1, which moves the never contacted to the end.
    Stmt st = c.db.prepare(
        "SELECT p.id, p.name, p.company, p.role, p.tags, p.last_contact_at, p.created_at, p.relationship, "
        "coalesce(r.strength, ''), p.owner_id = ?1 FROM people p LEFT JOIN relationships r "
        "ON r.person_id = p.id AND r.user_id = ?1 WHERE p.owner_id = ?1 OR r.user_id IS NOT NULL "
        "ORDER BY p.last_contact_at = '', p.last_contact_at DESC, p.name, p.id");
    st.args(c.me.userId);
    while (st.step()) {
      rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), st.text(7),
                      st.text(8), st.integer(9) != 0});
    }
  }
  const std::size_t n = std::min(rows.size(), kMaxNodes);
  for (std::size_t i = 0; i < n; ++i) {
    const Row& r = rows[i];
    // Starts at -90 degrees and advances by equal steps. With four contacts the first lands at (0,
    // -260) and the second at (260, 0). The division by n is never reached with n = 0, because the
    // loop does not run then.
    const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    std::optional<int64_t> days;
    if (auto t = parseTime(r.lastContact)) days = daysBetween(*t, c.now);
    std::string subtitle = r.company;
    if (!r.role.empty()) subtitle += subtitle.empty() ? r.role : " · " + r.role;
    auto tags = splitJsonList(r.tags);
    // Coordinates are rounded to one decimal: with three contacts the second sits at 30 degrees,
    // giving x = 225.2 and y = 130. `days` stays unset when the last contact is not a readable
    // time.
    vm.nodes->push_back({r.id, "contact", r.name, subtitle, firstChar(r.name),
                         tags.empty() ? std::nullopt : std::optional(tags), days,
                         std::round(kRadius * std::cos(angle) * 10) / 10, std::round(kRadius * std::sin(angle) * 10) / 10});
    // Edge strength: the member's own record, else "close" for a strong
    // relationship and "familiar" otherwise.
    const std::string strength = !r.strength.empty() ? r.strength : r.relationship == "strong" ? "close" : "familiar";
    vm.edges->push_back({"e-" + r.id, c.me.userId, r.id, r.owned ? "负责维护" : "认识", strength});
  }

  // Follow-up suggestions: maintained contacts due by the member's reminder
  // settings (reminders.h), longest silence first, at most 5.
  const ReminderRules reminders(c.db, c.me.userId);
  std::vector<ov::FollowUp> due;
  // Goes over all rows, not just the first n, so a contact left out of the drawing can still be
  // suggested.
  for (const Row& r : rows) {
    if (!r.owned) continue;
    const auto interval = reminders.interval(r.id, c.now);
    if (!interval) continue;
    auto last = parseTime(r.lastContact);
    // Silence is counted from creation when no contact is recorded. With an interval of 30 days, a
    // contact created 45 days ago and never contacted is due with 45 days, and the text says that
    // no contact is recorded. If neither time can be read, the count is 0.
    auto since = last ? last : parseTime(r.createdAt);
    const int64_t days = since ? daysBetween(*since, c.now) : 0;
    if (days < *interval) continue;
    due.push_back({"f-" + r.id, r.id, r.name, r.role, firstChar(r.name), days,
                   last ? "已 " + std::to_string(days) + " 天未联系，建议跟进" : std::string("尚未记录联系，建议跟进")});
  }
  // Has to run before the cut to five, or the longest silences could be dropped. Being stable, it
  // keeps the query's order among equal day counts.
  std::stable_sort(due.begin(), due.end(),
                   [](const ov::FollowUp& a, const ov::FollowUp& b) { return a.lastContactDays > b.lastContactDays; });
  if (due.size() > 5) due.resize(5);
  *vm.followUps = due;

  // Open resources as opportunities, newest first, with their best matches.
  std::vector<ResourceRow> open;
  {
    Stmt st = c.db.prepare(std::string(kResourceSelect) + " WHERE status = 'active' ORDER BY created_at DESC LIMIT 5");
    while (st.step()) open.push_back(readResource(st));
  }
  if (!open.empty()) {
    // Built only when there is an open resource, and once for all of them, since matchCandidates
    // takes it by const reference.
    RelationGraph graph(c.db, c.me);
    for (const auto& r : open) {
      ov::Opportunity o;
      o.id = r.id;
      o.title = r.title;
      o.tags = splitJsonList(r.tags);
      o.owner = r.ownerName;
      if (auto t = parseTime(r.createdAt)) o.createdAgo = agoText(daysBetween(*t, c.now));
      o.candidates.emplace();
      auto cands = matchCandidates(c, r, graph, 3);
      for (const auto& cand : cands) o.candidates->push_back(cand.name);
      // The path shown is that of the best candidate only. matchCandidates engages pathNodes even
      // when the graph finds no path, so the emptiness test is what detects that case.
      if (!cands.empty() && cands.front().pathNodes && !cands.front().pathNodes->empty()) {
        for (const auto& node : *cands.front().pathNodes) o.path += (o.path.empty() ? "" : " → ") + node.name;
        // The last step's label describes the link that reaches the candidate, not the member's
        // own first link.
        o.relation = cands.front().pathSteps->back().label;
      }
      vm.opportunities->push_back(std::move(o));
    }
  }
  vm.demo = demoOnly(c.db);
  return encode(vm);
}

}  // namespace

void addOverviewOperations(Operations& ops) { ops["overview.get"] = get; }

}  // namespace corvane::teamd
