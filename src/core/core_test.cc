#include <thread>

#include <gtest/gtest.h>

#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_reader.h"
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

// A record that extends one with a text mapping but has none of its own.
struct WiderRef : Ref {
  std::string extra;
};
CORVANE_RECORD(WiderRef, id, name, extra)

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
      // long enough for the sixteen-byte scan, special bytes after a plain run
      std::string(20, 'x') + "<&>\"\\\x01" + std::string(17, 'y') + "\u2028\xff中文" + std::string(33, 'z'),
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

// Decodes `text` through the tree and through the text reader and checks
// that they agree: the same values, or failures with the same text (which
// names the key). Returns whether the reader took the text itself.
template <class T>
bool decodesAlike(const std::string& text) {
  const Result<T> tree = decodeJson<T>(text);
  const Result<T> both = decodeText<T>(text);
  EXPECT_EQ(both.has_value(), tree.has_value());
  if (tree && both) {
    EXPECT_EQ(encodeText(*both), encodeText(*tree));
  } else if (!tree && !both) {
    EXPECT_EQ(both.error().text(), tree.error().text());
  }
  T direct{};
  const bool taken = json_detail::readText(text, direct, TextValues::kExactlyOne);
  if (taken) {
    EXPECT_TRUE(tree.has_value()) << "the reader took text the tree refuses";
    if (tree) {
      EXPECT_EQ(encodeText(direct), encodeText(*tree));
    }
  }
  return taken;
}

TEST(Json, TextReadingAgreesWithTheTree) {
  // taken: the reader decodes the text itself (the fast path for answers);
  // otherwise it leaves the text to the tree, which decides.
  struct Case {
    std::string text;
    bool taken;
  };
  const std::string deep = "{\"x\":" + std::string(100, '[') + std::string(100, ']') + ",\"name\":\"a\"}";
  const Case records[] = {
      // missing or null leaves unset, unknown keys dropped
      {R"({"zzz":1,"name":"甲","count":null,"tags":null,"owner":{"id":"o1","x":2}})", true},
      {R"({"ref":null,"owner":null,"score":null,"active":null})", true},
      {R"({ "name" : "a" ,	"count" : 3 ,"tags":["a",null,""],"ref":{"id":"r"}}  )" "\n", true},
      {"null", true},
      {"{}", true},
      // unknown keys are still validated
      {R"({"x":[1,{"y":"\u00e9","z":[true,false,null,-1.5e3]}],"name":"a"})", true},
      {R"({"x":[1,}})", false},
      {"{\"x\":\"\xff\"}", false},
      {"{\"\xff\":1}", false},
      {R"({"x":tru})", false},
      {deep, false},  // too deep to skip in one pass: the tree decides
      // wrong types fail, naming the key
      {R"({"name":1})", false},
      {R"({"count":"1"})", false},
      {R"({"count":1.5})", false},
      {R"({"count":1e2})", false},
      {R"({"count":18446744073709551616})", false},
      {R"({"active":1})", false},
      {R"({"tags":"a"})", false},
      {R"({"tags":[1]})", false},
      {R"({"owner":[]})", false},
      {R"({"ref":{"id":5}})", false},
      {"[]", false},
      {"", false},
      {"{", false},
      {"  ", false},
      // strings: escapes, surrogates, UTF-8, control characters
      {R"({"name":"\u003c\ud83d\ude00\n\"\\\/\b\f\r\t\u0000\u00E9"})", true},
      {"{\"name\":\"甲乙 😀 \x7f\"}", true},
      {R"({"n\u0061me":"key with an escape"})", true},
      {R"({"name":"\ud800"})", false},
      {R"({"name":"\ud800\u0041"})", false},
      {R"({"name":"\udc00x"})", false},
      {R"({"name":"\x"})", false},
      {R"({"name":"\u00g0"})", false},
      {"{\"name\":\"a\tb\"}", false},
      {"{\"name\":\"\xc0\xaf\"}", false},          // overlong
      {"{\"name\":\"\xed\xa0\x80\"}", false},      // surrogate
      {"{\"name\":\"\xf4\x90\x80\x80\"}", false},  // beyond U+10FFFF
      {"{\"name\":\"\xe4\xb8\"}", false},          // cut short
      {R"({"name":"open)", false},
      // long strings: special bytes after a sixteen-byte plain run
      {"{\"name\":\"" + std::string(40, 'a') + "\\n" + std::string(15, 'b') + "中" + std::string(30, 'c') + "\"}", true},
      {"{\"name\":\"" + std::string(40, 'a') + "\x01\"}", false},
      {"{\"name\":\"" + std::string(40, 'a') + "\xff" + std::string(20, 'a') + "\"}", false},
      {"{\"" + std::string(30, 'k') + "\":\"" + std::string(40, 'a') + "\"}", true},
      // numbers
      {R"({"count":-0,"score":-0.0})", true},
      {R"({"count":18446744073709551615})", true},
      {R"({"count":-9223372036854775808})", true},
      {R"({"score":1E2,"count":7})", true},
      {R"({"score":12345678901234567890123})", true},
      {R"({"score":0.1e-5})", true},
      {R"({"count":01})", false},
      {R"({"score":1.})", false},
      {R"({"score":.5})", false},
      {R"({"score":-})", false},
      {R"({"score":1e400})", false},
      {R"({"score":+1})", false},
      {R"({"x":17777777e77777,"name":"a"})", false},  // overflow: refused even where dropped
      {R"({"x":[1e-400],"name":"a"})", false},
      // a key given twice: the tree keeps the last value
      {R"({"name":"a","name":"b"})", false},
      {R"({"name":"a","name":null})", false},
      {R"({"name":1,"name":"b"})", false},
      // exactly one value
      {R"({"name":"a"} x)", false},
      {R"({"name":"a"}{})", false},
      {"\xEF\xBB\xBF{\"name\":\"a\"}", true},
      {"\xEF{}", false},
  };
  for (const Case& c : records) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodesAlike<Rec>(c.text), c.taken);
  }
  const Case lists[] = {
      {"null", true},
      {"[]", true},
      {R"([{"name":"a"},null,{"name":"b","count":2}])", true},
      {R"([{"name":"a"},{"name":1}])", false},
      {R"([{"name":"a"},])", false},
      {R"([{"name":"a"}] [])", false},
      {"{}", false},
      {"5", false},
  };
  for (const Case& c : lists) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodesAlike<std::optional<std::vector<Rec>>>(c.text), c.taken);
  }
  // A record derived from one with a text mapping is not read or written as
  // its base: its own fields are kept.
  EXPECT_FALSE(json_detail::has_text_reading<testrec::WiderRef>::value);
  const auto wider = decodeText<testrec::WiderRef>(R"({"id":"r","extra":"kept"})");
  ASSERT_TRUE(wider.has_value());
  EXPECT_EQ(wider->extra, "kept");
  EXPECT_EQ(encodeText(*wider), R"({"id":"r","name":"","extra":"kept"})");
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
