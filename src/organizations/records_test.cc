/*
 * Pins the JSON shape of the two extended records, whose converters are written by hand: base and
 * extension keys share one level in a fixed order, and a value of the wrong type fails the decode.
 */
#include "organizations/records.h"

#include <gtest/gtest.h>

namespace corvane::organizations {
namespace {

// Keeps the object's own iteration order, so a comparison checks key order as well as presence.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& el : j.items()) keys.push_back(el.key());
  return keys;
}

// The input shuffles the keys and adds a nested "summary" whose id differs, so "o1" can only have
// come from the top level.
TEST(DetailRecordTest, SummaryKeysStandFirstAtTheTopLevel) {
  const auto got = decodeJson<Detail>(R"({
    "relationshipHealth": 72, "name": "星河科技", "id": "o1", "contactCount": 3,
    "keyContacts": [{"id": "p1", "name": "张三", "unknown": 1}],
    "pendingTasks": null, "summary": {"id": "nested"}
  })");
  ASSERT_TRUE(got.has_value()) << got.error().text();
  EXPECT_EQ(got->id, "o1");
  EXPECT_EQ(got->contactCount, 3);
  EXPECT_EQ(got->relationshipHealth, 72);

  const Json out = encode(*got);
  EXPECT_EQ(keysOf(out),
            (std::vector<std::string>{"id", "name", "organizationType", "industry", "region",
                                      "relationshipStatus", "contactCount",
                                      "activeRelationCount", "pendingFollowUps",
                                      "lastActivityAt", "tags", "keyContacts",
                                      "recentActivities", "pendingTasks", "notes", "createdAt",
                                      "relationshipHealth"}));
  // A missing key (`tags`) and an explicit null (`pendingTasks`) both decode to unset and are
  // written back as null.
  EXPECT_TRUE(out["tags"].is_null());
  EXPECT_TRUE(out["pendingTasks"].is_null());
  EXPECT_EQ(keysOf(out["keyContacts"][0]),
            (std::vector<std::string>{"id", "name", "role", "organizationRole", "relationship"}));
}

// Values that could be converted are refused too: "3" is not parsed, 1.5 is not truncated and true
// is not read as 1.
TEST(DetailRecordTest, WrongJsonTypeIsADecodeFailure) {
  for (const char* body : {R"({"contactCount": "3"})", R"({"contactCount": 1.5})",
                           R"({"keyContacts": {}})", R"({"relationshipHealth": true})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeJson<Detail>(body).has_value());
  }
}

TEST(UpdateInputRecordTest, IdStandsFirstThenTheSaveKeys) {
  UpdateInput in;
  in.id = "o1";
  in.name = "星河科技";
  in.tags = std::vector<std::string>{"合作"};
  const Json out = encode(in);
  // Comparing the whole text pins `id` in front although the struct holds it last, and the newline
  // that ends an encoded body.
  EXPECT_EQ(encodeBody(out),
            R"({"id":"o1","name":"星河科技","organizationType":"","industry":"","region":"",)"
            R"("relationshipStatus":"","tags":["合作"],"notes":""})"
            "\n");
  const auto back = decode<UpdateInput>(out);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->id, "o1");
  EXPECT_EQ(back->tags, in.tags);
}

}  // namespace
}  // namespace corvane::organizations
