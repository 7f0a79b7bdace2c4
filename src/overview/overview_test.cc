/*
 * Pins the exact JSON text of the overview records in both directions: key order, defaults for
 * absent keys, the one key that may be left out, and refusal of wrongly typed values inside nested
 * lists and objects.
 */
#include <string>

#include <gtest/gtest.h>

#include "overview/records.h"

namespace corvane::overview {
namespace {

// Missing and empty `tags` both lead to no key at all, while unknown days stay as an explicit
// null. The third case has 0 days, which must be written as 0 and not taken for unknown.
TEST(OverviewRecords, NodeOmitsTagsWhenNoneAndKeepsNullDays) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"id":"n1","x":1.5,"y":-2})",
       R"({"id":"n1","kind":"","name":"","subtitle":"","initial":"","lastContactDays":null,"x":1.5,"y":-2.0})"},
      {R"({"id":"n1","tags":[],"lastContactDays":null,"x":0,"y":0})",
       R"({"id":"n1","kind":"","name":"","subtitle":"","initial":"","lastContactDays":null,"x":0.0,"y":0.0})"},
      {R"({"id":"n1","kind":"person","tags":["投资","医疗"],"lastContactDays":0,"color":"red","x":3,"y":4})",
       R"({"id":"n1","kind":"person","name":"","subtitle":"","initial":"","tags":["投资","医疗"],)"
       R"("lastContactDays":0,"x":3.0,"y":4.0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto node = decodeJson<Node>(c.in);
    ASSERT_TRUE(node) << node.error().text();
    // Coordinates are doubles, so the integer 3 in the input comes back as 3.0.
    EXPECT_EQ(encode(*node).dump(), c.out);
  }
}

// The input fills only some keys at each level, so the output shows both that given values survive
// and what stands in for the rest.
TEST(OverviewRecords, ViewModelRoundTrip) {
  auto vm = decodeJson<ViewModel>(R"({
    "selectedId": "n1",
    "nodes": [{"id": "n1", "lastContactDays": 12, "x": 10, "y": 20}],
    "followUps": [{"id": "f1", "personId": "p1", "lastContactDays": 30, "reason": "超过一个月未联系"}],
    "opportunities": [{"id": "o1", "title": "融资对接", "candidates": ["李四"]}],
    "quickText": "明天和李四吃饭",
    "parsedDraft": {"person": "李四", "event": "吃饭"}
  })");
  ASSERT_TRUE(vm) << vm.error().text();
  EXPECT_EQ((*vm->nodes)[0].lastContactDays, 12);
  const Json out = encode(*vm);
  // `edges` is absent from the input and is written as null, not as an empty list.
  EXPECT_EQ(out["edges"], nullptr);
  EXPECT_EQ(out["followUps"][0].dump(),
            R"({"id":"f1","personId":"p1","name":"","role":"","initial":"","lastContactDays":30,)"
            R"("reason":"超过一个月未联系"})");
  // Both lists are optional, but `candidates` was given and `tags` was not, so only the latter is
  // null; absent texts become empty.
  EXPECT_EQ(out["opportunities"][0].dump(),
            R"({"id":"o1","title":"融资对接","tags":null,"owner":"","createdAgo":"",)"
            R"("candidates":["李四"],"path":"","relation":""})");
  EXPECT_EQ(out["parsedDraft"].dump(), R"({"person":"李四","organization":"","event":"吃饭","reminder":""})");
  EXPECT_EQ(encode(Edge{}).dump(), R"({"id":"","sourceId":"","targetId":"","label":"","strength":""})");
  // `parsedDraft` is a plain member, not an optional, so even a default view model writes it as an
  // object with empty texts.
  EXPECT_EQ(encode(ViewModel{}).dump(),
            R"({"selectedId":"","nodes":null,"edges":null,"followUps":null,"opportunities":null,)"
            R"("quickText":"","parsedDraft":{"person":"","organization":"","event":"","reminder":""},"demo":false})");
}

// One bad value deep inside a list fails the whole view model; the element is not skipped. The
// bodies cover scalars of the wrong type, a fractional day count, text for a list, a number for a
// node and an array for an object.
TEST(OverviewRecords, WrongTypesFail) {
  for (const char* body : {R"({"nodes":[{"x":"1"}]})", R"({"nodes":[{"lastContactDays":1.5}]})",
                           R"({"nodes":[{"tags":"a"}]})", R"({"nodes":[7]})",
                           R"({"followUps":[{"lastContactDays":"3"}]})", R"({"parsedDraft":[]})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(decodeJson<ViewModel>(body));
  }
}

}  // namespace
}  // namespace corvane::overview
