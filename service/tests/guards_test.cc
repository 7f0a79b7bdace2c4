// The service's guards against abusive clients, as units: the sign-in
// throttle, the hashing gate and the text limits of every request body.
#include <gtest/gtest.h>

#include <thread>

#include "auth.h"
#include "text_limits.h"

namespace corvane::teamd {
namespace {

using namespace std::chrono_literals;

// Walks one name and address pair through its whole allowance: three failures use up the three
// tokens, the wait brings back one, and a single further failure uses that up again.
TEST(Throttle, FailuresSlowTheirOwnPairOnlyAndRefill) {
  Throttle t({3, 300ms}, {}, {});
  for (int i = 0; i < 3; ++i) {
    // Asking costs nothing; only failed() takes a token. If allow() took one too, the third pass
    // of this loop would already be refused.
    ASSERT_TRUE(t.allow("mia", "10.0.0.1"));
    t.failed("mia", "10.0.0.1");
  }
  EXPECT_FALSE(t.allow("mia", "10.0.0.1"));
  EXPECT_TRUE(t.allow("mia", "10.0.0.2")) << "the same name from another address";
  EXPECT_TRUE(t.allow("leo", "10.0.0.1")) << "another name from the same address";
  std::this_thread::sleep_for(350ms);
  EXPECT_TRUE(t.allow("mia", "10.0.0.1")) << "one token back after the refill time";
  t.failed("mia", "10.0.0.1");
  // The 350 ms wait covers one refill step of 300 ms, not two, so one token came back rather than
  // all three.
  EXPECT_FALSE(t.allow("mia", "10.0.0.1"));
}

TEST(Throttle, AddressAndNameLimitsSpareKnownGoodPairs) {
  // The pair's allowance of 5 is above the shared limits of 3, so the refusals after three
  // failures come from the address or name limit. With 60 s per token, nothing refills during the
  // test.
  Throttle t({5, 60s}, {3, 60s}, {3, 60s});
  t.succeeded("mia", "10.0.0.1");
  t.succeeded("mia", "10.0.0.9");
  // A spray of names from one address.
  for (int i = 0; i < 3; ++i) t.failed("guess" + std::to_string(i), "10.0.0.1");
  EXPECT_FALSE(t.allow("guess-next", "10.0.0.1"));
  EXPECT_FALSE(t.allow("leo", "10.0.0.1")) << "a name never used from this address";
  EXPECT_TRUE(t.allow("mia", "10.0.0.1")) << "a pair that signed in before";
  EXPECT_TRUE(t.allow("leo", "10.0.0.2"));
  // One name guessed from many addresses.
  for (int i = 0; i < 3; ++i) t.failed("mia", "10.1.0." + std::to_string(i));
  // This pair has no failures of its own; the three from other addresses used up the name's
  // allowance.
  EXPECT_FALSE(t.allow("mia", "10.1.0.99"));
  EXPECT_TRUE(t.allow("mia", "10.0.0.9")) << "the real user where they signed in before";
  // Success forgets the pair's own failures.
  for (int i = 0; i < 5; ++i) t.failed("mia", "10.0.0.9");
  // An earlier sign-in lifts the shared limits but not the pair's own, which these five failures
  // use up.
  EXPECT_FALSE(t.allow("mia", "10.0.0.9"));
}

TEST(Throttle, StaysBoundedUnderAFloodOfUniqueNames) {
  Throttle t({5, 60s}, {30, 2s}, {20, 6s}, 1000);
  t.succeeded("mia", "10.0.0.9");
  for (int i = 0; i < 50'000; ++i) {
    const std::string name = "flood-" + std::to_string(i);
    const std::string addr = "10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250);
    if (t.allow(name, addr)) t.failed(name, addr);
  }
  EXPECT_LE(t.entries(), 1000u);
  EXPECT_TRUE(t.allow("mia", "10.0.0.9"));
}

TEST(HashGate, OnePlacePerKeyAndAFixedNumberInAll) {
  HashGate gate(2);
  // The returned value holds the place until it is destroyed, so it must be kept in a variable.
  auto a = gate.enter("a");
  ASSERT_TRUE(a.has_value());
  // One of the two places is still free here, so the refusal is about the key, not the total.
  EXPECT_EQ(gate.enter("a").error(), HashGate::Refused::KeyBusy);
  {
    auto b = gate.enter("b");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(gate.enter("c").error(), HashGate::Refused::Full);
  }
  EXPECT_TRUE(gate.enter("c").has_value()) << "b's place was given back";
}

TEST(TextLimits, EveryStringOfEveryBodyIsJudged) {
  const std::string longText(kMaxTextChars, 'x');
  const std::string longChinese = [] {
    std::string s;
    // This character takes three bytes in UTF-8, so the text passes only if the limit counts
    // characters, not bytes.
    for (std::size_t i = 0; i < kMaxTextChars; ++i) s += "字";
    return s;
  }();
  // Strings with a NUL are built with an explicit length, because a plain literal would be cut at
  // the NUL. White space around a name is accepted, but a NUL at its end is not.
  struct Case {
    const char* what;
    Json body;
    const char* refusal;  // "" when accepted
  } cases[] = {
      {"notes at the limit", {{"notes", longText}}, ""},
      {"Chinese notes at the limit", {{"notes", longChinese}}, ""},
      {"notes over the limit", {{"notes", longText + "x"}}, "每项内容不能超过 10000 个字符"},
      {"nested in a list", {{"tags", {"a", longText + "y"}}}, "每项内容不能超过 10000 个字符"},
      {"line breaks and tabs in text", {{"notes", "a\r\nb\tc"}}, ""},
      {"NUL in text", {{"notes", std::string("a\0b", 3)}}, "内容不能包含控制字符"},
      {"escape in text", {{"notes", "a\x1b[31m"}}, "内容不能包含控制字符"},
      {"NUL in a user name", {{"username", std::string("mia\0x", 5)}}, "名称不能包含控制字符"},
      {"line break in a display name", {{"displayName", "王\n敏"}}, "名称不能包含控制字符"},
      {"tab in a person's name", {{"name", "a\tb"}}, "名称不能包含控制字符"},
      {"tab and line break around a name", {{"name", "\t 同名协会\r\n"}}, ""},
      {"NUL at the end of a name", {{"name", std::string("mia\0", 4)}}, "名称不能包含控制字符"},
      {"long name", {{"ownerName", std::string(kMaxNameChars + 1, 'n')}}, "名称不能超过 200 个字符"},
      {"control in a key", {{std::string("k\x01", 2), 1}}, "名称不能包含控制字符"},
      {"numbers and nulls", {{"count", 3}, {"x", nullptr}, {"ok", true}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(textRefusal(c.body).value_or(""), c.refusal);
  }
}

}  // namespace
}  // namespace corvane::teamd
