// The relationship graph behind paths to a contact.
//
// Nodes are team members and people. Links, all usable both ways:
//   member - person   the member maintains the person ("负责维护"), has
//                     recorded knowing them (label from the strength), or,
//                     with neither, has recorded a real contact with them
//                     ("有过联系");
//   person - person   one introduced the other ("引荐") or a recorded link
//                     (its own label); both verified;
//   me - member       colleagues in the same team ("团队同事"), verified.
// A member - person link is verified only when it rests on real contact: the
// member's own statement of knowing the person well ("familiar" or "close")
// or a contact the member recorded with them. A memo ("note") is not contact
// and confirms nothing.
// A path is the shortest one from the signed-in member found breadth-first;
// among equally short paths the one through smaller node keys wins, and
// between two nodes a verified link wins over an unverified one, so the
// answer is deterministic.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "business.h"

namespace corvane::teamd {

struct GraphNode {
  std::string id;  // user id or person id
  bool member = false;
  std::string name;
  std::string subtitle;
};

struct GraphPath {
  std::vector<GraphNode> nodes;  // from the member to the target
  std::vector<std::string> labels;
  std::vector<bool> verified;  // one per step
};

class RelationGraph {
 public:
  // Loads the whole graph and runs the search from `me`.
  RelationGraph(Store& db, const Caller& me);
  // The path to a person, or nullopt when none exists.
  std::optional<GraphPath> pathTo(const std::string& personId) const;

 private:
  struct Link {
    std::string to;
    std::string label;
    bool verified;
  };
  void link(const std::string& a, const std::string& b, const std::string& label, bool verified);

  std::map<std::string, GraphNode> nodes_;  // key "u:<id>" or "p:<id>"
  std::map<std::string, std::vector<Link>> adj_;
  std::map<std::string, std::pair<std::string, std::size_t>> parent_;  // node -> (parent, link index)
  std::string start_;
};

}  // namespace corvane::teamd
