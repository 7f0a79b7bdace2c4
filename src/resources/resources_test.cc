/*
 * Pins down the JSON form of the resource records and the rules that clean and check resource
 * input. The record tests decode or build a value and compare the encoded text exactly, so key
 * order and null lists count. The rule tests are mostly tables: each failure case starts from a
 * fresh valid record, applies one change and compares the resulting message, where an empty
 * message means the record was accepted. Separate checks cover the values that normalization
 * writes back.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/records.h"
#include "resources/rules.h"
#include "support/repeat.h"

namespace corvane::resources {
namespace {

using Tags = std::vector<std::string>;
using corvane::testing::repeat;

// Maps success to the empty string, so one table can hold accepted and refused cases side by side.
std::string messageOf(const Status& s) { return s ? "" : s.error().text(); }

// ---- records ----

TEST(ResourceRecords, WorkspaceKeepsPathsAndNullLists) {
  // The input mixes the decoding cases on purpose: an explicit null (tags of r1), an unknown key
  // (hot), and keys left out, such as the candidate's tags and interactions.
  auto ws = decodeJson<Workspace>(R"({
    "resources": [{"id": "r1", "type": "supply", "title": "算力", "tags": null, "hot": 1}],
    "selectedResourceId": "r1",
    "candidates": [{
      "id": "c1", "name": "王五", "score": 87, "reasons": ["同行业"],
      "pathNodes": [{"id": "m1", "name": "我"}, {"id": "c1", "name": "王五", "subtitle": "CTO"}],
      "pathSteps": [{"label": "同事", "verified": true}]
    }],
    "demo": true
  })");
  ASSERT_TRUE(ws) << ws.error().text();
  // The assertion above has to stop the test first, since reading the value of a failed decode
  // would be invalid.
  const Candidate& c = (*ws->candidates)[0];
  EXPECT_EQ(c.score, 87);
  // A missing list stays unset, which is distinct from an empty list and is written back as null
  // below.
  EXPECT_FALSE(c.tags.has_value());
  EXPECT_FALSE(c.interactions.has_value());
  ASSERT_EQ(c.pathNodes->size(), 2u);
  EXPECT_TRUE((*c.pathSteps)[0].verified);
  const Json out = encode(*ws);
  // Comparing the dumped text also fixes the key order. The unknown key is gone, and texts missing
  // from the input appear as empty strings.
  EXPECT_EQ(out["resources"][0].dump(),
            R"({"id":"r1","type":"supply","title":"算力","description":"","industry":"","region":"",)"
            R"("status":"","ownerPersonId":"","ownerName":"","updatedAt":"","tags":null})");
  // Checks nested records too: the first path node had no subtitle and the candidate no company,
  // yet both keys are written.
  EXPECT_EQ(out["candidates"][0].dump(),
            R"({"id":"c1","name":"王五","company":"","role":"","initial":"","score":87,"tags":null,)"
            R"("summary":"","reasons":["同行业"],"pathNodes":[{"id":"m1","name":"我","subtitle":"","initial":""},)"
            R"({"id":"c1","name":"王五","subtitle":"CTO","initial":""}],)"
            R"("pathSteps":[{"label":"同事","verified":true}],"interactions":null})");
  EXPECT_EQ(out["selectedCandidateId"], "");
  EXPECT_EQ(out["demo"], true);
}

TEST(ResourceRecords, InputsEncodeEveryKeyAndWrongTypesFail) {
  EXPECT_EQ(encode(SaveInput{}).dump(),
            R"({"type":"","title":"","description":"","industry":"","region":"","status":"",)"
            R"("ownerPersonId":"","tags":null})");
  EXPECT_EQ(encode(IntroductionInput{}).dump(),
            R"({"resourceId":"","candidatePersonId":"","contactMethod":"","purpose":"","title":"",)"
            R"("scheduledAt":"","ownerName":"","notes":""})");
  EXPECT_EQ(encode(IntroductionResult{.id = "i1", .followUpTaskId = "f1"}).dump(),
            R"({"id":"i1","followUpTaskId":"f1","status":"","createdAt":""})");
  // Four mismatches: text for an integer, a fraction for an integer, text for a boolean, and text
  // for a list. Each sits inside a list element, so this also shows that one bad nested value
  // fails the whole workspace.
  for (const char* body : {R"({"candidates":[{"score":"87"}]})", R"({"candidates":[{"score":87.5}]})",
                           R"({"candidates":[{"pathSteps":[{"verified":"yes"}]}]})",
                           R"({"resources":[{"tags":"a,b"}]})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeJson<Workspace>(body));
  }
}

// ---- tags ----

TEST(ResourceRules, NormalizeTags) {
  // The boundary cases work in pairs: 25 characters are dropped while 24 are kept, and a ninth
  // distinct tag is lost while blanks and repeats cost nothing.
  struct Case {
    const char* what;
    Tags in;
    Tags want;
  } cases[] = {
      {"nine distinct keep the first eight",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"overlong tag dropped, not cut", {repeat("标", 25), repeat("签", 24)}, {repeat("签", 24)}},
      {"surrounding spaces count once", {" 医疗 ", "医疗", "\u3000医疗"}, {"医疗"}},
      {"case is significant", {"AI", "ai"}, {"AI", "ai"}},
      {"skipped entries do not use up the eight",
       {"", " ", "a", "a", "b", "c", "d", "e", "f", "g", "h", "i"},
       {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"empty stays empty", {}, {}},
  };
  // In the twelve-entry case two blanks and the second "a" are skipped, "a" to "h" fill the eight
  // places, and "i" is left out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(normalizeTags(c.in), c.want);
  }
}

// ---- SaveInput ----

TEST(ResourceRules, SaveFillsDefaults) {
  // "Supply" differs from the known code only in case and still falls back to "demand", so set
  // lookups are exact. Of the three tags, the second repeats the first once trimmed and the third
  // is empty.
  SaveInput in{.type = "Supply", .title = " 算力资源 ", .description = "GPU 集群", .industry = " 科技 ",
               .status = "open", .tags = Tags{" 云 ", "云", ""}};
  ASSERT_TRUE(NormalizeAndValidate(in));
  EXPECT_EQ(in.type, "demand");
  EXPECT_EQ(in.status, "active");
  EXPECT_EQ(in.title, "算力资源");
  EXPECT_EQ(in.industry, "科技");
  EXPECT_EQ(in.tags, Tags{"云"});

  // The counterpart: known values must survive, which shows that the defaults do not overwrite
  // valid input.
  SaveInput kept{.type = "supply", .title = "t", .description = "d", .status = "matched"};
  ASSERT_TRUE(NormalizeAndValidate(kept));
  EXPECT_EQ(kept.type, "supply");
  EXPECT_EQ(kept.status, "matched");
  // An absent tag list leaves as an empty list.
  EXPECT_EQ(kept.tags, Tags{});
}

TEST(ResourceRules, SaveFailures) {
  // 120 characters pass and 121 fail. As "资" takes three bytes in UTF-8, a limit counted in bytes
  // would already refuse the 120-character title.
  struct Case {
    const char* what;
    std::function<void(SaveInput&)> change;
    const char* message;
  } cases[] = {
      {"blank title", [](SaveInput& in) { in.title = "\u3000"; }, "请输入资源标题"},
      {"120-char title", [](SaveInput& in) { in.title = repeat("资", 120); }, ""},
      {"121-char title", [](SaveInput& in) { in.title = repeat("资", 121); }, "资源标题不能超过 120 个字"},
      {"empty description", [](SaveInput& in) { in.description = ""; }, "请输入详细说明"},
      {"501-char description", [](SaveInput& in) { in.description = repeat("说", 501); }, "详细说明不能超过 500 个字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew on each pass so that one case's change cannot leak into the next. The type and
    // status left out here are filled by the defaults.
    SaveInput in{.title = "需求", .description = "说明", .tags = Tags{"x"}};
    c.change(in);
    EXPECT_EQ(messageOf(NormalizeAndValidate(in)), c.message);
  }
}

// ---- IntroductionInput ----

TEST(ResourceRules, Introduction) {
  // Changes are made before normalization, so the resource id of one space tests that trimming
  // comes before the emptiness check.
  struct Case {
    const char* what;
    std::function<void(IntroductionInput&)> change;
    const char* message;
  } cases[] = {
      {"valid", [](IntroductionInput&) {}, ""},
      {"no resource", [](IntroductionInput& in) { in.resourceId = " "; }, "请选择资源和对接候选人"},
      {"no candidate", [](IntroductionInput& in) { in.candidatePersonId = ""; }, "请选择资源和对接候选人"},
      {"progress channel is not a contact method", [](IntroductionInput& in) { in.contactMethod = "email"; },
       "请选择有效的联系方式"},
      {"label is not a contact method", [](IntroductionInput& in) { in.contactMethod = "微信引荐"; },
       "请选择有效的联系方式"},
      {"empty title", [](IntroductionInput& in) { in.title = ""; }, "请输入对接标题"},
      {"200-char title", [](IntroductionInput& in) { in.title = repeat("对", 200); }, ""},
      {"201-char title", [](IntroductionInput& in) { in.title = repeat("对", 201); }, "对接标题不能超过 200 个字"},
      {"bare date", [](IntroductionInput& in) { in.scheduledAt = "2026-12-20"; }, "请选择有效的计划时间"},
      {"501-char notes", [](IntroductionInput& in) { in.notes = repeat("备", 501); }, "对接备注不能超过 500 个字"},
      {"purpose unchecked", [](IntroductionInput& in) { in.purpose = repeat("目", 2000); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IntroductionInput in{.resourceId = "r1", .candidatePersonId = "c1", .contactMethod = "meeting",
                         .title = "约见", .scheduledAt = "2026-12-20T06:00:00.000Z"};
    c.change(in);
    EXPECT_EQ(messageOf(NormalizeAndValidate(in)), c.message);
  }

  // Every padded field must come back trimmed. The ideographic space as owner trims to nothing and
  // so becomes "我", and the schedule keeps its +08:00 offset as written, not converted to UTC.
  IntroductionInput in{.resourceId = " r1 ", .candidatePersonId = "c1", .contactMethod = " phone ",
                       .title = "电话", .scheduledAt = " 2026-12-20T14:00:00+08:00 ", .ownerName = "\u3000"};
  ASSERT_TRUE(NormalizeAndValidate(in));
  EXPECT_EQ(in.resourceId, "r1");
  EXPECT_EQ(in.contactMethod, "phone");
  EXPECT_EQ(in.scheduledAt, "2026-12-20T14:00:00+08:00");
  EXPECT_EQ(in.ownerName, "我");
}

}  // namespace
}  // namespace corvane::resources
