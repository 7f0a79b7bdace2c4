// ditto SOURCE DESTINATION — copies a bundle keeping modes and links (copytree.h).
#include <cstdio>
#include <string>

#include "copytree.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ditto SOURCE DESTINATION\n");
    return 2;
  }
  if (auto r = corvane::tools::copyTree(argv[1], argv[2]); !r) {
    std::fprintf(stderr, "ditto: %s\n", r.error().text().c_str());
    return 1;
  }
  return 0;
}
