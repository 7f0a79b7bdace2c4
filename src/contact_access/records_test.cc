/*
 * Pins the JSON form of the contact access records: what decodes, what is refused, and which keys
 * come back out in which order. The tests go through the shared decode and encode functions, so a
 * field dropped, renamed or moved in a tested record's declaration shows up here.
 */
#include "contact_access/records.h"

#include <gtest/gtest.h>

namespace corvane::contactaccess {
namespace {

TEST(WorkspaceRecordTest, DecodesAndReencodesWithTheSameKeys) {
  const auto got = decodeJson<Workspace>(R"({
    "summary": {"pending": 2, "grants": 1, "extra": 9},
    "pending": [{"id": "r1", "fields": ["phone"], "canProcess": true, "status": "pending"}]
  })");
  ASSERT_TRUE(got.has_value()) << got.error().text();
  EXPECT_EQ(got->summary.pending, 2);
  ASSERT_TRUE(got->pending.has_value());
  EXPECT_TRUE((*got->pending)[0].canProcess);
  EXPECT_FALSE(got->grants.has_value());

  // The input lacked "handled" and carried "extra": the output gains the first as 0 and loses the
  // second.
  const Json out = encode(*got);
  EXPECT_EQ(out["summary"], Json::parse(R"({"pending": 2, "grants": 1, "handled": 0})"));
  EXPECT_TRUE(out["grants"].is_null());
  const Json& record = out["pending"][0];
  std::vector<std::string> keys;
  for (const auto& el : record.items()) keys.push_back(el.key());
  // Comparing vectors checks the order of the keys as well as their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "personId", "personName", "personCompany", "personRole",
                      "requesterUserId", "requesterName", "ownerUserId", "ownerName", "fields",
                      "reason", "status", "createdAt", "decidedAt", "canProcess",
                      "requesterUsername"}));
  EXPECT_EQ(record["decidedAt"], "");
}

TEST(WorkspaceRecordTest, WrongJsonTypeIsADecodeFailure) {
  // One mismatch at the top level and two inside list elements: a nested failure must fail the
  // whole decode.
  for (const char* body : {R"({"summary": []})", R"({"pending": [{"canProcess": 1}]})",
                           R"({"pending": [{"fields": [1]}]})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeJson<Workspace>(body).has_value());
  }
}

TEST(DecisionInputRecordTest, EncodesInDeclaredOrder) {
  EXPECT_EQ(encodeBody(encode(DecisionInput{"r1", true})),
            "{\"requestId\":\"r1\",\"approve\":true}\n");
}

}  // namespace
}  // namespace corvane::contactaccess
