/*
 * Tests the relationship network's JSON records and the validation of a personal relationship. The
 * record tests decode literals and compare the encoded result, which shows unknown keys dropped
 * and absent values written as null or empty text. The rule tests start from a valid relationship,
 * change a little at a time and compare the message returned. They pass a fixed current time where
 * a date matters, so their results do not depend on the day they run.
 */
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "network/records.h"
#include "network/rules.h"
#include "support/repeat.h"

namespace corvane::network {
namespace {

using namespace std::chrono;
using corvane::testing::repeat;

// Turns success into an empty text, so the tables can use "" for a record that passes.
std::string messageOf(const Status& s) { return s ? "" : s.error().text(); }

// Validation demands UUIDs, hence these two; the record tests get by with ids such as "p1" because
// decoding does not check their form.
constexpr const char* kPerson = "5b0d6c1e-8f7a-4c39-9d1e-2a4b6c8d0e1f";
constexpr const char* kIntroducer = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";

// ---- records ----

TEST(NetworkRecords, WorkspacePassesThroughWithNulls) {
  // Mixes the ways a value can be absent: the first person has no myLastContact key, the second
  // has acquaintances set to null, and followUps is missing altogether. The role of currentUser
  // and the since of an acquaintance are keys the records do not know.
  auto ws = decodeJson<NetworkWorkspace>(R"({
    "currentUser": {"id": "u1", "name": "张三", "role": "admin"},
    "members": [{"id": "u1", "name": "张三"}],
    "people": [
      {"id": "p1", "name": "李四", "ownerId": "u1", "access": "protected",
       "acquaintances": [{"id": "u1", "name": "张三", "strength": "close", "since": 3}]},
      {"id": "p2", "name": "王五", "myLastContact": "2026-12-01T08:00:00+08:00", "acquaintances": null}
    ],
    "edges": [{"id": "e1", "sourceId": "p1", "targetId": "p2", "label": "引荐"}]
  })");
  ASSERT_TRUE(ws) << ws.error().text();
  const auto& people = *ws->people;
  // A missing contact time stays distinct from an empty text, and is written back below as null.
  EXPECT_FALSE(people[0].myLastContact.has_value());
  EXPECT_EQ(people[1].myLastContact, "2026-12-01T08:00:00+08:00");
  EXPECT_EQ((*people[0].acquaintances)[0].strength, "close");
  EXPECT_FALSE(ws->followUps.has_value());

  const Json out = encode(*ws);
  // The role given in the input is gone.
  EXPECT_EQ(out["currentUser"].dump(), R"({"id":"u1","name":"张三"})");
  EXPECT_EQ(out["people"][0].dump(),
            R"({"id":"p1","name":"李四","company":"","role":"","ownerId":"u1","ownerName":"",)"
            R"("myLastContact":null,"acquaintances":[{"id":"u1","name":"张三","strength":"close"}],)"
            R"("access":"protected"})");
  // A null list stays null instead of turning into an empty array.
  EXPECT_EQ(out["people"][1]["acquaintances"], nullptr);
  EXPECT_EQ(out["edges"][0].dump(), R"({"id":"e1","sourceId":"p1","targetId":"p2","label":"引荐"})");
  EXPECT_EQ(out["followUps"], nullptr);
  // A default record writes all its texts as empty strings, with no nulls.
  EXPECT_EQ(encode(NetworkFollowUp{}).dump(),
            R"({"id":"","personId":"","personName":"","title":"","dueAt":""})");

