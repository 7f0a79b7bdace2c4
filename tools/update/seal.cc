/*
 * Splits a signed image into archive length and signature, and describes a bundle's files so that
 * they can be compared with a manifest. scanTree() turns the directory into sorted entries,
 * hashing files and refusing links that lead outside. manifestText() and parseManifest() convert
 * entries to and from text, and compareTree() reports the first difference. Signatures are only
 * located here, not verified.
 */
#include "seal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace corvane::tools {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kFooterSize = 16;
constexpr std::size_t kMaxSignatureSize = 4096;

// A manifest cannot hold its own hash, nor that of the signature made over it. Other files in the
// same directory are still listed.
bool isSealFile(const std::string& rel) {
  return rel == kSealDir || rel == kManifestPath || rel == kManifestSigPath;
}

// Returns at least one field, even for an empty line, so f[0] in parseManifest() exists. A
// trailing tab gives an empty last field.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

}  // namespace

std::string readFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  if (in) out << in.rdbuf();
  // An empty file still counts as read: copying no characters marks `out` as failed, not `in`.
  if (ok != nullptr) *ok = static_cast<bool>(in) && !in.bad();
  return out.str();
}

Result<ImageParts> splitImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(Error::plain("cannot open " + path + ": " + std::strerror(errno)));
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(in.tellg());
  if (size < kFooterSize) return fail(Error::plain(path + ": code object is not signed at all"));
  char footer[kFooterSize];
  in.seekg(static_cast<std::streamoff>(size - kFooterSize));
  in.read(footer, kFooterSize);
  std::string_view f(footer, kFooterSize);
  if (!in || !f.starts_with("CVSIG") || f.back() != '\n' ||
      !std::all_of(f.begin() + 5, f.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
    return fail(Error::plain(path + ": code object is not signed at all"));
  }
  const std::uint64_t sigLen = std::stoull(std::string(f.substr(5, 10)));
  // The last test keeps the subtraction for the archive length from wrapping below zero.
  if (sigLen == 0 || sigLen > kMaxSignatureSize || sigLen > size - kFooterSize) {
    return fail(Error::plain(path + ": signature block is malformed"));
  }
  ImageParts parts;
  // With a size of 10,316 and the footer "CVSIG0000000300", newline included, the archive is
  // 10,316 - 16 - 300 = 10,000 bytes.
  parts.archiveLength = size - kFooterSize - sigLen;
  parts.signature.resize(sigLen);
  in.seekg(static_cast<std::streamoff>(parts.archiveLength));
  in.read(parts.signature.data(), static_cast<std::streamsize>(sigLen));
  if (!in) return fail(Error::plain(path + ": signature block is unreadable"));
  return parts;
}

Result<std::string> fileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(Error::plain("cannot open " + path));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and sets the fail flag, yet its bytes count; gcount()
    // gives their number, and the loop then ends.
    EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return fail(Error::plain("cannot read " + path));
  unsigned char md[32];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &n);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out.push_back(digits[md[i] >> 4]);
    out.push_back(digits[md[i] & 15]);
  }
  return out;
}

// Works on the text alone, without the file system. For a link at Contents/Frameworks/A, "../../x"
// runs through depths 1, 2, 1, 0, 1 and passes, while "../../../x" reaches -1 and fails, even if
// later parts would lead back in.
bool linkStaysInside(const std::string& linkPath, const std::string& target) {
  if (target.empty() || target.front() == '/') return false;
  fs::path p = fs::path(linkPath).parent_path() / target;
  int depth = 0;
  for (const auto& part : p) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  return true;
}

// Walks the path one component at a time, replacing each link by its target. The text check alone
// is not enough: if s links to ".", the target "s/../y" has depths 1, 0, 1, but really climbs
// above the root.
bool linkResolvesInside(const std::string& root, const std::string& linkRel) {
  std::vector<std::string> at;    // resolved components below the root
  std::deque<std::string> todo;   // components still to walk
  for (const auto& part : fs::path(linkRel)) todo.push_back(part.string());
  int expansions = 0;
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (at.empty()) return false;
      at.pop_back();
      continue;
    }
    at.push_back(part);
    std::string full = root;
    for (const auto& a : at) full += "/" + a;
    struct stat st;
    // A name that does not exist is kept as an ordinary component, so a dangling link passes if
    // its path stays inside.
    if (lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    if (++expansions > 40) return false;  // a loop, or a chain nobody needs
    char buf[PATH_MAX];
    ssize_t n = readlink(full.c_str(), buf, sizeof buf);
    if (n <= 0 || buf[0] == '/') return false;
    // The link's own name is removed because its target is relative to the directory that holds
    // it.
    at.pop_back();
    std::vector<std::string> parts;
    for (const auto& q : fs::path(std::string(buf, static_cast<std::size_t>(n)))) parts.push_back(q.string());
    // Pushed in reverse so that the target's first component is walked next, ahead of what was
    // left of the path.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) todo.push_front(*it);
  }
  return true;
}

