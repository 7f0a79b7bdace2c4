/*
 * Checks how people records are read from and written to JSON. A Person is decoded from a literal
 * body, inspected, then encoded again, so the tests cover both directions and how absent, null and
 * mistyped values behave. Write-only input is checked down to its exact body text, where field
 * order and escaping count.
 */
#include "people/records.h"

#include <gtest/gtest.h>

namespace corvane::people {
namespace {

TEST(PersonRecordTest, DecodesAndReencodesWithTheSameKeys) {
  const auto got = decodeJson<Person>(R"({
    "id": "p1", "name": "张三", "phone": "138****0000", "relationship": "strong",
    "tags": ["投资"], "extra": {"dropped": true},
    "interactions": [{"id": "i1", "type": "call", "title": "电话", "occurredAt": "2026-01-02T03:04:05Z"}],
    "contactAccess": {"level": "protected", "requestStatus": "pending", "visibleFields": null},
    "introducedBy": {"id": "p0", "name": "李四"}
  })");
  // ASSERT stops the test here, because dereferencing a failed result below would be invalid.
  ASSERT_TRUE(got.has_value()) << got.error().text();
  const Person& p = *got;
  EXPECT_EQ(p.phone, "138****0000");
  EXPECT_EQ(p.contactAccess.level, "protected");
  // An explicit null and a key that is missing altogether, as with opportunities, both decode to
  // an empty optional.
  EXPECT_FALSE(p.contactAccess.visibleFields.has_value());
  EXPECT_FALSE(p.opportunities.has_value());
  ASSERT_TRUE(p.introducedBy.has_value());
  EXPECT_EQ(p.introducedBy->name, "李四");

  const Json out = encode(p);
  std::vector<std::string> keys;
  for (const auto& [k, v] : out.items()) keys.push_back(k);
  // The vector comparison is order-sensitive, so this pins the key order as well as the set. The
  // unknown "extra" key from the input must not reappear.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "name", "phone", "wechat", "email", "company", "role", "industry",
                      "relationship", "source", "tags", "notes", "lastContactAt",
                      "nextFollowUpAt", "nextFollowUpNote", "createdAt", "updatedAt",
                      "interactions", "opportunities", "contactAccess", "introducedBy"}));
  EXPECT_EQ(out["wechat"], "");
  // Unset optionals are written as null, while unset strings become "", so no key is left out.
  EXPECT_TRUE(out["opportunities"].is_null());
  EXPECT_TRUE(out["contactAccess"]["visibleFields"].is_null());
  EXPECT_EQ(out["interactions"][0]["notes"], "");
  EXPECT_EQ(out["introducedBy"]["company"], "");
}

TEST(PersonRecordTest, NullIntroducerAndMissingContactAccess) {
  const auto got = decodeJson<Person>(R"({"id": "p1", "introducedBy": null})");
  ASSERT_TRUE(got.has_value());
  const Json out = encode(*got);
  EXPECT_TRUE(out["introducedBy"].is_null());
  EXPECT_TRUE(out["tags"].is_null());
  // The nested record is always present, with unset fields.
  EXPECT_EQ(out["contactAccess"]["level"], "");
}

TEST(PersonRecordTest, WrongJsonTypeIsADecodeFailure) {
  // Each body puts a wrong type in a different place: string, list, nested record, optional nested
  // record and the root itself.
  for (const char* body : {R"({"name": 5})", R"({"tags": "投资"})",
                           R"({"contactAccess": []})", R"({"introducedBy": "p0"})", "[]"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeJson<Person>(body).has_value());
  }
}

TEST(CreatePersonInputRecordTest, EncodesEveryFieldInOrder) {
  CreatePersonInput in;
  in.name = "<张三>";
  const Json out = encode(in);
  EXPECT_EQ(encodeBody(out),
            R"({"name":"\u003c张三\u003e","phone":"","wechat":"","email":"","company":"",)"
            R"("role":"","industry":"","relationship":"","source":"","tags":null,"notes":"",)"
            R"("introducerPersonId":""})"
            "\n");
}

}  // namespace
}  // namespace corvane::people
