// Time texts, identifiers and masks of the team service.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "access.h"
#include "business/operations.h"
#include "service.h"
#include "util.h"

namespace corvane::teamd {
namespace {

// An empty expected text means the input is refused. The accepted rows cover offset conversion
// (23:30 at -01:00 becomes 00:30 the next day, here in the next year), a fourth fraction digit
// that is dropped, and 29 February in a leap year; the same day in 2025 is refused.
TEST(TimeText, CanonicalFormIsUtcWithMilliseconds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2025-05-01T10:00:00+08:00", "2025-05-01T02:00:00.000Z"},
      {"2025-05-01T02:00:00.000Z", "2025-05-01T02:00:00.000Z"},
      {"2024-12-31T23:30:00.1234-01:00", "2025-01-01T00:30:00.123Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z"},
      // The one RFC 3339 reading of the whole program: upper-case T and Z,
      // seconds up to 59.
      {"2024-02-29T00:00:00z", ""},
      {"2024-02-29t00:00:00Z", ""},
      {"2016-12-31T23:59:60Z", ""},
      {"2025-05-01 10:00", ""},
      {"2025-05-01", ""},
      {"2025-02-29T00:00:00Z", ""},
      {"2025-05-01T10:00:00", ""},
      {"2025-05-01T10:00:00.Z", ""},
      {"2025-05-01T10:00:00Zjunk", ""},
  };
  for (const auto& c : cases) {
    // Names the input in a failure message, since the loop shares one assertion.
    SCOPED_TRACE(c.in);
    EXPECT_EQ(canonicalTime(c.in), c.out);
  }
  EXPECT_EQ(formatTime(0), "1970-01-01T00:00:00.000Z");
  // Canonical texts sort in time order.
  EXPECT_LT(canonicalTime("2025-05-01T10:00:00+08:00"), canonicalTime("2025-05-01T03:00:00Z"));
}

TEST(Identifiers, AcceptedUuidFormsShareOneCanonicalText) {
  const std::string canon = "0f0e0d0c-0b0a-4900-8800-112233445566";
  for (const char* form : {"0f0e0d0c-0b0a-4900-8800-112233445566", "0F0E0D0C-0B0A-4900-8800-112233445566",
                           "{0f0e0d0c-0b0a-4900-8800-112233445566}", "urn:uuid:0f0e0d0c-0b0a-4900-8800-112233445566",
                           "0f0e0d0c0b0a49008800112233445566"}) {
    EXPECT_EQ(canonicalUuid(form), canon) << form;
  }
  // In order: empty, not hexadecimal, one digit short, a hyphen replaced by a digit so that the
  // length stays 36, a wrong first letter, and a leading space, which is not trimmed.
  for (const char* bad : {"", "abc", "0f0e0d0c-0b0a-4900-8800-11223344556", "0f0e0d0c00b0a-4900-8800-112233445566",
                          "gf0e0d0c-0b0a-4900-8800-112233445566", " 0f0e0d0c-0b0a-4900-8800-112233445566"}) {
    EXPECT_EQ(canonicalUuid(bad), "") << bad;
  }
  // The value is random, so only its validity and length can be checked; an invalid one would
  // canonicalize to "" with size 0.
  EXPECT_EQ(canonicalUuid(newUuid()).size(), 36u);
}

TEST(Masks, KeepTheFormWithoutTheValue) {
  EXPECT_EQ(maskPhone("13812345678"), "138****5678");
  EXPECT_EQ(maskPhone("+8613812345678"), "+86****5678");
  // Shorter numbers show less: eight digits keep two at each end, seven keep none.
  EXPECT_EQ(maskPhone("12345678"), "12****78");
  EXPECT_EQ(maskPhone("1234567"), "****");
  EXPECT_EQ(maskPhone(""), "");
  EXPECT_EQ(maskWechat("wx_zhang"), "w***g");
  // The mask counts characters, not bytes, so a Chinese letter of three bytes stays whole.
  EXPECT_EQ(maskWechat("张三丰啊"), "张***啊");
  EXPECT_EQ(maskWechat("abc"), "***");
  EXPECT_EQ(maskEmail("zhang.san@corp.cn"), "z***@corp.cn");
  EXPECT_EQ(maskEmail("no-at-sign"), "***");
  // An address with nothing before the at sign is masked entirely, domain included.
  EXPECT_EQ(maskEmail("@corp.cn"), "***");
}

TEST(Operations, TheServiceServesExactlyTheClientsCatalogue) {
  const auto path = std::filesystem::temp_directory_path() / ("teamd-ops-" + newUuid() + ".db");
  {
    auto store = Store::open(path.string());
    ASSERT_TRUE(store.has_value()) << store.error().text();
    Service service(std::move(*store));
    std::set<std::string> served;
    for (const auto& [name, handler] : service.operations()) served.insert(name);
    const std::set<std::string> catalogue(business::kOperationNames.begin(), business::kOperationNames.end());
    // Equality of the sets fails both for a catalogue name without a handler and for a handler
    // outside the catalogue.
    EXPECT_EQ(served, catalogue);
  }
  // The block above has ended, so the service and its store are destroyed before the database and
  // its SQLite side files are removed. Removing a file that does not exist is no error.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

}  // namespace
}  // namespace corvane::teamd
