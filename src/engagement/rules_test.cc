/*
 * Runs the engagement rule sets over tables of records, each row pairing an input with the exact
 * refusal text or nullptr for acceptance. Cadence and quick-record tables are judged at the fixed
 * instant kNow, so their boundary rows do not depend on the clock. Quick-record rows start from
 * one valid record and edit it, which ties a refusal to the edited fields.
 */
#include "engagement/rules.h"

#include <gtest/gtest.h>

#include "support/error_matchers.h"
#include "support/repeat.h"

namespace corvane::engagement {
namespace {

using corvane::testing::FailsWithText;
using corvane::testing::repeat;

constexpr char kPerson[] = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
constexpr char kRequest[] = "0F8FAD5B-D9CB-469F-A165-70867728950E";  // upper case passes
// 2025-05-01T02:00:00Z
const text::Instant kNow{1746064800, 0};

// A null `want` demands success and prints the error text otherwise; anything else must match the
// refusal text, so a record refused by the wrong rule fails too.
void expectResult(const corvane::Status& st, const char* want) {
  if (want == nullptr) {
    EXPECT_TRUE(st.has_value()) << st.error().text();
  } else {
    EXPECT_THAT(st, FailsWithText(want));
  }
}

TEST(PreferencesRulesTest, IntervalSummaryTimeAndZone) {
  struct Case {
    std::int64_t interval;
    std::string time, zone;
    const char* want;  // nullptr: valid
  };
  // The row with 366, "bad" and an empty zone breaks all three rules and expects the interval
  // text, which pins the order of the checks. The time with a full-width colon looks right but is
  // seven bytes long in UTF-8, so the size test refuses it. Zones are looked up in the default
  // directory, so a valid one may be found there or in the built-in list.
  const Case cases[] = {
      {1, "09:30", "UTC", nullptr},
      {365, "23:59", "Asia/Shanghai", nullptr},
      {7, "00:00", "America/Argentina/Buenos_Aires", nullptr},
      {7, "08:00", "Etc/GMT+5", nullptr},
      {0, "09:30", "UTC", "联系周期需要为1至365天"},
      {366, "bad", "", "联系周期需要为1至365天"},
      {7, "9:30", "UTC", "汇总时间格式无效"},
      {7, "24:00", "UTC", "汇总时间格式无效"},
      {7, "09:60", "UTC", "汇总时间格式无效"},
      {7, "09:30:00", "UTC", "汇总时间格式无效"},
      {7, "09：30", "UTC", "汇总时间格式无效"},
      {7, "09:30", "", "时区无效"},
      {7, "09:30", "Local", "时区无效"},
      {7, "09:30", "Asia/Atlantis", "时区无效"},
      {7, "09:30", "utc", "时区无效"},
      {7, "09:30", " UTC", "时区无效"},
      {7, "09:30", "../../../etc/passwd", "时区无效"},
      {7, "09:30", "/etc/localtime", "时区无效"},
      {7, "09:30", "Asia", "时区无效"},  // a directory, not a zone
      {7, "09:30", "localtime", "时区无效"},  // the machine's own zone
      {7, "09:30", "posixrules", "时区无效"},
      {7, "09:30", "Factory", "时区无效"},
      {7, "09:30", "right/Asia/Shanghai", "时区无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval) + " " + c.time + " " + c.zone);
    // The two flags are fixed here because no rule reads them.
    expectResult(Validate(Preferences{true, c.interval, c.time, c.zone, false}), c.want);
  }
}

TEST(CadenceRulesTest, IdentifierModeIntervalAndSnooze) {
  struct Case {
    const char* what;
    std::string personId, mode;
    std::int64_t interval;
    std::string snoozedUntil;
    const char* want;
  };
  // Snooze rows sit close around kNow: one millisecond later passes, the same instant fails, and
  // 09:59:59+08:00 is 01:59:59Z, one second too early, which also shows that offsets are applied.
  // A bare date is no date-time and fails although the day lies ahead.
  const Case cases[] = {
      {"inherit", kPerson, "inherit", 30, "", nullptr},
      {"upper-case id, future snooze", kRequest, "custom", 1, "2025-05-01T02:00:00.001Z", nullptr},
      {"braced id", std::string("{") + kPerson + "}", "custom", 30, "", "人脉ID无效"},
      {"id with a blank", std::string(" ") + kPerson, "custom", 30, "", "人脉ID无效"},
      {"id without hyphens", "6ba7b8109dad11d180b400c04fd430c8", "custom", 30, "", "人脉ID无效"},
      {"unknown mode", kPerson, "Paused", 30, "", "维护模式无效"},
      {"paused still needs an interval", kPerson, "paused", 0, "", "联系周期需要为1至365天"},
      {"snooze now", kPerson, "custom", 30, "2025-05-01T02:00:00Z", "稍后提醒时间无效"},
      {"snooze in the past", kPerson, "custom", 30, "2025-05-01T09:59:59+08:00",
       "稍后提醒时间无效"},
      {"snooze not a date-time", kPerson, "custom", 30, "2025-05-02", "稍后提醒时间无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectResult(Validate(Cadence{c.personId, c.mode, c.interval, c.snoozedUntil, false}, kNow),
                 c.want);
  }
}

TEST(CadenceRulesTest, DefaultsToTheCurrentTime) {
  // This overload reads the real clock, so the two dates lie far enough on either side of it for
  // the outcome to stay the same whenever the test runs.
  expectResult(Validate(Cadence{kPerson, "custom", 30, "2000-01-01T00:00:00Z", true}),
               "稍后提醒时间无效");
  expectResult(Validate(Cadence{kPerson, "custom", 30, "9999-01-01T00:00:00Z", true}), nullptr);
}

// Must pass every rule at kNow as it stands, since the table's edits build on it; its time equals
// kNow, and the empty method is allowed because the kind is "note".
RecordInput validRecord() {
  return {kRequest, kPerson, "note", "聊了合作", "2025-05-01T02:00:00.000Z", "", "", ""};
}

TEST(RecordInputRulesTest, RulesInOrder) {
  struct Case {
    const char* what;
    // A plain function pointer accepts only lambdas without captures; kPerson can still be used in
    // them because it has static storage.
    void (*edit)(RecordInput&);
    const char* want;
  };
  // Rows follow the order of the rules. The blank content includes U+3000, the ideographic space,
  // so trimming has to cover more than ASCII. The 5000 and 200 limits are tested with three-byte
  // characters, which would fail if bytes were counted.
  const Case cases[] = {
      {"note without a method", [](RecordInput&) {}, nullptr},
      {"contact with a method", [](RecordInput& r) { r.kind = "contact"; r.method = "visit"; },
       nullptr},
      {"bad request id", [](RecordInput& r) { r.requestId = "r1"; }, "记录或人脉ID无效"},
      {"braced person id",
       [](RecordInput& r) { r.personId = std::string("{") + kPerson + "}"; },
       "记录或人脉ID无效"},
      {"unknown kind", [](RecordInput& r) { r.kind = "memo"; }, "记录类型无效"},
      {"blank content", [](RecordInput& r) { r.content = " \u3000\n"; },
       "记录内容需要1至5000个字符"},
      {"5000 characters", [](RecordInput& r) { r.content = repeat("记", 5000); }, nullptr},
      {"5001 characters counted untrimmed",
       [](RecordInput& r) { r.content = repeat("记", 4999) + "  "; },
       "记录内容需要1至5000个字符"},
      {"occurred 60 s ahead", [](RecordInput& r) { r.occurredAt = "2025-05-01T02:01:00Z"; },
       nullptr},
      {"occurred 61 s ahead", [](RecordInput& r) { r.occurredAt = "2025-05-01T02:01:01Z"; },
       "联系时间无效或晚于现在"},
      {"occurred just over 60 s ahead",
       [](RecordInput& r) { r.occurredAt = "2025-05-01T02:01:00.001Z"; },
       "联系时间无效或晚于现在"},
      {"occurred not a date-time", [](RecordInput& r) { r.occurredAt = ""; },
       "联系时间无效或晚于现在"},
      {"contact without a method", [](RecordInput& r) { r.kind = "contact"; },
       "联系方式无效"},
      {"contact by e-mail", [](RecordInput& r) { r.kind = "contact"; r.method = "email"; },
       "联系方式无效"},
      {"reminder at now",
       [](RecordInput& r) { r.reminderAt = "2025-05-01T02:00:00Z"; r.reminderTitle = "回电"; },
       "提醒时间需要晚于现在"},
      {"reminder not a date-time",
       [](RecordInput& r) { r.reminderAt = "明天"; r.reminderTitle = "回电"; },
       "提醒时间需要晚于现在"},
      {"reminder without title",
       [](RecordInput& r) { r.reminderAt = "2025-05-02T02:00:00Z"; r.reminderTitle = " "; },
       "提醒事项需要1至200个字符"},
      {"reminder title of 201",
       [](RecordInput& r) {
         // The time must be valid here, or the reminder time rule would answer before the title is
         // reached.
         r.reminderAt = "2025-05-02T02:00:00Z";
         r.reminderTitle = repeat("回", 201);
       },
       "提醒事项需要1至200个字符"},
      {"reminder ok",
       [](RecordInput& r) {
         // Both limits at once: the earliest tested time after kNow and the longest title allowed.
         r.reminderAt = "2025-05-01T02:00:00.001Z";
         r.reminderTitle = repeat("回", 200);
       },
       nullptr},
      {"title ignored without reminder", [](RecordInput& r) { r.reminderTitle = repeat("回", 201); },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each row keeps one edit from leaking into the next.
    RecordInput r = validRecord();
    c.edit(r);
    // Copied after the edit, so the comparison below covers Validate alone.
    const RecordInput before = r;
    expectResult(Validate(r, kNow), c.want);
    EXPECT_EQ(encode(r), encode(before));  // nothing is changed
  }
}

}  // namespace
}  // namespace corvane::engagement
