/*
 * Checks how follow-up records cross the JSON boundary. A body goes through decodeJson into a
 * typed record, and where the test looks at the output, encode turns that record back into JSON.
 * The cases cover missing, unknown, null and wrongly typed members.
 */
#include "followups/records.h"

#include <gtest/gtest.h>

namespace corvane::followups {
namespace {

TEST(TaskRecordTest, MissingKeysArriveEmptyAndUnknownKeysAreDropped) {
  const auto got = decodeJson<std::vector<Task>>(
      R"([{"id": "t1", "title": "回访", "status": "pending", "priority": "high"}])");
  ASSERT_TRUE(got.has_value()) << got.error().text();
  const Json out = encode(*got);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["lastContactAt"], "");
  EXPECT_FALSE(out[0].contains("priority"));
  // The count includes fields the input never named, so a key added to the encoding of Task has to
  // be counted here too.
  EXPECT_EQ(out[0].size(), 19u);
  EXPECT_EQ(out[0].begin().key(), "id");
}

TEST(CompletionResultRecordTest, AbsentOrNullNextTaskStaysNull) {
  for (const char* body : {R"({"completedTask": {"id": "t1"}})",
                           R"({"completedTask": {"id": "t1"}, "nextTask": null})"}) {
    SCOPED_TRACE(body);
    const auto got = decodeJson<CompletionResult>(body);
    ASSERT_TRUE(got.has_value());
    const Json out = encode(*got);
    EXPECT_EQ(out["completedTask"]["id"], "t1");
    EXPECT_TRUE(out["nextTask"].is_null());
  }
  const auto withNext =
      decodeJson<CompletionResult>(R"({"completedTask": {}, "nextTask": {"id": "t2"}})");
  ASSERT_TRUE(withNext.has_value());
  ASSERT_TRUE(withNext->nextTask.has_value());
  EXPECT_EQ(withNext->nextTask->id, "t2");
}

TEST(CompleteInputRecordTest, WrongJsonTypeIsADecodeFailure) {
  EXPECT_FALSE(decodeJson<CompleteInput>(R"({"scheduleNext": "true"})").has_value());
  // An array is neither an object nor null, so it must fail instead of reading as "no next task".
  EXPECT_FALSE(decodeJson<CompletionResult>(R"({"nextTask": []})").has_value());
}

}  // namespace
}  // namespace corvane::followups
