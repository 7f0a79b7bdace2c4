#include "matching.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "util.h"

namespace corvane::teamd {

const char* const kResourceSelect =
    "SELECT id, type, title, description, industry, region, status, owner_user_id, tags, created_at, updated_at "
    "FROM resources";

ResourceRow readResource(const Stmt& st) {
  return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),  st.text(5),
          st.text(6), st.text(7), st.text(8), st.text(9), st.text(10)};
}

namespace {

constexpr int64_t kRecentDays = 90;

std::string joinList(const std::vector<std::string>& v, const char* sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

}  // namespace

// Score of a contact for a resource, in percent:
//   20 points per tag the two share (at most 60),
//   20 when the industries are equal,
//   15 when the resource's region is the region of the contact's
//      organization (by company name) or one of the contact's tags;
// a contact without any of these is no candidate. The sum is weighted by the
// relationship (x1.2 for a close one) and raised by 5 points per interaction
// within 90 days (at most 15), then capped at 100 and rounded. Ties go to more
// recent interactions, then to the name and id.
std::vector<resources::Candidate> matchCandidates(Call& c, const ResourceRow& r, const RelationGraph& graph,
                                                  std::size_t limit) {
  const auto resourceTags = splitJsonList(r.tags);
  std::map<std::string, std::string> orgRegion;
  {
    Stmt st = c.db.prepare("SELECT name, region FROM organizations WHERE region <> ''");
    while (st.step()) orgRegion.emplace(st.text(0), st.text(1));
  }
  std::map<std::string, int64_t> recent;
  {
    Stmt st = c.db.prepare("SELECT person_id, count(*) FROM interactions WHERE occurred_at >= ? GROUP BY person_id");
    st.args(formatTime(c.now - kRecentDays * 86400000));
    while (st.step()) recent[st.text(0)] = st.integer(1);
  }
  struct Scored {
    resources::Candidate cand;
    int64_t recent;
  };
  std::vector<Scored> scored;
  Stmt st = c.db.prepare("SELECT id, name, company, role, industry, relationship, tags, notes FROM people");
  while (st.step()) {
    const auto tags = splitJsonList(st.text(6));
    std::vector<std::string> shared;
    for (const auto& t : resourceTags) {
      if (std::find(tags.begin(), tags.end(), t) != tags.end()) shared.push_back(t);
    }
    const std::string industry = st.text(4);
    const bool industryMatch = !r.industry.empty() && industry == r.industry;
    bool regionMatch = false;
    if (!r.region.empty()) {
      auto o = orgRegion.find(st.text(2));
      regionMatch = (o != orgRegion.end() && o->second == r.region) ||
                    std::find(tags.begin(), tags.end(), r.region) != tags.end();
    }
    const double base =
        std::min<double>(60, 20.0 * static_cast<double>(shared.size())) + (industryMatch ? 20 : 0) + (regionMatch ? 15 : 0);
    if (base <= 0) continue;
    const bool strong = st.text(5) == "strong";
    const std::string id = st.text(0);
    const int64_t n = recent.count(id) ? recent[id] : 0;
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
    if (n > 0) reasons.push_back("近 90 天互动 " + std::to_string(n) + " 次");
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
      if (path->nodes.size() > 2) {
        cand.reasons->push_back("可经 " + path->nodes[path->nodes.size() - 2].name + " 引荐");
      }
    }
    cand.interactions.emplace();
    Stmt is = c.db.prepare(
        "SELECT id, title, notes, occurred_at FROM interactions WHERE person_id = ? ORDER BY occurred_at DESC LIMIT 3");
    is.args(cand.id);
    while (is.step()) cand.interactions->push_back({is.text(0), is.text(1), is.text(2), is.text(3)});
    out.push_back(std::move(cand));
  }
  return out;
}

}  // namespace corvane::teamd
