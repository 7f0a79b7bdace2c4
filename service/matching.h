// Matching a resource against the team's contacts.
#pragma once

#include <string>
#include <vector>

#include "business.h"
#include "graph.h"
#include "resources/records.h"

namespace corvane::teamd {

struct ResourceRow {
  std::string id, type, title, description, industry, region, status, ownerId, tags, createdAt, updatedAt;
};

extern const char* const kResourceSelect;  // "SELECT ... FROM resources"
ResourceRow readResource(const Stmt& st);

// Candidates for `r`, best first, at most `limit`. Candidates carry no
// contact details.
std::vector<resources::Candidate> matchCandidates(Call& c, const ResourceRow& r, const RelationGraph& graph,
                                                  std::size_t limit);

}  // namespace corvane::teamd
