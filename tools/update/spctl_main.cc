// spctl --assess --type execute PATH
//
// Accepts an application bundle signed by a key this product trusts, whose
// files match its signed manifest. Prints "PATH: rejected" and the reason,
// exit 3, otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "bundle_check.h"
#include "trust.h"

using namespace corvane::tools;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 4 || args[0] != "--assess" || args[1] != "--type" || args[2] != "execute") {
    std::fprintf(stderr, "usage: spctl --assess --type execute PATH\n");
    return 2;
  }
  const std::string& path = args[3];
  auto keys = trustedKeys();
  if (!keys || keys->empty()) {
    std::fprintf(stderr, "%s: rejected\nno key is trusted for this product\n", path.c_str());
    return 3;
  }
  if (auto r = verifyBundle(path, *keys, builtInTeam(), ""); !r) {
    std::fprintf(stderr, "%s: rejected\n%s\n", path.c_str(), r.error().text().c_str());
    return 3;
  }
  return 0;
}
