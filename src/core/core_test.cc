#include <thread>

#include <gtest/gtest.h>

#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_text.h"

namespace corvane::testrec {

struct Ref {
  std::string id;
  std::string name;
};
CORVANE_RECORD(Ref, id, name)
CORVANE_RECORD_TEXT(Ref, id, name)

struct Rec {
  std::string name;
  std::int64_t count = 0;
  double score = 0;
  bool active = false;
  std::optional<std::vector<std::string>> tags;
  std::optional<Ref> ref;
  Ref owner;
};
CORVANE_RECORD(Rec, name, count, score, active, tags, ref, owner)
CORVANE_RECORD_TEXT(Rec, name, count, score, active, tags, ref, owner)

}  // namespace corvane::testrec

namespace corvane {
namespace {

using testrec::Rec;

TEST(Json, DecodeDropsUnknownKeysAndLeavesMissingOrNullUnset) {
  auto r = decodeJson<Rec>(R"({"zzz":1,"name":"甲","count":null,"tags":null,"owner":{"id":"o1","x":2}})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->name, "甲");
  EXPECT_EQ(r->count, 0);
  EXPECT_FALSE(r->tags.has_value());
  EXPECT_FALSE(r->ref.has_value());
  EXPECT_EQ(r->owner.id, "o1");
  // Re-encoding writes every key in declared order, unset ones included.
  EXPECT_EQ(encode(*r).dump(),
            R"({"name":"甲","count":0,"score":0.0,"active":false,"tags":null,"ref":null,"owner":{"id":"o1","name":""}})");
}

TEST(Json, WrongTypesAreDecodeFailures) {
  for (const char* body : {R"({"name":1})", R"({"count":"1"})", R"({"count":1.5})", R"({"active":1})",
                           R"({"tags":"a"})", R"({"owner":[]})", "[]", "", "{"}) {
    SCOPED_TRACE(body);
    auto r = decodeJson<Rec>(body);
    EXPECT_FALSE(r);
  }
}

TEST(Json, NullTopLevelListStaysAbsentAndEmptyStaysEmpty) {
  auto absent = decodeJson<std::optional<std::vector<Rec>>>("null");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  auto empty = decodeJson<std::optional<std::vector<Rec>>>("[]");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->has_value());
  EXPECT_TRUE((*empty)->empty());
  EXPECT_EQ(encode(*absent).dump(), "null");
  EXPECT_EQ(encode(*empty).dump(), "[]");
}

TEST(Json, BodyEscapesHtmlCharactersAndEndsWithLineFeed) {
  Json j = Json::object();
  j["note"] = "<b>&</b> \u2028";
  j["id"] = "";
  EXPECT_EQ(encodeBody(j), "{\"note\":\"\\u003cb\\u003e\\u0026\\u003c/b\\u003e \\u2028\",\"id\":\"\"}\n");
}

TEST(Json, TextEncodingMatchesTheTreeEncoding) {
  // encodeText skips the tree for big answers; it must write the very same
  // bytes as dumpEscaped(encode(...)).
  const std::string texts[] = {
      "",
      "甲乙 plain",
      "<b>&</b> \"q\" \\ /",
      "line\nfeed\ttab\r\b\f\x01\x1f\x7f",
      "sep \u2028 \u2029 end",
      "emoji 😀 and 4-byte 𠀀",
      "bad \xff byte",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    Rec r;
    r.name = t;
    r.count = -42;
    r.score = 2.5;
    r.active = true;
    r.tags = std::vector<std::string>{t, "", "x"};
    r.ref = testrec::Ref{t, "n"};
    r.owner = testrec::Ref{"o", t};
    EXPECT_EQ(encodeText(r), dumpEscaped(encode(r)));
    const std::optional<std::vector<Rec>> list = std::vector<Rec>{r, Rec{}};
    EXPECT_EQ(encodeText(list), dumpEscaped(encode(list)));
  }
  EXPECT_EQ(encodeText(std::optional<std::vector<Rec>>{}), "null");
  EXPECT_EQ(encodeText(Rec{}), dumpEscaped(encode(Rec{})));
}

TEST(Error, IsSeesThroughFailuresAndWraps) {
  Error sentinel = Error::sentinel("identity.session_expired", "登录状态已失效");
  Error f = Error::failure("CV_SESSION_EXPIRED", sentinel);
  EXPECT_EQ(f.text(), "[CV_SESSION_EXPIRED]");
  EXPECT_TRUE(f.is("identity.session_expired"));
  Error w = Error::wrap("outer", f);
  EXPECT_TRUE(w.is("identity.session_expired"));
  EXPECT_EQ(w.findCoded()->code(), "CV_SESSION_EXPIRED");
  EXPECT_FALSE(Error::failure("CV_FORBIDDEN").is("identity.session_expired"));
}

TEST(Context, CancellationWinsOverDeadlineAndReachesChildren) {
  Context root = Context::background();
  EXPECT_FALSE(root.done());
  Context parent = root.withCancel();
  Context child = parent.withTimeout(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(child.err());
  EXPECT_TRUE(child.err()->is(kErrDeadlineExceeded));
  parent.cancel();
  EXPECT_TRUE(child.err()->is(kErrCanceled));
  root.cancel();  // background cannot be cancelled
  EXPECT_FALSE(root.done());
}

}  // namespace
}  // namespace corvane
