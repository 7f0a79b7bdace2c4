// Overview view model: a prepared picture of the team's relationships —
// positioned nodes, edges, follow-up hints, open opportunities and a
// quick-entry line split into its parts.
//
// Every record is plain data mapped to a JSON object whose keys are the field
// names in declared order (core/json.h): decoding drops unknown keys, leaves
// missing or null keys unset (empty text, 0, false, null list or number) and
// fails on a value of the wrong JSON type; encoding writes every field, except
// that a Node leaves out `tags` when it has none. The client does not
// interpret these records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace corvane::overview {

// A positioned node. `lastContactDays` is null when unknown.
struct Node {
  std::string id;
  std::string kind;
  std::string name;
  std::string subtitle;
  std::string initial;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::int64_t> lastContactDays;
  double x = 0;
  double y = 0;
};
// Hand-written: `tags` is omitted from the JSON when absent or empty.
void to_json(Json& j, const Node& v);
void from_json(const Json& j, Node& v);

// A link between two nodes; `strength` is "general", "familiar" or "close".
struct Edge {
  std::string id;
  std::string sourceId;
  std::string targetId;
  std::string label;
  std::string strength;
};
CORVANE_RECORD(Edge, id, sourceId, targetId, label, strength)

// A contact suggested for a follow-up, and why.
struct FollowUp {
  std::string id;
  std::string personId;
  std::string name;
  std::string role;
  std::string initial;
  std::int64_t lastContactDays = 0;
  std::string reason;
};
CORVANE_RECORD(FollowUp, id, personId, name, role, initial, lastContactDays, reason)

// An open opportunity; `createdAgo`, `path` and `relation` are display texts.
struct Opportunity {
  std::string id;
  std::string title;
  std::optional<std::vector<std::string>> tags;
  std::string owner;
  std::string createdAgo;
  std::optional<std::vector<std::string>> candidates;
  std::string path;
  std::string relation;
};
CORVANE_RECORD(Opportunity, id, title, tags, owner, createdAgo, candidates, path, relation)

// The parts found in the quick-entry text.
struct ParsedDraft {
  std::string person;
  std::string organization;
  std::string event;
  std::string reminder;
};
CORVANE_RECORD(ParsedDraft, person, organization, event, reminder)

// Answer of "overview.get"; `selectedId` is the node the picture centres on.
struct ViewModel {
  std::string selectedId;
  std::optional<std::vector<Node>> nodes;
  std::optional<std::vector<Edge>> edges;
  std::optional<std::vector<FollowUp>> followUps;
  std::optional<std::vector<Opportunity>> opportunities;
  std::string quickText;
  ParsedDraft parsedDraft;
  bool demo = false;
};
CORVANE_RECORD(ViewModel, selectedId, nodes, edges, followUps, opportunities, quickText,
               parsedDraft, demo)

}  // namespace corvane::overview
