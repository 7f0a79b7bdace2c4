/*
 * Tests the operation table and the helpers that turn an optional argument into a record or an id.
 * A call is a name plus argument text: the table finds the name, parses the text and hands the
 * handler an optional tree, and the cases observe each stage through the answer or the error text.
 * The tests that loop over argument texts build a new EchoTable for each case, so its run count
 * starts at zero every time.
 */
#include "app/operations.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/error_matchers.h"

namespace corvane::app {
namespace {

using corvane::testing::FailsWithText;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Sample {
  std::string name;
  int count = 0;
};
CORVANE_RECORD(Sample, name, count)

// A table whose "Echo" answers what it received (null for no argument), and
// counts its runs so tests can prove a refused call never ran.
struct EchoTable {
  OperationTable table;
  int runs = 0;
  EchoTable() {
    // The handler captures this, so an EchoTable has to stay where it was constructed; the handler
    // in a copy would still count on the original.
    table.add("Echo", [this](const std::optional<Json>& arg) -> Result<Json> {
      ++runs;
      return arg ? *arg : Json(nullptr);
    });
  }
};

TEST(OperationTable, ArgumentText) {
  struct Case {
    std::string text;
    Json want;
  };
  // Echo answers null both for no argument and for a JSON null, so the nullptr rows show the
  // answer but not which of the two the handler received.
  const Case cases[] = {
      {"", nullptr},
      {"  \n\t ", nullptr},
      {R"({"name":"a"})", Json{{"name", "a"}}},
      {" \"p1\" ", "p1"},
      {"null", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EchoTable t;
    auto got = t.table.invoke("Echo", c.text);
    ASSERT_TRUE(got.has_value()) << got.error().text();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(OperationTable, RefusedCallsNeverRun) {
  struct Case {
    std::string name;
    std::string text;
    std::string wantPrefix;
  };
  // The last row has an unknown name and broken text at once, and its wanted prefix shows that the
  // name is checked first. The row with two objects shows that the text must hold exactly one
  // value, unlike service answers, where only the first value is read.
  const Case cases[] = {
      {"Echo", "{\"name\":", "参数不是有效的 JSON："},
      {"Echo", "{} {}", "参数不是有效的 JSON："},
      {"Echo", "undefined", "参数不是有效的 JSON："},
      {"Nope", "{}", "未知的操作：Nope"},
      {"Nope", "{bad", "未知的操作：Nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.text);
    EchoTable t;
    auto got = t.table.invoke(c.name, c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_THAT(got.error().text(), StartsWith(c.wantPrefix));
    EXPECT_EQ(t.runs, 0);
  }
}

TEST(OperationTable, HandlerExceptionBecomesError) {
  OperationTable table;
  table.add("Boom", [](const std::optional<Json>&) -> Result<Json> {
    throw std::runtime_error("kaput");
  });
  table.add("Json", [](const std::optional<Json>& arg) -> Result<Json> {
    return Json(arg->at("missing"));  // nlohmann throws out_of_range
  });
  auto boom = table.invoke("Boom", "");
  EXPECT_THAT(boom, FailsWithText("操作执行失败：kaput"));
  auto json = table.invoke("Json", "{}");
  ASSERT_FALSE(json.has_value());
  // The rest of the text is the JSON library's own message, so only the prefix is fixed here.
  EXPECT_THAT(json.error().text(), StartsWith("操作执行失败："));
}

TEST(OperationTable, ResultsAsText) {
  // A text result reaches the shell as it is; a tree result as dumpEscaped
  // writes it; either is a tree through invoke. Failures and faults are the
  // same errors on both ways.
  OperationTable table;
  table.addText("List", [](const std::optional<Json>& arg) -> Result<std::string> {
    // Even an empty object counts as an argument, so "{}" below gets the handler's own error while
    // "" takes the success path.
    if (arg) return fail(Error::plain("拒绝"));
    return std::string(R"([{"name":"\u003c甲\u003e"}])");
  });
  table.add("Tree", [](const std::optional<Json>&) -> Result<Json> { return Json{{"note", "<b>"}}; });
  table.addText("Boom", [](const std::optional<Json>&) -> Result<std::string> {
    throw std::runtime_error("kaput");
  });
  EXPECT_EQ(table.invokeText("List", "").value(), R"([{"name":"\u003c甲\u003e"}])");
  EXPECT_EQ(table.invoke("List", "").value(), Json::parse(R"([{"name":"<甲>"}])"));
  EXPECT_EQ(table.invokeText("Tree", " ").value(), R"({"note":"\u003cb\u003e"})");
  EXPECT_EQ(table.invokeText("List", "{}").error().text(), "拒绝");
  EXPECT_EQ(table.invoke("List", "{}").error().text(), "拒绝");
  EXPECT_EQ(table.invokeText("Boom", "").error().text(), "操作执行失败：kaput");
  // The parse error comes back instead of the handler's refusal, so broken text does not reach a
  // text handler either.
  EXPECT_THAT(table.invokeText("List", "{").error().text(), StartsWith("参数不是有效的 JSON："));
  EXPECT_EQ(table.invokeText("Nope", "{").error().text(), "未知的操作：Nope");
}

TEST(OperationTable, NamesAndContains) {
  OperationTable table;
  auto none = [](const std::optional<Json>&) -> Result<Json> { return Json(nullptr); };
  table.add("B", none);
  table.add("A", none);
  // Added as B, A and listed as A, B: the names come back sorted, not in the order of
  // registration.
  EXPECT_EQ(table.names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(table.contains("A"));
  EXPECT_FALSE(table.contains("a"));
}

TEST(RecordArgument, DecodesOrExplains) {
  // No argument is not an error: it gives the record with its defaults.
  auto absent = recordArgument<Sample>(std::nullopt);
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(absent->name, "");
  EXPECT_EQ(absent->count, 0);

  // Blanks are kept: the argument reaches the service as the interface built it.
  auto given = recordArgument<Sample>(Json{{"name", "  a  "}, {"extra", 1}});
  // The key extra belongs to no field of Sample and does not make decoding fail.
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(given->name, "  a  ");

  // The first three are not objects. The last is one, but its count is the text "7", which is not
  // converted to a number.
  const Json wrong[] = {Json(42), Json("text"), Json::array(), Json{{"count", "7"}}};
  for (const auto& j : wrong) {
    SCOPED_TRACE(j.dump());
    auto got = recordArgument<Sample>(j);
    ASSERT_FALSE(got.has_value());
    EXPECT_THAT(got.error().text(), StartsWith("参数格式不正确："));
  }
}

TEST(IdArgument, StringOnly) {
  // No argument, null and empty text all give the empty id, so a caller cannot tell them apart.
  EXPECT_EQ(idArgument(std::nullopt).value(), "");
  EXPECT_EQ(idArgument(Json(nullptr)).value(), "");
  EXPECT_EQ(idArgument(Json("")).value(), "");
  EXPECT_EQ(idArgument(Json("p1")).value(), "p1");
  // An object that holds an id is refused too; the id has to be the bare string.
  for (const Json& j : {Json(1), Json{{"id", "p1"}}, Json(true)}) {
    SCOPED_TRACE(j.dump());
    auto got = idArgument(j);
    ASSERT_FALSE(got.has_value());
    EXPECT_THAT(got.error().text(), HasSubstr("标识必须是文本"));
  }
}

}  // namespace
}  // namespace corvane::app
