#include "engagement/timezone.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace corvane::engagement {

namespace {

// A name may reach the file system only when it cannot name anything outside
// the zoneinfo directory: no "..", no leading "/", and only the characters
// IANA names use.
bool isSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '+' || c == '-' || c == '/';
    if (!ok) return false;
  }
  return true;
}

bool isZoneFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::array<char, 4> magic{};
  const std::size_t n = std::fread(magic.data(), 1, magic.size(), f);
  std::fclose(f);
  return n == magic.size() && std::memcmp(magic.data(), "TZif", magic.size()) == 0;
}

// Entries of a zoneinfo directory that are zone files but no member's zone:
// "localtime" and "posixrules" are the machine's own settings (they would let
// the server's zone stand in for a member's), "Factory" means "zone not set",
// and the "right/" and "posix/" trees are alternative builds of the database
// rather than IANA names.
bool isReservedName(std::string_view name) {
  return name == "localtime" || name == "posixrules" || name == "Factory" || name.starts_with("right/") ||
         name.starts_with("posix/");
}

}  // namespace

bool isKnownTimeZone(std::string_view name, std::string_view zoneinfoDir) {
  if (name == "UTC") return true;
  if (!isSafeName(name) || isReservedName(name)) return false;
  std::string path(zoneinfoDir);
  path += '/';
  path += name;
  return isZoneFile(path) || isBuiltInTimeZone(name);
}

}  // namespace corvane::engagement
