/*
 * Reads members, people and their ties from the store into an adjacency map, then finds the
 * shortest chain from the signed-in member to each reachable person. The constructor does all the
 * reading and searching; pathTo only walks the finished parent table. Nodes must be loaded before
 * the links that use them, because a link with an unknown end is dropped. Parent entries point to
 * links by index, so the lists must not be changed or reordered once the search has begun.
 */
#include "graph.h"

#include <algorithm>
#include <deque>
#include <set>
#include <tuple>

namespace corvane::teamd {

namespace {
std::string strengthLabel(const std::string& s) {
  if (s == "close") return "紧密认识";
  if (s == "familiar") return "熟悉";
  return "一般认识";
}

std::string joinDot(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " · " + b;
}
}  // namespace

// Stores the link under both ends. Self-links and links to an unloaded node are skipped silently,
// so a person whose owner is not active simply gets no owner link.
void RelationGraph::link(const std::string& a, const std::string& b, const std::string& label, bool verified) {
  if (a == b || !nodes_.count(a) || !nodes_.count(b)) return;
  adj_[a].push_back({b, label, verified});
  adj_[b].push_back({a, label, verified});
}

RelationGraph::RelationGraph(Store& db, const Caller& me) {
  {
    Stmt st = db.prepare("SELECT id, display_name FROM users WHERE status = 'active'");
    while (st.step()) {
      const std::string id = st.text(0);
      nodes_["u:" + id] = GraphNode{id, true, st.text(1), id == me.userId ? "我" : "团队成员"};
    }
  }
  start_ = "u:" + me.userId;
  // Set apart from the status filter, so the start node exists even if the query did not return
  // this member; pathTo relies on it.
  nodes_[start_] = GraphNode{me.userId, true, me.displayName, "我"};
  // (member key, person key) pairs with a real contact, and those already
  // joined by a maintained or known link.
  std::set<std::pair<std::string, std::string>> contacted, joined;
  {
    Stmt st = db.prepare("SELECT DISTINCT user_id, person_id FROM interactions WHERE type <> 'note'");
    while (st.step()) contacted.emplace("u:" + st.text(0), "p:" + st.text(1));
  }
  {
    Stmt st = db.prepare("SELECT id, name, company, role, owner_id, introducer_id FROM people");
    // Links wait until every person is loaded, since an introducer may come in a later row.
    std::vector<std::tuple<std::string, std::string, std::string>> pending;
    while (st.step()) {
      const std::string id = st.text(0);
      nodes_["p:" + id] = GraphNode{id, false, st.text(1), joinDot(st.text(2), st.text(3))};
      pending.emplace_back("p:" + id, "u:" + st.text(4), st.isNull(5) ? "" : "p:" + st.text(5));
    }
    for (const auto& [p, owner, intro] : pending) {
      link(owner, p, "负责维护", contacted.count({owner, p}) > 0);
      joined.emplace(owner, p);
      if (!intro.empty()) link(intro, p, "引荐", true);
    }
  }
  {
    Stmt st = db.prepare("SELECT user_id, person_id, strength FROM relationships");
    while (st.step()) {
      std::pair<std::string, std::string> pair{"u:" + st.text(0), "p:" + st.text(1)};
      link(pair.first, pair.second, strengthLabel(st.text(2)), st.text(2) != "general" || contacted.count(pair) > 0);
      joined.insert(std::move(pair));
    }
  }
  for (const auto& pair : contacted) {
    if (!joined.count(pair)) link(pair.first, pair.second, "有过联系", true);
  }
  {
    Stmt st = db.prepare("SELECT source_id, target_id, label FROM person_links");
    while (st.step()) link("p:" + st.text(0), "p:" + st.text(1), st.text(2), true);
  }
  for (const auto& [key, node] : nodes_) {
    if (node.member && key != start_) link(start_, key, "团队同事", true);
  }
  for (auto& [key, links] : adj_) {
    // The search takes the first link to an unseen node, so this order decides the label. A person
    // maintained without contact but known as "close" shows "紧密认识"; with contact both links are
    // verified, and the stable sort keeps "负责维护", added earlier.
    std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
      if (a.to != b.to) return a.to < b.to;
      return a.verified && !b.verified;
    });
  }
  // Breadth-first from the member.
  std::deque<std::string> queue{start_};
  parent_[start_] = {"", 0};
  while (!queue.empty()) {
    const std::string cur = queue.front();
    queue.pop_front();
    auto it = adj_.find(cur);
    if (it == adj_.end()) continue;
    for (std::size_t i = 0; i < it->second.size(); ++i) {
      const std::string& next = it->second[i].to;
      if (parent_.count(next)) continue;
      // An entry here also marks the node as visited.
      parent_[next] = {cur, i};
      queue.push_back(next);
    }
  }
}

// Walks from the person back to the start, then reverses. A path over one colleague has three
// nodes and two labels; label i joins nodes i and i + 1.
std::optional<GraphPath> RelationGraph::pathTo(const std::string& personId) const {
  std::string cur = "p:" + personId;
  if (!parent_.count(cur)) return std::nullopt;
  GraphPath path;
  while (cur != start_) {
    const auto& [par, idx] = parent_.at(cur);
    const Link& l = adj_.at(par)[idx];
    path.nodes.push_back(nodes_.at(cur));
    path.labels.push_back(l.label);
    path.verified.push_back(l.verified);
    cur = par;
  }
  path.nodes.push_back(nodes_.at(start_));
  std::reverse(path.nodes.begin(), path.nodes.end());
  std::reverse(path.labels.begin(), path.labels.end());
  std::reverse(path.verified.begin(), path.verified.end());
  return path;
}

}  // namespace corvane::teamd
