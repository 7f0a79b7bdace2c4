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
  // The contact responsible for the resource, when one was chosen; otherwise
  // the member `ownerId` is.
  std::string ownerPersonId;
  // Name of the responsible contact, else of the member.
  std::string ownerName;
  // The id answered as the resource's ownerPersonId.
  const std::string& ownerRef() const { return ownerPersonId.empty() ? ownerId : ownerPersonId; }
};

// "SELECT ... FROM resources": a WHERE or ORDER BY on the resources' own
// columns may follow.
extern const char* const kResourceSelect;
ResourceRow readResource(const Stmt& st);

// Candidates for `r`, best first, at most `limit`. Candidates carry no
// contact details; the resource's own responsible contact is never one.
std::vector<resources::Candidate> matchCandidates(Call& c, const ResourceRow& r, const RelationGraph& graph,
                                                  std::size_t limit);

}  // namespace corvane::teamd
