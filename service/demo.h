// Sample team for trying the client: `corvane-teamd --demo`.
#pragma once

#include <cstdio>

#include "core/error.h"
#include "store.h"

namespace corvane::teamd {

// Seeds a workspace with a few members (random passwords, written once to
// `out`), a few hundred people, organizations, links, follow-ups, projects
// and resources, and marks the data as sample data. Does nothing (and says
// so) when a workspace already exists. One transaction.
Status seedDemo(Store& db, std::FILE* out);

}  // namespace corvane::teamd
