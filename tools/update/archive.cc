/*
 * Unpacks a tar archive into an existing directory, and separately strips write permission from a
 * finished tree. extractArchive pulls 512-byte headers and entry bodies through one Reader, so
 * each accepted body must be consumed in full before the next header can be read. Extended headers
 * create nothing themselves; their values wait in local variables and override the next ordinary
 * entry. Symbolic links are checked singly when made and again once all entries exist, and
 * permission bits are set last. A refusal returns at once and leaves what was already extracted in
 * place.
 */
#include "archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "seal.h"

namespace corvane::tools {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kBlock = 512;

struct Header {
  std::string name;
  std::string linkname;
  std::uint64_t size = 0;
  unsigned mode = 0;
  char type = '0';
};

Error bad(const std::string& why) { return Error::plain("archive refused: " + why); }

// Tar text fields end at a NUL only when the text is shorter than the field, so the width bounds
// the scan as well. The GNU long names also pass through here, which drops their trailing NUL.
std::string field(const char* p, std::size_t n) {
  std::size_t len = 0;
  while (len < n && p[len] != '\0') ++len;
  return std::string(p, len);
}

// Parses a numeric header field: leading spaces, octal digits, then nothing but spaces or NULs.
// "0000644" gives 6*64 + 4*8 + 4 = 420. A field without digits fails, as does one holding other
// bytes.
bool octal(const char* p, std::size_t n, std::uint64_t& out) {
  out = 0;
  std::size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool any = false;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
    // Above this bound the multiplication by 8 would overflow; at or below it the three low bits
    // are free for the next digit.
    if (out > (UINT64_MAX >> 3)) return false;
    out = out * 8 + static_cast<std::uint64_t>(p[i] - '0');
    any = true;
  }
  for (; i < n; ++i) {
    if (p[i] != ' ' && p[i] != '\0') return false;
  }
  return any;
}

bool checksumOk(const unsigned char* b) {
  std::uint64_t stored = 0;
  if (!octal(reinterpret_cast<const char*>(b) + 148, 8, stored)) return false;
  std::uint64_t sum = 0;
  // The sum is defined with the eight bytes of the checksum field itself (148 to 155) counted as
  // spaces, because it is computed before that field is filled in.
  for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : b[i];
  return sum == stored;
}

// "key=value" records of a pax extended header.
void applyPax(const std::string& data, std::string& path, std::string& link, std::uint64_t& size,
              bool& hasSize) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    auto sp = data.find(' ', pos);
    if (sp == std::string::npos) break;
    // The length at the start of a record counts the whole record: its own digits, the space and
    // the line feed. For "12 path=a/b" plus a line feed, the space is at pos + 2, so the text
    // taken is 12 - 2 - 2 = 8 characters, "path=a/b", and the next record starts at pos + 12.
    std::size_t len = std::strtoull(data.c_str() + pos, nullptr, 10);
    if (len == 0 || pos + len > data.size()) break;
    std::string rec = data.substr(sp + 1, pos + len - sp - 2);  // without the line feed
    auto eq = rec.find('=');
    if (eq != std::string::npos) {
      std::string key = rec.substr(0, eq), value = rec.substr(eq + 1);
      if (key == "path") path = value;
      if (key == "linkpath") link = value;
      if (key == "size") {
        size = std::strtoull(value.c_str(), nullptr, 10);
        hasSize = true;
      }
    }
    pos += len;
  }
}

// The entry name as components, or an error for names that could escape.
Result<std::vector<std::string>> components(const std::string& name) {
  if (name.empty()) return fail(bad("empty name"));
  if (name.front() == '/') return fail(bad("absolute name " + name));
  std::vector<std::string> parts;
  for (const auto& p : fs::path(name)) {
    std::string s = p.string();
    // Repeated or trailing slashes and "." components vanish here, so "./a//b/" and "a/b" give the
    // same parts and the duplicate check sees one name.
    if (s.empty() || s == ".") continue;
    if (s == "..") return fail(bad("name leaves the mount point: " + name));
    parts.push_back(s);
  }
  // A name such as "./" has no parts left, so an entry for the mount point itself is refused.
  if (parts.empty()) return fail(bad("empty name"));
  return parts;
}

// Sequential reader that treats byte `length` as the end of the file, even when more bytes follow.
// A request that exceeds what is left fails without reading anything.
class Reader {
 public:
  Reader(const std::string& file, std::uint64_t length) : in_(file, std::ios::binary), left_(length) {}
  bool ok() const { return static_cast<bool>(in_); }
  bool read(char* out, std::size_t n) {
    if (n > left_) return false;
    if (!in_.read(out, static_cast<std::streamsize>(n))) return false;
    left_ -= n;
    return true;
  }
  std::uint64_t left() const { return left_; }

