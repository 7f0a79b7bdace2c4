/*
 * Checks the functions that handle a release without a server or files: decodeRelease turns JSON
 * text into a Release, validateRelease applies its rules in a fixed order, and newer compares two
 * version strings. Decoding looks at types alone, so a decoded release may still fail validation.
 */
#include "updater/release.h"

#include <gtest/gtest.h>

#include "support/error_matchers.h"

namespace corvane::updater {
namespace {

using corvane::testing::FailsWithText;

// A malformed version on either side gives false, so it cannot pass as an update. Parts are
// compared as numbers: 0.3.10 is newer than 0.3.9, although it sorts before it as text. The
// largest accepted part is 4294967295, and one more makes the version malformed.
TEST(Newer, ComparesNumericallyAndRejectsMalformedVersions) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"0.3.10", "0.3.9", true},
      {"0.4.0", "0.3.1", true},
      {"1.0.0", "0.99.99", true},
      {"0.3.1", "0.3.1", false},
      {"0.3.0", "0.3.1", false},
      {"1.0", "0.3.1", false},
      {"01.2.3", "0.0.1", false},
      {"0.3.1", "01.2.3", false},
      {"0.4294967296.0", "0.3.1", false},  // does not fit 32 bits
      {"0.4294967295.0", "0.3.1", true},
      {" 0.4.0", "0.3.1", false},
      {"0.4.0\n", "0.3.1", false},
      {"0.4.0.1", "0.3.1", false},
      {"0.4.-1", "0.3.1", false},
      {"", "0.3.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(newer(c.a, c.b), c.want);
  }
}

// A baseline that passes validation, for the cases to break one point at a time. The checksum has
// 12 + 52 = 64 digits, and the url repeats the version and the first 12 of them.
Release validRelease() {
  Release r;
  r.version = "0.4.0";
  r.mac.sha256 = "0123456789ab" + std::string(52, 'c');
  r.mac.size = 1024;
  r.mac.url = "/downloads/corvane-0.4.0-darwin-universal-0123456789ab.dmg";
  return r;
}

TEST(ValidateRelease, FirstFailingRuleWins) {
  const std::string kFormat = "更新清单格式无效";
  const std::string kPath = "更新下载地址不属于受信任发布路径";
  const std::string kNotes = "更新说明过长";
  // The character takes three bytes in UTF-8, so these notes are 1998 and 2100 bytes long, one on
  // each side of the limit.
  std::string han666, han700;
  for (int i = 0; i < 666; ++i) han666 += "更";
  for (int i = 0; i < 700; ++i) han700 += "更";
  // The edits are plain function pointers, so their lambdas cannot capture, and the two long notes
  // are passed as arguments. Rows at a boundary come in pairs: 536870912 bytes (512 MiB) and 20
  // notes are valid, one more of either is not.
  struct Case {
    const char* name;
    void (*edit)(Release&, const std::string&, const std::string&);
    std::string want;  // empty: valid
  } cases[] = {
      {"valid", [](Release&, const std::string&, const std::string&) {}, ""},
      {"largest size", [](Release& r, const std::string&, const std::string&) { r.mac.size = 536870912; }, ""},
      {"size too large", [](Release& r, const std::string&, const std::string&) { r.mac.size = 536870913; }, kFormat},
      {"size zero", [](Release& r, const std::string&, const std::string&) { r.mac.size = 0; }, kFormat},
      {"upper-case checksum",
       [](Release& r, const std::string&, const std::string&) { r.mac.sha256 = "0123456789AB" + std::string(52, 'c'); },
       kFormat},
      {"short checksum", [](Release& r, const std::string&, const std::string&) { r.mac.sha256.pop_back(); }, kFormat},
      {"bad version", [](Release& r, const std::string&, const std::string&) { r.version = "0.4"; }, kFormat},
      {"format beats path",
       [](Release& r, const std::string&, const std::string&) {
         // Breaks the version and the address together; getting the format message shows which
         // rule is applied first.
         r.version = "v0.4.0";
         r.mac.url = "/elsewhere.dmg";
       },
       kFormat},
      {"host in front",
       [](Release& r, const std::string&, const std::string&) { r.mac.url = "https://evil.example" + r.mac.url; },
       kPath},
      {"other version in path",
       [](Release& r, const std::string&, const std::string&) {
         // Shaped like a proper path but for 0.3.9, while the release says 0.4.0: the address must
         // match the version of its own release.
         r.mac.url = "/downloads/corvane-0.3.9-darwin-universal-0123456789ab.dmg";
       },
       kPath},
      {"traversal",
       [](Release& r, const std::string&, const std::string&) { r.mac.url = "/downloads/../corvane.dmg"; }, kPath},
      {"21 notes", [](Release& r, const std::string&, const std::string&) { r.notes.assign(21, "x"); }, kNotes},
      {"20 notes", [](Release& r, const std::string&, const std::string&) { r.notes.assign(20, "x"); }, ""},
      {"666 Chinese characters", [](Release& r, const std::string& ok, const std::string&) { r.notes = {ok}; }, ""},
      {"700 Chinese characters", [](Release& r, const std::string&, const std::string& bad) { r.notes = {bad}; }, kNotes},
      {"path beats notes",
       [](Release& r, const std::string&, const std::string&) {
         // Too many notes and a bad address at once, which places the path rule before the notes
         // rule.
         r.notes.assign(21, "x");
         r.mac.url = "/x.dmg";
       },
       kPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per row keeps one edit from leaking into the next.
    Release r = validRelease();
    c.edit(r, han666, han700);
    auto v = validateRelease(r);
    if (c.want.empty()) {
      EXPECT_TRUE(v.has_value()) << v.error().text();
    } else {
      EXPECT_THAT(v, FailsWithText(c.want));
    }
  }
}

TEST(DecodeRelease, MatchesKeysWithoutCaseAndIgnoresUnknownOnes) {
  // Unknown keys are skipped at the top level and inside MAC. The values "/u" and "abc" would not
  // pass validateRelease, but decoding takes them as they are.
  auto r = decodeRelease(R"({"VERSION":"0.4.0","Notes":["a","b"],"extra":1,
      "MAC":{"Url":"/u","SHA256":"abc","Size":42,"other":true}})");
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->version, "0.4.0");
  EXPECT_EQ(r->notes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r->mac.url, "/u");
  EXPECT_EQ(r->mac.sha256, "abc");
  EXPECT_EQ(r->mac.size, 42);
}

TEST(DecodeRelease, RefusesWrongTypesAndMalformedText) {
  // A fractional size is refused rather than cut to 1, and a number in quotes is not converted.
  // The last three are valid JSON that is no object, a text that breaks off, and no text at all.
  for (const char* text : {R"({"version":4})", R"({"mac":{"size":"1"}})", R"({"mac":{"size":1.5}})",
                           R"({"notes":"x"})", "[1]", "{", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(decodeRelease(text).has_value());
  }
}

}  // namespace
}  // namespace corvane::updater
