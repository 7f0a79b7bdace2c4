/*
 * Decides from a file's headers whether it is a program an update on this platform can use.
 * verifyAppExecutable picks the check at compile time: the Mach-O one on Apple systems, the ELF
 * one elsewhere. The Mach-O path first reads the whole slice table and bounds each entry against
 * the file size, then reads each slice's own header and compares it with the entry. Both paths
 * read their bytes through readAt, and nothing is kept between calls.
 */
#include "updater/executable.h"

#include <elf.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <vector>

namespace corvane::updater {
namespace {

constexpr std::uint32_t kFatMagic = 0xcafebabe;
constexpr std::uint32_t kFatMagic64 = 0xcafebabf;
constexpr std::uint32_t kMachMagic32 = 0xfeedface;
constexpr std::uint32_t kMachMagic64 = 0xfeedfacf;
// A Mach-O magic stored low byte first comes out of be32 reversed: the bytes cf fa ed fe read as
// 0xcffaedfe. Slices with these two values have their other fields read with le32.
constexpr std::uint32_t kMachCigam32 = 0xcefaedfe;
constexpr std::uint32_t kMachCigam64 = 0xcffaedfe;
constexpr std::uint32_t kCpuX86_64 = 0x01000007;
constexpr std::uint32_t kCpuArm64 = 0x0100000c;
constexpr std::uint32_t kFileTypeExecute = 2;
constexpr std::uint32_t kMaxSlices = 64;

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
std::uint64_t be64(const unsigned char* p) {
  return (std::uint64_t{be32(p)} << 32) | be32(p + 4);
}
std::uint32_t le32(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
         std::uint32_t{p[0]};
}

// Reads exactly n bytes from an absolute offset. A short read leaves the stream in a failed state
// that would make the next seekg fail, so the state is cleared first.
bool readAt(std::ifstream& f, std::uint64_t offset, unsigned char* out, std::size_t n) {
  f.clear();
  f.seekg(static_cast<std::streamoff>(offset));
  f.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  return f.good() || static_cast<std::size_t>(f.gcount()) == n;
}

Result<void> unreadable() { return fail(Error::plain(kMsgUnreadableArch)); }

}  // namespace

Result<void> verifyUniversalExecutable(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return unreadable();
  f.seekg(0, std::ios::end);
  const auto fileSize = static_cast<std::uint64_t>(f.tellg());
  unsigned char head[8];
  if (!readAt(f, 0, head, sizeof head)) return unreadable();
  const std::uint32_t magic = be32(head);
  if (magic == kMachMagic32 || magic == kMachMagic64 || magic == kMachCigam32 ||
      magic == kMachCigam64) {
    return fail(Error::plain(kMsgNoUniversal));  // a single-architecture Mach-O file
  }
  if (magic != kFatMagic && magic != kFatMagic64) return unreadable();
  const bool wide = magic == kFatMagic64;
  const std::uint32_t count = be32(head + 4);
  if (count == 0 || count > kMaxSlices) return unreadable();

  struct Slice {
    std::uint32_t cpu;
    std::uint64_t offset, size;
  };
  std::vector<Slice> slices;
  // Wide entries hold 8-byte offsets and sizes, so the stride differs: entry 1 starts at byte 28
  // in the narrow form (8 + 20) and at byte 40 in the wide one (8 + 32).
  const std::size_t entrySize = wide ? 32 : 20;
  std::set<std::pair<std::uint32_t, std::uint32_t>> seenArch;
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned char e[32];
    if (!readAt(f, 8 + i * entrySize, e, entrySize)) return unreadable();
    Slice s{be32(e), 0, 0};
    // The top byte is dropped, so entries that differ only there count as duplicates: 0x80000002
    // and 0x00000002 both become 2.
    const std::uint32_t sub = be32(e + 4) & 0x00ffffff;
    if (wide) {
      s.offset = be64(e + 8);
      s.size = be64(e + 16);
    } else {
      s.offset = be32(e + 8);
      s.size = be32(e + 12);
    }
    // Subtracting after the offset test avoids the wrap that offset + size could have. In a
    // 1000-byte file, offset 900 with size 200 fails because 200 > 100. The lower bound keeps the
    // 16 header bytes read later inside the slice.
    if (s.offset > fileSize || s.size > fileSize - s.offset || s.size < 28) return unreadable();
    if (!seenArch.insert({s.cpu, sub}).second) return unreadable();  // duplicate architecture
    slices.push_back(s);
  }