 private:
  std::ifstream in_;
  std::uint64_t left_;
};

// Consumes a body together with the padding that fills its last block, but appends only the first
// `size` bytes to `out`; a null `out` discards everything. A size of 1000 reads (1000 + 511) / 512
// * 512 = 1024 bytes and drops the last 24.
bool readPadded(Reader& r, std::uint64_t size, std::string* out) {
  std::vector<char> buf(1 << 16);
  std::uint64_t padded = (size + kBlock - 1) / kBlock * kBlock;
  std::uint64_t done = 0;
  while (done < padded) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), padded - done));
    if (!r.read(buf.data(), n)) return false;
    if (out != nullptr && done < size) {
      out->append(buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(n, size - done)));
    }
    done += n;
  }
  return true;
}

}  // namespace

Result<void> extractArchive(const std::string& file, std::uint64_t length, const std::string& dest) {
  Reader r(file, length);
  if (!r.ok()) return fail(Error::plain("cannot open " + file + ": " + std::strerror(errno)));
  std::set<std::string> seen;
  std::vector<std::string> links;  // relative names of the symbolic links made
  // These outlive one pass of the loop: an extended header fills them, and the next ordinary entry
  // uses and clears them.
  std::string paxPath, paxLink, longName, longLink;
  std::uint64_t paxSize = 0;
  bool paxHasSize = false;
  std::vector<std::pair<std::string, unsigned>> modes;  // applied at the end, deepest first

  while (true) {
    unsigned char b[kBlock];
    if (!r.read(reinterpret_cast<char*>(b), kBlock)) return fail(bad("truncated archive"));
    // The first all-zero block ends the archive. The test must precede the checksum, which would
    // reject such a block because its checksum field has no digits. Running out of bytes before
    // this block counts as truncation.
    if (std::all_of(b, b + kBlock, [](unsigned char c) { return c == 0; })) break;
    if (!checksumOk(b)) return fail(bad("header checksum mismatch"));
    const char* c = reinterpret_cast<const char*>(b);
    Header h;
    // Older tar headers mark a regular file with a NUL type byte.
    h.type = c[156] == '\0' ? '0' : c[156];
    std::uint64_t mode = 0;
    if (!octal(c + 100, 8, mode) || !octal(c + 124, 12, h.size)) return fail(bad("bad header numbers"));
    h.mode = static_cast<unsigned>(mode);
    h.name = field(c, 100);
    h.linkname = field(c + 157, 100);
    if (std::memcmp(c + 257, "ustar", 5) == 0) {
      std::string prefix = field(c + 345, 155);
      // GNU headers also start with "ustar" but use the prefix area for other data; byte 263, part
      // of the version "00" in POSIX headers, tells them apart. Prefix "a/b" and name "c" give
      // "a/b/c".
      if (!prefix.empty() && c[263] == '0') h.name = prefix + "/" + h.name;  // POSIX ustar only
    }

    if (h.type == 'x' || h.type == 'g' || h.type == 'L' || h.type == 'K') {
      std::string data;
      // The size cap of 1 MiB is tested first, so a huge claimed size never grows `data`. Global
      // headers ('g') are read to reach the next header, but their records are not applied.
      if (h.size > (1 << 20) || !readPadded(r, h.size, &data)) return fail(bad("bad extended header"));
      if (h.type == 'x') applyPax(data, paxPath, paxLink, paxSize, paxHasSize);
      if (h.type == 'L') longName = field(data.data(), data.size());
      if (h.type == 'K') longLink = field(data.data(), data.size());
      continue;
    }
    // Pax values are assigned after the GNU ones and so win when both are present. The replacement
    // happens before the name checks below, which therefore judge the final name and link target.
    if (!longName.empty()) h.name = longName;
    if (!longLink.empty()) h.linkname = longLink;
    if (!paxPath.empty()) h.name = paxPath;
    if (!paxLink.empty()) h.linkname = paxLink;
    // The body is read by this size, so it must be replaced before any data is consumed, or the
    // next header would be looked for at the wrong offset.
    if (paxHasSize) h.size = paxSize;
    longName.clear();
    longLink.clear();
    paxPath.clear();
    paxLink.clear();
    paxHasSize = false;

    auto parts = components(h.name);
    if (!parts) return fail(parts.error());
    if ((h.mode & (S_ISUID | S_ISGID)) != 0) return fail(bad("set-id bit on " + h.name));
    std::string rel;
    for (const auto& p : *parts) rel += (rel.empty() ? "" : "/") + p;
    if (!seen.insert(rel).second) return fail(bad("duplicate entry " + rel));

    // Every parent must be a real directory of ours (never a link).
    std::string at = dest;
    // Covers every component but the last: for "a/b/c" it checks or creates a, then a/b. lstat is
    // used because stat would follow a link and report the directory behind it.
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
      at += "/" + (*parts)[i];
      struct stat st;
      if (lstat(at.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return fail(bad("entry " + rel + " would be written through a link"));
      } else if (mkdir(at.c_str(), 0700) != 0) {
        return fail(bad("cannot create " + at + ": " + std::strerror(errno)));
      } else {
        modes.push_back({at, 0755});
      }
    }
    const std::string target = dest + "/" + rel;
    switch (h.type) {
      case '0':
      case '7': {
        // O_EXCL makes an existing name an error, a symbolic link included. The file stays private
        // to its owner until the recorded mode is applied at the end.
        int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return fail(bad("cannot create " + rel + ": " + std::strerror(errno)));
        std::vector<char> buf(1 << 16);
        std::uint64_t left = h.size;
        bool okWrite = true;
        while (left > 0 && okWrite) {
          std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left));
          if (!r.read(buf.data(), n)) {
            close(fd);
            return fail(bad("truncated archive"));
          }
          okWrite = write(fd, buf.data(), n) == static_cast<ssize_t>(n);
          left -= n;
        }
        close(fd);
        if (!okWrite) return fail(Error::plain("cannot write " + target));
        // The outer modulo handles exact multiples: 1000 bytes need 512 - 488 = 24 bytes of
        // padding, while 1024 need 0 instead of 512.
        std::uint64_t pad = (kBlock - h.size % kBlock) % kBlock;
        char skip[kBlock];
        if (pad > 0 && !r.read(skip, static_cast<std::size_t>(pad))) return fail(bad("truncated archive"));
        modes.push_back({target, h.mode & 0777});
        break;
      }
      case '5': {
        struct stat st;
        // The directory may already exist because an earlier entry lay below it; such implied
        // parents are not in `seen`, so their own entry is still accepted.
        if (lstat(target.c_str(), &st) == 0) {
          if (!S_ISDIR(st.st_mode)) return fail(bad("duplicate entry " + rel));
        } else if (mkdir(target.c_str(), 0700) != 0) {
          return fail(bad("cannot create " + rel + ": " + std::strerror(errno)));
        }
        modes.push_back({target, h.mode & 0777});
        if (!readPadded(r, h.size, nullptr)) return fail(bad("truncated archive"));
        break;
      }
      case '2':
        if (!linkStaysInside(rel, h.linkname)) {
          return fail(bad("symbolic link " + rel + " -> " + h.linkname + " leaves the mount point"));
        }
        if (symlink(h.linkname.c_str(), target.c_str()) != 0) {
          return fail(bad("cannot create link " + rel + ": " + std::strerror(errno)));
        }
        links.push_back(rel);
        break;
      case '1':
        return fail(bad("hard link " + rel + " is not supported"));
      case '3':
      case '4':
      case '6':
        return fail(bad("device file or pipe " + rel));
      default:
        return fail(bad(std::string("unsupported entry type '") + h.type + "' for " + rel));
    }
  }
  // Each link alone stayed inside; followed together with the links it meets
  // (as they now exist) it must still end inside the mount point.
  for (const auto& rel : links) {
    if (!linkResolvesInside(dest, rel)) {
      return fail(bad("symbolic link " + rel + " leaves the mount point through other links"));
    }
  }
  // Modes last: a directory stays writable until its entries exist.
  for (auto it = modes.rbegin(); it != modes.rend(); ++it) chmod(it->first.c_str(), it->second);
  return {};
}

Result<void> makeReadOnly(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> paths{dir};
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
       !ec && it != end; it.increment(ec)) {
    // chmod follows symbolic links, so listing one would change the mode of its target, possibly
    // outside `dir`.
    if (!it->is_symlink(ec)) paths.push_back(it->path().string());
  }
  // All paths are gathered before the first chmod, so a listing error leaves every mode as it was.
  if (ec) return fail(Error::plain("cannot read " + dir + ": " + ec.message()));
  // Deepest first, so each directory is still writable while its entries change.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    struct stat st;
    // The mask clears the three write bits and keeps the rest: 0755 becomes 0555 and 0644 becomes
    // 0444.
    if (lstat(it->c_str(), &st) == 0) chmod(it->c_str(), st.st_mode & 07555);
  }
  return {};
}

}  // namespace corvane::tools
