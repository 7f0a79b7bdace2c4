#include "people/text.h"

#include <gtest/gtest.h>

namespace corvane::text {
namespace {

TEST(TrimTest, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\u3000张三\u3000", "张三"},        // ideographic space
      {"\u00a0a b\u0085", "a b"},          // NBSP, NEL; inner blank kept
      {"\u1680\u2000\u200a x \u202f\u205f\u2028\u2029", "x"},
      {"\ufeffx\ufeff", "\ufeffx\ufeff"},  // BOM is not white space
      {"\u200bx", "\u200bx"},              // zero-width space is not either
      {" \xff ", "\xff"},                  // invalid byte is kept, blanks go
      {" \xe3\x80", "\xe3\x80"},           // truncated U+3000 is not a blank
      {"\xc2\xa0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim(c.in), c.want);
    std::string s = c.in;
    trimInPlace(s);
    EXPECT_EQ(s, c.want);
  }
}

TEST(RuneCountTest, CountsCodePointsAndInvalidBytesAsOne) {
  EXPECT_EQ(runeCount(""), 0u);
  EXPECT_EQ(runeCount("abc"), 3u);
  EXPECT_EQ(runeCount("组织备注"), 4u);
  EXPECT_EQ(runeCount("😀"), 1u);
  EXPECT_EQ(runeCount("a\xff\xfe"), 3u);
  EXPECT_EQ(runeCount("\xe7\xbb"), 2u);          // truncated sequence
  EXPECT_EQ(runeCount("\xc0\xaf"), 2u);          // overlong encoding
  EXPECT_EQ(runeCount("\xed\xa0\x80"), 3u);      // surrogate half
}

TEST(UUIDTest, AcceptsTheTextualForms) {
  struct Case {
    std::string in;
    bool want;
  };
  const Case cases[] = {
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", true},
      {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", true},
      {"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", true},
      {"urn:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8", true},
      {"URN:UUID:6ba7b810-9dad-11d1-80b4-00c04fd430c8", true},
      {"6ba7b8109dad11d180b400c04fd430c8", true},
      {"", false},
      {"abc", false},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430cg", false},   // not hex
      {"6ba7b8109-dad-11d1-80b4-00c04fd430c8", false},   // hyphen misplaced
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c", false},    // one digit short
      {"{6ba7b8109dad11d180b400c04fd430c8}", false},     // braces need hyphens
      {"urn:uuid:6ba7b8109dad11d180b400c04fd430c8", false},
      {"uri:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8", false},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8 ", false},  // not trimmed here
      {"6ba7b8109dad11d180b400c04fd430c-", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(isUUID(c.in), c.want);
  }
}

}  // namespace
}  // namespace corvane::text
