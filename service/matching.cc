#include "matching.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "util.h"

namespace corvane::teamd {

const char* const kResourceSelect =
    "SELECT id, type, title, description, industry, region, status, owner_user_id, tags, created_at, updated_at, "
    "coalesce(owner_person_id, ''), "
    "coalesce((SELECT p.name FROM people p WHERE p.id = resources.owner_person_id), "
    "(SELECT u.display_name FROM users u WHERE u.id = resources.owner_user_id), '') "
    "FROM resources";

ResourceRow readResource(const Stmt& st) {
  return {st.text(0), st.text(1), st.text(2),  st.text(3),  st.text(4),  st.text(5),  st.text(6),
          st.text(7), st.text(8), st.text(9), st.text(10), st.text(11), st.text(12)};
}

namespace {

constexpr int64_t kRecentDays = 90;

std::string joinList(const std::vector<std::string>& v, const char* sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Where each contact is: the regions of the organizations it belongs to,
// linked by id or by a company name equal to the organization's name (as the
// organizations list their contacts). Several organizations may share a name.
class Regions {
 public:
  explicit Regions(Store& db) {
    Stmt st = db.prepare("SELECT id, name, region FROM organizations WHERE region <> ''");
    while (st.step()) {
      byId_[st.text(0)] = st.text(2);
      byName_[st.text(1)].insert(st.text(2));
    }
  }
  bool has(const std::string& organizationId, const std::string& company, const std::string& region) const {
    if (auto it = byId_.find(organizationId); it != byId_.end() && it->second == region) return true;
    if (company.empty()) return false;
    auto it = byName_.find(company);
    return it != byName_.end() && it->second.count(region) > 0;
  }

 private:
  std::map<std::string, std::string> byId_;
  std::map<std::string, std::set<std::string>> byName_;
};

}  // namespace

// Score of a contact for a resource, in percent:
//   20 points per tag the two share (at most 60),
//   20 when the industries are equal,
//   15 when the resource's region is the contact's: the region of one of
//      its organizations (see Regions) or one of its tags;
// a contact without any of these is no candidate. The sum is weighted by the
// relationship (x1.2 for a close one) and raised by 5 points per real contact
// with the person within the last 90 days (at most 15), then capped at 100
// and rounded. A memo ("note") is not contact: it counts neither in the
// score nor in the reasons, and is not listed among the recent interactions.
// Ties go to more recent contacts, then to the name and id.
//
// Every reason states a fact about the candidate it is attached to, one
// reason per term of the score, plus the introducer on a verified path.
std::vector<resources::Candidate> matchCandidates(Call& c, const ResourceRow& r, const RelationGraph& graph,
                                                  std::size_t limit) {
  const auto resourceTags = splitJsonList(r.tags);
  const Regions regions(c.db);
  std::map<std::string, int64_t> recent;
  {
    Stmt st = c.db.prepare(
        "SELECT person_id, count(*) FROM interactions WHERE type <> 'note' AND occurred_at >= ? AND occurred_at <= ? "
        "GROUP BY person_id");
    st.args(formatTime(c.now - kRecentDays * 86400000), c.nowText);
    while (st.step()) recent[st.text(0)] = st.integer(1);
  }
  struct Scored {
    resources::Candidate cand;
    int64_t recent;
  };
  std::vector<Scored> scored;
  Stmt st = c.db.prepare(
      "SELECT id, name, company, role, industry, relationship, tags, notes, coalesce(organization_id, '') FROM people");
  while (st.step()) {
    const std::string id = st.text(0);
    if (id == r.ownerPersonId) continue;
    const auto tags = splitJsonList(st.text(6));
    std::vector<std::string> shared;
    for (const auto& t : resourceTags) {
      if (contains(tags, t)) shared.push_back(t);
    }
    const std::string industry = st.text(4);
    const bool industryMatch = !r.industry.empty() && industry == r.industry;
    const bool regionMatch =
        !r.region.empty() && (regions.has(st.text(8), st.text(2), r.region) || contains(tags, r.region));
    const double base =
        std::min<double>(60, 20.0 * static_cast<double>(shared.size())) + (industryMatch ? 20 : 0) + (regionMatch ? 15 : 0);
    if (base <= 0) continue;
    const bool strong = st.text(5) == "strong";
    const auto rc = recent.find(id);
    const int64_t n = rc == recent.end() ? 0 : rc->second;
    const double score = std::min(100.0, base * (strong ? 1.2 : 1.0) + static_cast<double>(std::min<int64_t>(n, 3) * 5));
    resources::Candidate cand;
    cand.id = id;
    cand.name = st.text(1);
    cand.company = st.text(2);
    cand.role = st.text(3);
    cand.initial = firstChar(cand.name);
    cand.score = static_cast<int64_t>(std::lround(score));
    cand.tags = tags;
    std::string summary = cand.company.empty() ? cand.name : cand.name + "，" + cand.company;
    if (!cand.role.empty()) summary += cand.role;
    if (!industry.empty()) summary += "，" + industry + "行业";
    summary += "。";
    if (!st.text(7).empty()) summary += prefixChars(st.text(7), 80);
    cand.summary = summary;
    std::vector<std::string> reasons;
    if (!shared.empty()) reasons.push_back("共同标签：" + joinList(shared, "、"));
    if (industryMatch) reasons.push_back("行业一致：" + industry);
    if (regionMatch) reasons.push_back("地区一致：" + r.region);
    if (strong) reasons.push_back("关系紧密");
    if (n > 0) reasons.push_back("近 90 天联系 " + std::to_string(n) + " 次");
    cand.reasons = reasons;
    scored.push_back({std::move(cand), n});
  }
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    if (a.cand.score != b.cand.score) return a.cand.score > b.cand.score;
    if (a.recent != b.recent) return a.recent > b.recent;
    if (a.cand.name != b.cand.name) return a.cand.name < b.cand.name;
    return a.cand.id < b.cand.id;
  });
  if (scored.size() > limit) scored.resize(limit);
  std::vector<resources::Candidate> out;
  for (auto& s : scored) {
    auto& cand = s.cand;
    cand.pathNodes.emplace();
    cand.pathSteps.emplace();
    if (auto path = graph.pathTo(cand.id)) {
      for (const auto& n : path->nodes) cand.pathNodes->push_back({n.id, n.name, n.subtitle, firstChar(n.name)});
      for (std::size_t i = 0; i < path->labels.size(); ++i) {
        cand.pathSteps->push_back({path->labels[i], static_cast<bool>(path->verified[i])});
      }
      // Only someone whose link to the candidate is confirmed can introduce.
      if (path->nodes.size() > 2 && path->verified.back()) {
        cand.reasons->push_back("可经 " + path->nodes[path->nodes.size() - 2].name + " 引荐");
      }
    }
    cand.interactions.emplace();
    Stmt is = c.db.prepare(
        "SELECT id, title, notes, occurred_at FROM interactions WHERE person_id = ? AND type <> 'note' "
        "ORDER BY occurred_at DESC, created_at DESC LIMIT 3");
    is.args(cand.id);
    while (is.step()) cand.interactions->push_back({is.text(0), is.text(1), is.text(2), is.text(3)});
    out.push_back(std::move(cand));
  }
  return out;
}

}  // namespace corvane::teamd