  // Each body has one wrong type: a number for a text, an object for a list, a text for an object.
  // The first two sit inside a person, showing that a nested failure fails the whole workspace.
  for (const char* body : {R"({"people":[{"myLastContact":20261201}]})",
                           R"({"people":[{"acquaintances":{"id":"u1"}}]})",
                           R"({"currentUser":"u1"})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeJson<NetworkWorkspace>(body));
  }
}

TEST(NetworkRecords, PersonalRelationshipRoundTrip) {
  auto r = decodeJson<PersonalRelationship>(
      R"({"personId":"p1","exists":true,"strength":"familiar","metOn":"2026-03-01","owner":"x"})");
  // The unknown owner key is dropped, while texts missing from the input return as empty strings.
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(encode(*r).dump(),
            R"({"personId":"p1","exists":true,"strength":"familiar","source":"","introducerId":"",)"
            R"("metOn":"2026-03-01","privateNote":""})");
  // The text "true" is not converted to a boolean.
  EXPECT_FALSE(decodeJson<PersonalRelationship>(R"({"exists":"true"})"));
}

// ---- Validate ----

PersonalRelationship validRelationship() {
  // Fields not named here stay empty, and the "valid" row shows that introducer, date and note may
  // be left so.
  return PersonalRelationship{.personId = kPerson, .strength = "familiar", .source = "工作认识"};
}

TEST(NetworkRules, ValidateFailuresInOrder) {
  // Fixed at 10:00 on 16 December, this puts midnight of the 17th 14 hours ahead, which passes,
  // and midnight of the 18th 38 hours ahead, which is refused. The length rows use characters of
  // three UTF-8 bytes, so 50 of them are 150 bytes and still pass: this limit counts characters,
  // not bytes as the identity rules do.
  const auto now = sys_days{2026y / December / 16} + hours(10);
  struct Case {
    const char* what;
    std::function<void(PersonalRelationship&)> change;
    const char* message;
  } cases[] = {
      {"valid", [](PersonalRelationship&) {}, ""},
      {"person id in braces", [](PersonalRelationship& r) { r.personId = std::string("{") + kPerson + "}"; }, ""},
      {"person id as URN", [](PersonalRelationship& r) { r.personId = std::string("URN:UUID:") + kPerson; }, ""},
      {"person id not a UUID", [](PersonalRelationship& r) { r.personId = "p1"; }, "人脉标识无效"},
      {"person id with blanks", [](PersonalRelationship& r) { r.personId = std::string(" ") + kPerson; }, "人脉标识无效"},
      {"person id checked first", [](PersonalRelationship& r) { r.personId = ""; r.strength = ""; }, "人脉标识无效"},
      {"capitalised strength", [](PersonalRelationship& r) { r.strength = "Close"; }, "请选择熟悉程度"},
      {"strength is not trimmed", [](PersonalRelationship& r) { r.strength = "close "; }, "请选择熟悉程度"},
      {"50-char source", [](PersonalRelationship& r) { r.source = repeat("源", 50); }, ""},
      {"51-char source", [](PersonalRelationship& r) { r.source = repeat("源", 51); }, "关系说明不能超过允许长度"},
      {"500-char note", [](PersonalRelationship& r) { r.privateNote = repeat("记", 500); }, ""},
      {"501-char note", [](PersonalRelationship& r) { r.privateNote = repeat("记", 501); }, "关系说明不能超过允许长度"},
      {"introducer is the person", [](PersonalRelationship& r) { r.introducerId = kPerson; }, "介绍人无效"},
      {"introducer not a UUID", [](PersonalRelationship& r) { r.introducerId = "abc"; }, "介绍人无效"},
      {"introducer is not trimmed", [](PersonalRelationship& r) { r.introducerId = std::string(kIntroducer) + " "; },
       "介绍人无效"},
      {"other introducer", [](PersonalRelationship& r) { r.introducerId = kIntroducer; }, ""},
      {"one-digit month", [](PersonalRelationship& r) { r.metOn = "2026-1-05"; }, "认识时间无效"},
      {"thirtieth of February", [](PersonalRelationship& r) { r.metOn = "2024-02-30"; }, "认识时间无效"},
      {"leap day", [](PersonalRelationship& r) { r.metOn = "2024-02-29"; }, ""},
      {"date and time", [](PersonalRelationship& r) { r.metOn = "2026-12-01T00:00:00Z"; }, "认识时间无效"},
      {"today", [](PersonalRelationship& r) { r.metOn = "2026-12-16"; }, ""},
      {"tomorrow", [](PersonalRelationship& r) { r.metOn = "2026-12-17"; }, ""},
      {"two days ahead", [](PersonalRelationship& r) { r.metOn = "2026-12-18"; }, "认识时间无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each row, because Validate may trim the texts and the row's change must
    // not leak into the next.
    PersonalRelationship r = validRelationship();
    c.change(r);
    EXPECT_EQ(messageOf(Validate(r, now)), c.message);
  }
}

TEST(NetworkRules, ValidateTrimsOnlySourceAndNote) {
  // The source has 52 characters before trimming and 50 after, so it passes only if trimming comes
  // before the length check.
  PersonalRelationship r{.personId = kPerson, .strength = "close",
                         .source = "\u3000" + repeat("源", 50) + " ", .introducerId = "",
                         .metOn = "2026-12-17", .privateNote = " 老同学 \n"};
  // Midnight exactly: tomorrow is 24 hours ahead, which is still allowed.
  ASSERT_TRUE(Validate(r, sys_days{2026y / December / 16}));
  EXPECT_EQ(r.source, repeat("源", 50));
  EXPECT_EQ(r.privateNote, "老同学");
  // These two values must come through validation unchanged.
  EXPECT_EQ(r.personId, kPerson);
  EXPECT_EQ(r.metOn, "2026-12-17");

  // A failure before the trimming step leaves the texts as they were.
  PersonalRelationship early{.personId = kPerson, .strength = "", .source = " 活动 "};
  EXPECT_EQ(messageOf(Validate(early)), "请选择熟悉程度");
  EXPECT_EQ(early.source, " 活动 ");
}

}  // namespace
}  // namespace corvane::network
