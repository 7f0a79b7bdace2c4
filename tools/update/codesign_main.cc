// codesign --verify [--deep] [--strict] [--all-architectures] -R =REQUIREMENT PATH
//
// Verifies a signed disk image (a file) or a signed application bundle (a
// directory) against the requirement's team identifier (and bundle
// identifier). The keys trusted for that team are built in. Checks are always
// deep and strict. Prints the reason and exits 1 on any failure; 3 when the
// signature is valid but does not satisfy the requirement.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bundle_check.h"
#include "trust.h"

using namespace corvane::tools;

namespace {
int usage() {
  std::fprintf(stderr, "usage: codesign --verify [--deep] [--strict] [--all-architectures] -R =REQ PATH\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool verify = false;
  std::string requirement, path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--verify" || a == "-v") {
      verify = true;
    } else if (a == "--deep" || a == "--strict" || a == "--all-architectures") {
    } else if (a == "-R" && i + 1 < args.size()) {
      requirement = args[++i];
    } else if (!a.empty() && a[0] != '-' && path.empty()) {
      path = a;
    } else {
      return usage();
    }
  }
  if (!verify || requirement.empty() || path.empty()) return usage();

  auto req = parseRequirement(requirement);
  if (!req) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), req.error().text().c_str());
    return 1;
  }
  auto keys = trustedKeys();
  if (!keys) {
    std::fprintf(stderr, "%s\n", keys.error().text().c_str());
    return 1;
  }
  if (req->team != builtInTeam() || keys->empty()) {
    std::fprintf(stderr, "%s: test-requirement: no key is trusted for team %s\n", path.c_str(),
                 req->team.c_str());
    return 3;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "%s: No such file or directory\n", path.c_str());
    return 1;
  }
  corvane::Result<void> r;
  if (S_ISREG(st.st_mode)) {
    if (!req->identifier.empty()) {
      std::fprintf(stderr, "%s: test-requirement: a disk image has no identifier\n", path.c_str());
      return 3;
    }
    r = verifyImage(path, *keys);
  } else {
    r = verifyBundle(path, *keys, req->team, req->identifier);
  }
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().text().c_str());
    return 1;
  }
  return 0;
}
