/*
 * Pins the JSON form of the engagement records by decoding literals and comparing the re-encoded
 * result, as exact text through encodeBody or as parsed values.
 */
#include "engagement/records.h"

#include <gtest/gtest.h>

namespace corvane::engagement {
namespace {

TEST(EngagementRecordTest, DecodesAndReencodesWithTheSameKeys) {
  const auto prefs = decodeJson<Preferences>(
      R"({"timezone": "Asia/Shanghai", "intervalDays": 14, "enabled": true, "channel": "x"})");
  ASSERT_TRUE(prefs.has_value()) << prefs.error().text();
  // The missing summaryTime and applyExisting come back as "" and false, "channel" is dropped, and
  // the keys follow the declaration, not the input.
  EXPECT_EQ(encodeBody(encode(*prefs)),
            R"({"enabled":true,"intervalDays":14,"summaryTime":"","timezone":"Asia/Shanghai",)"
            R"("applyExisting":false})"
            "\n");

  const auto cadence = decodeJson<Cadence>(R"({"personId": "p1", "snoozedUntil": null})");
  ASSERT_TRUE(cadence.has_value());
  EXPECT_EQ(encode(*cadence),
            Json::parse(R"({"personId":"p1","mode":"","intervalDays":0,"snoozedUntil":"",)"
                        R"("canManage":false})"));

  const auto result = decodeJson<RecordResult>(R"({"id": "r1", "createdAt": "x"})");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(encode(*result), Json::parse(R"({"id":"r1"})"));
}

TEST(EngagementRecordTest, WrongJsonTypeIsADecodeFailure) {
  // Nothing is coerced: a quoted number is no integer and 1 is no boolean.
  EXPECT_FALSE(decodeJson<Preferences>(R"({"intervalDays": "14"})").has_value());
  EXPECT_FALSE(decodeJson<Preferences>(R"({"enabled": 1})").has_value());
  EXPECT_FALSE(decodeJson<Cadence>(R"({"canManage": "yes"})").has_value());
  EXPECT_FALSE(decodeJson<RecordInput>(R"({"content": ["a"]})").has_value());
}

TEST(EngagementRecordTest, RecordInputKeepsDeclaredOrder) {
  RecordInput r{"q", "p", "note", "<b>", "t", "", "", ""};
  EXPECT_EQ(encodeBody(encode(r)),
            R"({"requestId":"q","personId":"p","kind":"note","content":"\u003cb\u003e",)"
            R"("occurredAt":"t","method":"","reminderAt":"","reminderTitle":""})"
            "\n");
}

}  // namespace
}  // namespace corvane::engagement
