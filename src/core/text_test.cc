/*
 * Checks the text and time functions mostly through tables of inputs with expected results, each
 * run in a loop under SCOPED_TRACE so that a failure names its input. Accepted forms stand beside
 * near misses that differ in one detail, which pins down where each parser draws the line. Several
 * tests also pass one value through two functions, such as parsing and formatting, and expect them
 * to agree. The tests share no state and can run in any order.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace corvane::text {
namespace {

TEST(TrimTest, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, want;
  };
  // The invalid and truncated bytes test both ends of trimView: it has to stop at a sequence it
  // cannot decode instead of cutting into it.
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
    // trimInPlace changes its argument, so it works on a copy and must give the same result as
    // trim.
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
  // One for the letter and one for each of the two bytes that cannot start a sequence.
  EXPECT_EQ(runeCount("a\xff\xfe"), 3u);
  EXPECT_EQ(runeCount("\xe7\xbb"), 2u);          // truncated sequence
  EXPECT_EQ(runeCount("\xc0\xaf"), 2u);          // overlong encoding
  // After ED is refused, A0 and 80 are lone continuation bytes, so each of the three bytes counts
  // by itself.
  EXPECT_EQ(runeCount("\xed\xa0\x80"), 3u);      // surrogate half
}

TEST(UUIDTest, AcceptsTheTextualForms) {
  struct Case {
    std::string in;
    bool want;
  };
  // The refused texts fail at different points. Braces around 32 digits make 34 characters, a
  // length no form has; "uri:uuid:" has the right length but the wrong prefix; the last entry has
  // 32 characters, one of them not a hex digit.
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

TEST(UUIDTest, CanonicalFormOnly) {
  EXPECT_TRUE(isCanonicalUUID("6BA7B810-9dad-11d1-80b4-00c04fd430c8"));
  // Apart from the first and fourth, which isUUID accepts along with the last, these carry a stray
  // blank or newline. All five fail here on length alone, since none has 36 characters.
  for (const char* s : {"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
                        " 6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                        "6ba7b810-9dad-11d1-80b4-00c04fd430c8\n",
                        "urn:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                        "6ba7b8109dad11d180b400c04fd430c8"}) {
    EXPECT_FALSE(isCanonicalUUID(s)) << s;
  }
}

TEST(RFC3339Test, ParsesInstantsWithOffsetsAndFractions) {
  struct Case {
    std::string in;
    std::int64_t seconds;
    std::int32_t nanos;
  };
  // The entries with 1746064800 name the same second in different ways: 10:00 at +08:00, and 21:30
  // the day before at -04:30, are both 02:00 UTC. The 1969 and year 0001 entries cover negative
  // seconds.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2025-05-01T02:00:00.000Z", 1746064800, 0},
      {"2025-05-01T10:00:00+08:00", 1746064800, 0},
      {"2025-04-30T21:30:00-04:30", 1746064800, 0},
      {"2025-05-01T02:00:00.5Z", 1746064800, 500000000},
      {"2025-05-01T02:00:00.1234567891Z", 1746064800, 123456789},  // tenth digit ignored
      {"2024-02-29T23:59:59Z", 1709251199, 0},
      {"1969-12-31T23:59:59Z", -1, 0},
      {"0001-01-01T00:00:00Z", -62135596800, 0},
      {"9999-12-31T23:59:59Z", 253402300799, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = parseRFC3339(c.in);
    // Stops the test before an empty optional is dereferenced below; the remaining cases are then
    // not run.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->seconds, c.seconds);
    EXPECT_EQ(got->nanos, c.nanos);
  }
}

TEST(RFC3339Test, RefusesOtherForms) {
  // Each text breaks one rule or more. "2025-05-01T10:00:00" lacks only its zone and is one
  // character under the minimum of 20, while "2025-05-01T10:00:00.Z" has a point with no digits
  // after it.
  for (const char* s : {
           "", "2025-05-01 10:00", "2025-05-01", "2025-05-01T10:00Z", "2025-05-01T10:00:00",
           "2025-05-01 10:00:00Z", "2025-05-01t10:00:00Z", "2025-05-01T10:00:00z",
           "2025-05-01T10:00:00+0800", "2025-05-01T10:00:00+08", "2025-05-01T10:00:00.Z",
           "2025-05-01T24:00:00Z", "2025-05-01T10:60:00Z", "2025-05-01T10:00:60Z",
           "2025-02-29T10:00:00Z", "2025-13-01T10:00:00Z", "2025-00-10T10:00:00Z",
           "2025-05-01T10:00:00+24:00", "2025-05-01T10:00:00+08:60", " 2025-05-01T10:00:00Z",
           "2025-05-01T10:00:00Z ", "2025-5-01T10:00:00Z", "+2025-05-01T10:00:00Z",
           "2025-05-01T1:00:00Z", "2025-05-01T10:00:00,5Z"}) {
    EXPECT_FALSE(parseRFC3339(s).has_value()) << s;
  }
}

TEST(RFC3339Test, CanonicalTextIsUtcWithMillisecondsAndSortsInTimeOrder) {
  struct Case {
    std::string in, want;
  };
  // In the second case the offset of -01:00 moves 23:30 on New Year's Eve to 00:30 of the next
  // year, so the carry reaches day, month and year.
  const Case cases[] = {
      {"2025-05-01T10:00:00+08:00", "2025-05-01T02:00:00.000Z"},
      {"2024-12-31T23:30:00.1239-01:00", "2025-01-01T00:30:00.123Z"},  // truncated, not rounded
      {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
      {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto t = parseRFC3339(c.in);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(formatRFC3339(*t), c.want);
    // Going through milliseconds loses nothing the text shows, before 1970 as well as after.
    EXPECT_EQ(formatRFC3339(Instant::fromMillis(t->millis())), c.want);
  }
  EXPECT_EQ(Instant::fromMillis(-1), (Instant{-1, 999000000}));
  // Read as plain clock times, 10:00 is later than 03:00; in UTC the first is 02:00, so its text
  // must sort first.
  EXPECT_LT(formatRFC3339(*parseRFC3339("2025-05-01T10:00:00+08:00")),
            formatRFC3339(*parseRFC3339("2025-05-01T03:00:00Z")));
}

TEST(DateTest, ParsesExactCalendarDatesAsUtcMidnight) {
  ASSERT_TRUE(parseDate("2024-02-29").has_value());
  // This is 19,782 whole days of 86,400 seconds.
  EXPECT_EQ(parseDate("2024-02-29")->seconds, 1709164800);
  // The full date-time is a valid text for parseRFC3339, but parseDate takes exactly ten
  // characters.
  for (const char* s : {"2023-02-29", "2024-2-29", "2024-02-29T00:00:00Z", "24-02-29",
                        "2024/02/29", "2024-04-31", ""}) {
    EXPECT_FALSE(parseDate(s).has_value()) << s;
  }
}

TEST(InstantTest, OrdersAndConvertsFromTimePoints) {
  using namespace std::chrono;
  const auto t = system_clock::time_point{} + seconds{1746064800} + milliseconds{250};
  const Instant i = Instant::fromTimePoint(t);
  EXPECT_EQ(i, (Instant{1746064800, 250000000}));
  EXPECT_LT(i, i.plusSeconds(1));
  // With equal seconds the nanoseconds decide, as the members are compared in the order they are
  // declared.
  EXPECT_LT((Instant{5, 0}), (Instant{5, 1}));
  // One millisecond before the epoch must round down to second -1 with positive nanos, not give 0
  // with negative nanos.
  EXPECT_EQ(Instant::fromTimePoint(system_clock::time_point{} - milliseconds{1}),
            (Instant{-1, 999000000}));
}

TEST(CaseAndHexTest, FoldsAndEncodes) {
  struct Case {
    std::string in, lower, ascii;
  };
  // The literals around \xff are split because a hex escape takes in every hex digit that follows,
  // so a "B" written directly after it would become part of the escape.
  const Case cases[] = {
      {"Alice.WANG", "alice.wang", "alice.wang"},
      {"ÀÉÎÕÜ ΣΩ Ёж", "àéîõü σω ёж", "ÀÉÎÕÜ ΣΩ Ёж"},   // only toLower goes past ASCII
      {"ŁĄŻ ＡＢ ԱԲ", "łąż ａｂ աբ", "ŁĄŻ ＡＢ ԱԲ"},
      {"İ", "i\u0307", "İ"},                          // no one-letter lower-case form
      {std::string("A\xff" "B"), std::string("a\xff" "b"), std::string("a\xff" "b")},
      {"张三San", "张三san", "张三san"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(toLower(c.in), c.lower);
    EXPECT_EQ(asciiLower(c.in), c.ascii);
    EXPECT_TRUE(equalFoldAscii(c.in, c.ascii));
  }
  EXPECT_FALSE(equalFoldAscii("Head", "heads"));
  // Both letters take two bytes in UTF-8, so the sizes match and the comparison itself has to tell
  // them apart.
  EXPECT_FALSE(equalFoldAscii("É", "é"));

  // 0x00 and 0x0f show that leading zeros are kept, so each byte always gives two digits.
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(hex(bytes), "000fa5ff");
  EXPECT_EQ(hex({}), "");
}

TEST(RuneTest, DecodesSlicesAndCanonicalizesIdentifiers) {
  EXPECT_EQ(decodeFront("张")->cp, U'张');
  EXPECT_EQ(decodeFront("😀x")->len, 4u);
  // The last entry would decode to U+110000, the first value past the Unicode range.
  for (std::string_view bad : {std::string_view(""), std::string_view("\xc0\xaf"),
                               std::string_view("\xed\xa0\x80"), std::string_view("\xf4\x90\x80\x80")}) {
    EXPECT_FALSE(decodeFront(bad).has_value());
  }
  std::string out;
  // One code point for each encoded length, from one byte to four, so every branch of appendRune
  // runs.
  for (char32_t cp : {U'a', U'é', U'张', U'😀'}) appendRune(out, cp);
  EXPECT_EQ(out, "aé张😀");

  EXPECT_EQ(firstRunes("张三丰", 2), "张三");
  EXPECT_EQ(firstRunes("ab", 5), "ab");
  EXPECT_EQ(lastRunes("张三丰", 1), "丰");
  // The invalid byte counts as one character, so the last two are that byte and the three-byte
  // letter.
  EXPECT_EQ(lastRunes("a\xff张", 2), "\xff张");

  const std::string canon = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  // One text for each form isUUID accepts; all must come out as the same lower-case text.
  for (const char* form : {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
                           "URN:UUID:6ba7b810-9dad-11d1-80b4-00c04fd430c8", "6ba7b8109dad11d180b400c04fd430c8"}) {
    EXPECT_EQ(canonicalUUID(form), canon) << form;
  }
  EXPECT_EQ(canonicalUUID("6ba7b810-9dad-11d1-80b4-00c04fd430cg"), "");
}

}  // namespace
}  // namespace corvane::text
