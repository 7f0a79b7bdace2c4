// Answers read straight from text agree with answers read through the tree:
// the same records, or the same failure naming the same key.
#include <gtest/gtest.h>

#include "business/client.h"
#include "platform/failures.h"

namespace corvane::business {
namespace {

// The answer through the tree only: the first value parsed, then decoded.
template <class T>
Result<T> treeAnswer(std::string_view body) {
  // parseAnswer has already wrapped a parse error with ResponseRead, and a decoding error gets the
  // same wrapper below, so both kinds can be compared by code and cause.
  auto value = parseAnswer(body);
  if (!value) return fail(std::move(value.error()));
  auto out = decode<T>(*value);
  if (!out) return fail(failures::ResponseRead(out.error()));
  return out;
}

// Gives empty text for an error without a cause, so that two such errors compare equal.
std::string causeText(const Error& e) { return e.cause() ? e.cause()->text() : std::string(); }

// Returns whether the reader took the body itself.
template <class T>
bool answersAlike(const std::string& body) {
  const Result<T> tree = treeAnswer<T>(body);
  const Result<T> got = decodeAnswer<T>(body);
  // This check does not stop the function, so the branches below compare only when both ways ended
  // alike.
  EXPECT_EQ(got.has_value(), tree.has_value());
  if (got && tree) {
    // Comparing the encoded text spares the records an equality operator.
    EXPECT_EQ(encodeText(*got), encodeText(*tree));
  } else if (!got && !tree) {
    EXPECT_EQ(got.error().code(), "CV_RESPONSE_INVALID");
    EXPECT_EQ(got.error().code(), tree.error().code());
    // The code is the same for every unreadable answer; the cause is what tells one failure from
    // another.
    EXPECT_EQ(causeText(got.error()), causeText(tree.error()));
  }
  // The result of decodeAnswer does not show which way it was read, so the reader is run once more
  // by itself.
  T direct{};
  const bool taken = json_detail::readText(body, direct, TextValues::kFirst);
  // The check goes one way only: the reader may decline a body and leave it to the tree, but it
  // must not take one that the tree refuses.
  if (taken) {
    EXPECT_TRUE(tree.has_value()) << "the reader took a body the tree refuses";
    if (tree) {
      EXPECT_EQ(encodeText(direct), encodeText(*tree));
    }
  }
  return taken;
}

struct Case {
  std::string body;
  bool taken;  // read by the reader itself; otherwise the tree decides
};

TEST(AnswerTextTest, PersonAnswersAgreeWithTheTree) {
  const Case cases[] = {
      {R"({
        "id": "p1", "name": "张三", "phone": "138****0000", "relationship": "strong",
        "tags": ["投资"], "extra": {"dropped": true},
        "interactions": [{"id": "i1", "type": "call", "title": "电话", "occurredAt": "2026-01-02T03:04:05Z"}],
        "contactAccess": {"level": "protected", "requestStatus": "pending", "visibleFields": null},
        "introducedBy": {"id": "p0", "name": "李四"}
      })", true},
      {R"({"id": "p1", "introducedBy": null, "contactAccess": null})", true},
      {R"({"notes":"<b>&\u2028\ud83d\ude00"})", true},
      {"null", true},
      // only the first value is read
      {R"({"name":"乙"} {"name":"丙"} garbage)", true},
      {"{\"name\":\"乙\"}\xff", true},
      {"nullx", true},
      // failures
      {R"({"name": 5})", false},
      {R"({"tags": "投资"})", false},
      {R"({"tags": ["a", 1]})", false},
      {R"({"contactAccess": []})", false},
      {R"({"contactAccess": {"visibleFields": [true]}})", false},
      {R"({"introducedBy": "p0"})", false},
      {R"({"interactions": [{"id": 1}]})", false},
      {"[]", false},
      {"", false},
      {"   \n", false},
      {"<html>oops</html>", false},
      {R"({"name":)", false},
      {"{\"name\":\"\xed\xa0\x80\"}", false},
      {R"({"name":"\udbff"})", false},
      {"5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Agreement alone is not enough: a row also fails when the reader starts to decline a body
    // marked as taken, even though the answers still match.
    EXPECT_EQ(answersAlike<people::Person>(c.body), c.taken);
  }
}

TEST(AnswerTextTest, ListAnswersAgreeWithTheTree) {
  // A null body is an absent list and [ ] a present, empty one. A null element between two people
  // is accepted, but a trailing comma or a missing bracket is not.
  const Case people[] = {
      {"null", true},
      {" [ ] ", true},
      {R"([{"id":"a","interactions":null,"opportunities":[],"score":87},null,{"id":"b"}])", true},
      {R"([{"id":"a"}] [{"id":"b"}])", true},
      {R"([{"id":"a"},{"name":1}])", false},
      {R"([{"id":"a"},{"opportunities":{}}])", false},
      {R"([{"id":"a"},])", false},
      {R"([{"id":"a"})", false},
      {"{}", false},
  };
  for (const Case& c : people) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(answersAlike<PeopleList>(c.body), c.taken);
  }
  // Counts must be whole numbers: 3 and -1 are read, while 3.5 is not rounded and the text "3" is
  // not converted.
  const Case organizations[] = {
      {R"([{"id":"o","relationshipStatus":"stable","contactCount":3,"pendingFollowUps":-1}])", true},
      {R"([{"id":"o","contactCount":3.5}])", false},
      {R"([{"id":"o","contactCount":"3"}])", false},
  };
  for (const Case& c : organizations) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(answersAlike<OrganizationList>(c.body), c.taken);
  }
  const Case tasks[] = {
      {R"([{"id":"t","personName":"王五","status":"pending","nextStep":""}])", true},
      {R"([{"id":"t","status":false}])", false},
  };
  for (const Case& c : tasks) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(answersAlike<TaskList>(c.body), c.taken);
  }
}

}  // namespace
}  // namespace corvane::business
