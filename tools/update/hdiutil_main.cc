// hdiutil attach -readonly -nobrowse -noautoopen -mountpoint DIR IMAGE
// hdiutil detach DIR
//
// attach extracts the image's archive (see seal.h for the image layout and
// archive.h for what is refused) into the empty directory DIR and makes it
// read-only; on failure DIR is left empty. detach removes DIR with
// everything in it.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive.h"
#include "seal.h"

using namespace corvane::tools;
namespace fs = std::filesystem;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: hdiutil attach -readonly -nobrowse -noautoopen -mountpoint DIR IMAGE\n"
               "       hdiutil detach DIR\n");
  return 2;
}

// Removes what is inside `dir` (or `dir` itself), making directories
// writable first; links are never followed.
bool removeInside(const std::string& dir, bool self) {
  std::error_code ec;
  chmod(dir.c_str(), 0700);
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  if (self) return fs::remove_all(dir, ec) != static_cast<std::uintmax_t>(-1) && !ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  return !ec;
}

int attach(const std::string& mount, const std::string& image) {
  struct stat st;
  if (lstat(mount.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "hdiutil: attach failed - mount point %s is not a directory\n", mount.c_str());
    return 1;
  }
  std::error_code ec;
  if (!fs::is_empty(mount, ec)) {
    std::fprintf(stderr, "hdiutil: attach failed - mount point %s is not empty\n", mount.c_str());
    return 1;
  }
  auto parts = splitImage(image);
  if (!parts) {
    std::fprintf(stderr, "hdiutil: attach failed - image not recognized: %s\n",
                 parts.error().text().c_str());
    return 1;
  }
  if (auto r = extractArchive(image, parts->archiveLength, mount); !r) {
    removeInside(mount, false);
    std::fprintf(stderr, "hdiutil: attach failed - %s\n", r.error().text().c_str());
    return 1;
  }
  if (auto r = makeReadOnly(mount); !r) {
    removeInside(mount, false);
    std::fprintf(stderr, "hdiutil: attach failed - %s\n", r.error().text().c_str());
    return 1;
  }
  std::printf("/dev/corvane-image\t\t%s\n", mount.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "detach") {
    struct stat st;
    if (lstat(args[1].c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "hdiutil: detach failed - No such file or directory\n");
      return 1;
    }
    if (!removeInside(args[1], true)) {
      std::fprintf(stderr, "hdiutil: detach failed - could not remove %s\n", args[1].c_str());
      return 1;
    }
    std::printf("\"%s\" ejected.\n", args[1].c_str());
    return 0;
  }
  if (args.empty() || args[0] != "attach") return usage();
  std::string mount, image;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-readonly" || args[i] == "-nobrowse" || args[i] == "-noautoopen") continue;
    if (args[i] == "-mountpoint" && i + 1 < args.size()) {
      mount = args[++i];
    } else if (image.empty() && !args[i].empty() && args[i][0] != '-') {
      image = args[i];
    } else {
      return usage();
    }
  }
  if (mount.empty() || image.empty()) return usage();
  return attach(mount, image);
}
