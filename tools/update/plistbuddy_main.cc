// PlistBuddy -c "Print :KEY" FILE — prints one top-level value of an XML plist.
#include <cstdio>
#include <string>
#include <vector>

#include "plist.h"
#include "seal.h"

using namespace corvane::tools;

// Exit status 2 means wrong usage and 1 an unreadable file or a failed lookup, with the reason on
// standard error. The prefix "Print :" is 7 characters, so "Print :CFBundleVersion" looks up
// "CFBundleVersion" in the file.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 3 || args[0] != "-c" || !args[1].starts_with("Print :")) {
    std::fprintf(stderr, "usage: PlistBuddy -c \"Print :KEY\" FILE\n");
    return 2;
  }
  bool ok = false;
  std::string xml = readFile(args[2], &ok);
  if (!ok) {
    std::fprintf(stderr, "File Doesn't Exist, Will Create: %s\n", args[2].c_str());
    return 1;
  }
  auto v = plistValue(xml, args[1].substr(7));
  if (!v) {
    std::fprintf(stderr, "%s\n", v.error().text().c_str());
    return 1;
  }
  std::printf("%s\n", v->c_str());
  return 0;
}