Result<std::vector<TreeEntry>> scanTree(const std::string& bundle) {
  struct stat st;
  if (lstat(bundle.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return fail(Error::plain(bundle + ": bundle format unrecognized, invalid, or unsuitable"));
  }
  std::vector<TreeEntry> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(bundle, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string full = it->path().string();
    const std::string rel = it->path().lexically_relative(bundle).string();
    if (isSealFile(rel)) continue;
    // Tabs separate manifest fields and newlines end its lines, so such names could not be read
    // back correctly.
    if (rel.find_first_of("\t\n\r") != std::string::npos) {
      return fail(Error::plain(full + ": file name holds a control character"));
    }
    // lstat() describes a link itself; stat() would record what it points to.
    if (lstat(full.c_str(), &st) != 0) return fail(Error::plain("cannot inspect " + full));
    if ((st.st_mode & (S_ISUID | S_ISGID)) != 0) {
      return fail(Error::plain(full + ": set-id bit is not allowed in a signed bundle"));
    }
    TreeEntry e;
    e.path = rel;
    if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
    } else if (S_ISREG(st.st_mode)) {
      e.kind = 'f';
      // One execute bit for owner, group or others is enough; the remaining permission bits are
      // not recorded.
      e.executable = (st.st_mode & 0111) != 0;
      auto h = fileSha256(full);
      if (!h) return fail(h.error());
      e.sha256 = *h;
    } else if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      char buf[PATH_MAX];
      ssize_t n = readlink(full.c_str(), buf, sizeof buf);
      if (n < 0) return fail(Error::plain("cannot read link " + full));
      e.target.assign(buf, static_cast<std::size_t>(n));
      if (!linkStaysInside(rel, e.target) || !linkResolvesInside(bundle, rel)) {
        return fail(Error::plain(full + ": symbolic link leaves the bundle"));
      }
    } else {
      return fail(Error::plain(full + ": device files, pipes and sockets are not allowed"));
    }
    out.push_back(std::move(e));
  }
  if (ec) return fail(Error::plain("cannot read " + bundle + ": " + ec.message()));
  // Directory order is unspecified, so sorting makes equal trees give the same manifest text.
  std::sort(out.begin(), out.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
  return out;
}

// Entries are written in the order given. The field order must match what parseManifest() expects,
// with the path last.
std::string manifestText(const Manifest& m) {
  std::string t = "corvane-code-resources 1\nteam " + m.team + "\nidentifier " + m.identifier + "\n";
  for (const auto& e : m.entries) {
    switch (e.kind) {
      case 'd': t += "dir\t" + e.path + "\n"; break;
      case 'l': t += "link\t" + e.target + "\t" + e.path + "\n"; break;
      default:
        t += std::string("file\t") + (e.executable ? "x" : "-") + "\t" + e.sha256 + "\t" + e.path + "\n";
    }
  }
  return t;
}

// The three header lines must come first and in this order. An empty line or an unknown entry type
// fails the whole manifest.
Result<Manifest> parseManifest(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Manifest m;
  auto bad = [](const std::string& why) {
    return fail(Error::plain("code signature manifest is malformed: " + why));
  };
  if (!std::getline(in, line) || line != "corvane-code-resources 1") return bad("unknown format");
  if (!std::getline(in, line) || !line.starts_with("team ")) return bad("no team");
  m.team = line.substr(5);
  if (!std::getline(in, line) || !line.starts_with("identifier ")) return bad("no identifier");
  m.identifier = line.substr(11);
  while (std::getline(in, line)) {
    auto f = splitTabs(line);
    TreeEntry e;
    if (f[0] == "dir" && f.size() == 2) {
      e.kind = 'd';
      e.path = f[1];
    } else if (f[0] == "file" && f.size() == 4 && (f[1] == "x" || f[1] == "-")) {
      e.kind = 'f';
      e.executable = f[1] == "x";
      e.sha256 = f[2];
      e.path = f[3];
    } else if (f[0] == "link" && f.size() == 3) {
      e.kind = 'l';
      e.target = f[1];
      e.path = f[2];
    } else {
      return bad("line \"" + line + "\"");
    }
    m.entries.push_back(std::move(e));
  }
  return m;
}

Result<void> compareTree(const Manifest& m, const std::vector<TreeEntry>& tree) {
  // The maps hold pointers into both arguments. Ordering by path makes the reported difference the
  // same on each run.
  std::map<std::string, const TreeEntry*> want, have;
  for (const auto& e : m.entries) want[e.path] = &e;
  for (const auto& e : tree) have[e.path] = &e;
  for (const auto& [path, e] : have) {
    auto w = want.find(path);
    if (w == want.end()) return fail(Error::plain("file added: " + path));
    // Compares all fields, so a changed execute bit, kind or link target counts as modified, not
    // just a new hash.
    if (!(*w->second == *e)) return fail(Error::plain("file modified: " + path));
  }
  // Reached only when each entry in the tree matched, so added or modified files are reported
  // before missing ones.
  for (const auto& [path, e] : want) {
    if (!have.contains(path)) return fail(Error::plain("file missing: " + path));
  }
  return {};
}

}  // namespace corvane::tools
