/*
 * Builds small binary files in memory and checks how the two executable verifiers judge them. For
 * macOS, universal() lays out a header and slices from SliceShape values, and each variation
 * breaks one property. For Linux, a real system program is copied and its header altered. The
 * expected messages keep three outcomes apart: a file that cannot be read as a binary, one of the
 * wrong kind, and one lacking the needed processors.
 */
#include "updater/executable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/error_matchers.h"
#include "test_support.h"

namespace corvane::updater {
namespace {

using corvane::testing::FailsWithText;
using testing::TempDir;
using testing::writeText;

constexpr std::uint32_t kX86 = 0x01000007;
constexpr std::uint32_t kArm = 0x0100000c;
constexpr std::uint32_t kPpc = 0x00000012;

// Big-endian, as the universal header and its entries are stored. The string must already reach
// past `at` + 3, since indexing does not grow it.
void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v >> 24);
  s[at + 1] = static_cast<char>(v >> 16);
  s[at + 2] = static_cast<char>(v >> 8);
  s[at + 3] = static_cast<char>(v);
}
// Little-endian, as the embedded Mach-O headers are stored; the same rule on the string's length
// applies.
void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The processor is given twice so that a test can make the universal header and the slice's own
// header disagree.
struct SliceShape {
  std::uint32_t cpu;         // in the universal header
  std::uint32_t machCpu;     // in the embedded Mach-O header
  std::uint32_t fileType;    // 2: executable, 6: dynamic library
};

// A universal file: header, one entry per slice, each slice a 64-bit
// little-endian Mach-O header at a 4 KiB boundary.
std::string universal(const std::vector<SliceShape>& slices) {
  const std::size_t kSlice = 4096;
  // One block for the header and its entries plus one per slice, zero-filled, so fields that are
  // not set below read as 0.
  std::string f((slices.size() + 1) * kSlice, '\0');
  putBe32(f, 0, 0xcafebabe);
  putBe32(f, 4, static_cast<std::uint32_t>(slices.size()));
  for (std::size_t i = 0; i < slices.size(); ++i) {
    // The header takes 8 bytes and each entry 20. For the second slice (i = 1) the entry is at 28
    // and the slice at 2 * 4096 = 8192.
    const std::size_t e = 8 + i * 20;
    const std::uint32_t offset = static_cast<std::uint32_t>((i + 1) * kSlice);
    putBe32(f, e, slices[i].cpu);
    putBe32(f, e + 4, 3);
    putBe32(f, e + 8, offset);
    putBe32(f, e + 12, static_cast<std::uint32_t>(kSlice));
    // The alignment is stored as a power of two: 2^12 = 4096, matching kSlice.
    putBe32(f, e + 16, 12);
    putLe32(f, offset, 0xfeedfacf);
    putLe32(f, offset + 4, slices[i].machCpu);
    putLe32(f, offset + 8, 3);
    putLe32(f, offset + 12, slices[i].fileType);
  }
  return f;
}

TEST(UniversalExecutable, JudgesSlices) {
  TempDir dir;
  // A valid single-processor Mach-O with no universal header around it, so it is refused for
  // lacking processors and not as unreadable.
  std::string thin(4096, '\0');
  putLe32(thin, 0, 0xfeedfacf);
  putLe32(thin, 4, kArm);
  putLe32(thin, 12, 2);
  // The first slice runs from 4096 to 8192. Cut at 6000, its header is still present but its end
  // is not, so the size in the entry has to be checked against the file.
  std::string truncated = universal({{kX86, kX86, 2}, {kArm, kArm, 2}}).substr(0, 6000);
  struct Case {
    const char* name;
    std::string content;
    std::string want;  // empty: accepted
  } cases[] = {
      {"x86-64 and arm64", universal({{kX86, kX86, 2}, {kArm, kArm, 2}}), ""},
      {"three slices", universal({{kX86, kX86, 2}, {kPpc, kPpc, 2}, {kArm, kArm, 2}}), ""},
      {"arm64 only", universal({{kArm, kArm, 2}}), kMsgNoUniversal},
      {"thin arm64 file", thin, kMsgNoUniversal},
      {"libraries", universal({{kX86, kX86, 6}, {kArm, kArm, 6}}), kMsgBadExecutable},
      {"slice header names another processor", universal({{kX86, kArm, 2}, {kArm, kArm, 2}}),
       kMsgBadExecutable},
      {"slice past the end", truncated, kMsgUnreadableArch},
      {"text", "#!/bin/sh\necho hi\n", kMsgUnreadableArch},
      {"empty", "", kMsgUnreadableArch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(dir / "Corvane", c.content);
    auto r = verifyUniversalExecutable(dir / "Corvane");
    if (c.want.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error().text();
    } else {
      EXPECT_THAT(r, FailsWithText(c.want));
    }
  }
  auto missing = verifyUniversalExecutable(dir / "missing");
  EXPECT_THAT(missing, FailsWithText(kMsgUnreadableArch));
}

TEST(ElfExecutable, AcceptsOnlyExecutablesOfThisMachine) {
  TempDir dir;
  EXPECT_TRUE(verifyElfExecutable("/usr/bin/true").has_value());

  // A shared library is ELF of this machine too, but no program.
  auto lib = verifyElfExecutable(CORVANE_TEST_SHARED_LIBRARY);
  EXPECT_THAT(lib, FailsWithText(kMsgBadExecutable));

  // Starting from a real program leaves the processor field as the one thing that can cause the
  // refusal.
  std::string other = testing::readText("/usr/bin/true");
  // The field is two bytes at offset 18, low byte first, so both bytes are set.
  other[18] = static_cast<char>(0xb7);  // e_machine: AArch64 (or x86-64 on an AArch64 host)
  other[19] = 0;
#if defined(__aarch64__)
  other[18] = 62;
#endif
  writeText(dir / "other", other);
  auto wrongMachine = verifyElfExecutable(dir / "other");
  EXPECT_THAT(wrongMachine, FailsWithText(kMsgNoUniversal));

  writeText(dir / "script", "#!/bin/sh\n");
  auto script = verifyElfExecutable(dir / "script");
  EXPECT_THAT(script, FailsWithText(kMsgBadExecutable));

  // The literal is split because E is a hexadecimal digit and would otherwise be taken into the
  // \x7f escape. The file ends after the four magic bytes.
  writeText(dir / "short", "\x7f" "ELF");
  auto shortFile = verifyElfExecutable(dir / "short");
  EXPECT_THAT(shortFile, FailsWithText(kMsgUnreadableArch));
}

}  // namespace
}  // namespace corvane::updater