  bool x86 = false, arm = false;
  for (const auto& s : slices) {
    unsigned char h[16];
    if (!readAt(f, s.offset, h, sizeof h)) return unreadable();
    const std::uint32_t m = be32(h);
    std::uint32_t cpu, type;
    if (m == kMachMagic32 || m == kMachMagic64) {
      cpu = be32(h + 4);
      type = be32(h + 12);
    } else if (m == kMachCigam32 || m == kMachCigam64) {
      cpu = le32(h + 4);
      type = le32(h + 12);
    } else {
      return unreadable();
    }
    // The table only claims a processor; the claim counts when the slice's own header repeats it.
    if (cpu != s.cpu || type != kFileTypeExecute) return fail(Error::plain(kMsgBadExecutable));
    x86 = x86 || s.cpu == kCpuX86_64;
    arm = arm || s.cpu == kCpuArm64;
  }
  if (!x86 || !arm) return fail(Error::plain(kMsgNoUniversal));
  return ok();
}

Result<void> verifyElfExecutable(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return unreadable();
  unsigned char ident[EI_NIDENT];
  // The four magic bytes are read on their own, so a ten-byte script is reported as not a program
  // instead of as unreadable.
  if (!readAt(f, 0, ident, SELFMAG)) return unreadable();
  if (ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 || ident[EI_MAG2] != ELFMAG2 ||
      ident[EI_MAG3] != ELFMAG3) {
    return fail(Error::plain(kMsgBadExecutable));  // a script or data, not a program
  }
  if (!readAt(f, 0, ident, sizeof ident)) return unreadable();
#if defined(__x86_64__)
  constexpr std::uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint16_t kHostMachine = EM_AARCH64;
#else
#error "unsupported host architecture"
#endif
  // The header is read below as raw bytes into Elf64_Ehdr, so its width and byte order must match
  // before any field has a meaning.
  if (ident[EI_CLASS] != ELFCLASS64 || ident[EI_DATA] != ELFDATA2LSB) {
    return fail(Error::plain(kMsgNoUniversal));
  }
  Elf64_Ehdr eh;
  if (!readAt(f, 0, reinterpret_cast<unsigned char*>(&eh), sizeof eh)) return unreadable();
  if (eh.e_machine != kHostMachine) return fail(Error::plain(kMsgNoUniversal));
  if (eh.e_type == ET_EXEC) return ok();
  if (eh.e_type != ET_DYN) return fail(Error::plain(kMsgBadExecutable));
  // A position-independent executable is ET_DYN too; unlike a shared library
  // it names a program interpreter.
  if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum > 4096) {
    return unreadable();
  }
  for (std::uint16_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    // The e_phentsize test above makes sizeof ph the file's own stride: with e_phoff 64 and
    // 56-byte entries, entry 2 is read at 176.
    if (!readAt(f, eh.e_phoff + std::uint64_t{i} * sizeof ph, reinterpret_cast<unsigned char*>(&ph),
                sizeof ph)) {
      return unreadable();
    }
    if (ph.p_type == PT_INTERP) return ok();
  }
  return fail(Error::plain(kMsgBadExecutable));
}

Result<void> verifyAppExecutable(const std::string& path) {
#if defined(__APPLE__)
  return verifyUniversalExecutable(path);
#else
  return verifyElfExecutable(path);
#endif
}

}  // namespace corvane::updater
