// The disk-image extractor: the input is the tar archive, extracted into a
// fresh directory that is removed again. Whatever the archive says, nothing
// may appear outside that directory; a sibling directory watches for it.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

fs::path workRoot() {
  static const fs::path root = [] {
    std::string tmpl = (fs::temp_directory_path() / "corvane-archive-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    fs::create_directory(fs::path(tmpl) / "outside");
    return fs::path(tmpl);
  }();
  return root;
}

// Gives back write permission so that everything extracted can be removed.
void makeRemovable(const fs::path& dir) {
  std::error_code ec;
  ::chmod(dir.c_str(), 0700);
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  fuzz::MemFile file(data, size);
  if (!file.ok()) return 0;
  const fs::path root = workRoot();
  const fs::path dest = root / "mount";
  std::error_code ec;
  fs::create_directory(dest, ec);
  (void)tools::extractArchive(file.path(), size, dest.string());
  makeRemovable(dest);
  fs::remove_all(dest, ec);
  if (ec) std::abort();
  // The only other entry of the root is the watched directory, still empty.
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    if (e.path().filename() != "outside") std::abort();
    ++entries;
  }
  if (entries != 1 || !fs::is_empty(root / "outside")) std::abort();
  return 0;
}
