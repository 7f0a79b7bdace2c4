/*
 * These tests pin down how an address text becomes the service address or a refusal with a fixed
 * message. They work from the inside out: first the address check on its own, then a configuration
 * file holding an address, then the choice between environment, file and user directory. File
 * tests run in a temporary directory created for each test, and the last one also changes
 * process-wide environment variables, which a scoped helper puts back. Refusals are mostly
 * compared by their exact text, so a changed wording in the implementation has to be changed here
 * too.
 */
#include "platform/config.h"
#include "support/error_matchers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <optional>
#include <string>

namespace corvane::platform {
namespace {

using corvane::testing::FailsWithText;

const std::string kNotFullURL = "服务器 apiURL 必须是完整的 HTTPS 地址";
const std::string kOnlyHost =
    "服务器 apiURL 只能包含协议、主机和可选端口，不可包含账号、路径或查询参数";
const std::string kNeedHttps = "远程服务器必须使用 HTTPS；HTTP 仅允许本机回环地址";
const std::string kPort = "服务器端口必须在 1 到 65535 之间";
const std::string kTooLarge = "服务器配置文件不可读取或超过 16 KB";
const std::string kOneObject = "服务器配置只能包含一个 JSON 对象";
// Unlike the texts above, this one is only a beginning: the decoder's own message follows it. Its
// closing ": " is what makes ReadsOneObject compare it as a prefix.
const std::string kFormatPrefix = "服务器配置格式错误: ";

struct AddressCase {
  std::string input;
  std::string want;  // normalized address, or the error text
  bool ok;
};

TEST(ValidatedTest, AcceptsAndNormalizes) {
  const AddressCase cases[] = {
      {"  HTTPS://Team.Example.COM:8443/  ", "https://team.example.com:8443", true},
      {"https://team.example.com/", "https://team.example.com", true},
      {"https://team.example.com", "https://team.example.com", true},
      {"https://team.example.com:65535", "https://team.example.com:65535", true},
      {"http://localhost", "http://localhost", true},
      {"http://LOCALHOST:8088", "http://localhost:8088", true},
      {"http://127.0.0.1:8088", "http://127.0.0.1:8088", true},
      {"http://127.255.3.4", "http://127.255.3.4", true},
      {"http://[::1]", "http://[::1]", true},
      {"http://[::1]:8088/", "http://[::1]:8088", true},
      {"http://[::ffff:127.0.0.1]:80", "http://[::ffff:127.0.0.1]:80", true},
      {"https://[2001:DB8::1]:443", "https://[2001:db8::1]:443", true},
      {"\t\u3000https://a.example\n", "https://a.example", true},
      // One internationalized name, however it is written, is one address.
      {"https://BÜCHER.DE", "https://xn--bcher-kva.de", true},
      {"https://bücher.de:8443/", "https://xn--bcher-kva.de:8443", true},
      {"https://ｂüｃｈｅｒ．ｄｅ", "https://xn--bcher-kva.de", true},
      {"https://团队.示例", "https://xn--3bsq58l.xn--fsq092h", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto got = validated(c.input);
    // ASSERT leaves the test at the first refused row, because reading the value of a failed
    // result would be invalid; later rows then go unreported. A mere difference in text lets the
    // loop go on.
    ASSERT_TRUE(got.has_value()) << got.error().text();
    EXPECT_EQ(*got, c.want);
  }
}

// Each row also fixes which message wins. A port that is not a number ("abc") makes the address
// malformed, while a numeric one out of range gets the port message. The last row has twenty
// nines, more than 64 bits can hold, so the port check must cope with overflow rather than wrap
// into the valid range.
TEST(ValidatedTest, RefusesWithTheMatchingMessage) {
  const AddressCase cases[] = {
      // Not a full address.
      {"team.example.com", kNotFullURL, false},
      {"team.example.com:443", kNotFullURL, false},
      {"", kNotFullURL, false},
      {"https://", kNotFullURL, false},
      {"https:team.example.com", kNotFullURL, false},
      {"https:/team.example.com", kNotFullURL, false},
      {"https://:8443", kNotFullURL, false},
      {"https://host:abc", kNotFullURL, false},
      {"https://[::1", kNotFullURL, false},
      {"https://ho st.example", kNotFullURL, false},
      {"https://a\r\nb.example", kNotFullURL, false},
      {"https://%6c%6fcalhost", kNotFullURL, false},
      // Full-width delimiters the resolver would read as "@", "/", ":", "?".
      {"https://good.example＠evil.example", kNotFullURL, false},
      {"https://team.example／api", kNotFullURL, false},
      {"https://team.example：8443", kNotFullURL, false},
      {"https://bücher.de？x", kNotFullURL, false},
      // More than scheme, host and port.
      {"https://user@team.example.com", kOnlyHost, false},
      {"https://user:pw@team.example.com", kOnlyHost, false},
      {"https://team.example.com/api", kOnlyHost, false},
      {"https://team.example.com//", kOnlyHost, false},
      {"https://team.example.com?x=1", kOnlyHost, false},
      {"https://team.example.com?", kOnlyHost, false},
      {"https://team.example.com/?", kOnlyHost, false},
      {"https://team.example.com#top", kOnlyHost, false},
      {"https://team.example.com#", kOnlyHost, false},
      // Plain HTTP to anything but this machine.
      {"http://team.example.com", kNeedHttps, false},
      {"http://192.168.1.10:8088", kNeedHttps, false},
      {"http://10.0.0.1", kNeedHttps, false},
      {"http://localhost.example.com", kNeedHttps, false},
      {"http://127.0.0.1.example.com", kNeedHttps, false},
      {"http://[::2]", kNeedHttps, false},
      {"ftp://team.example.com", kNeedHttps, false},
      // Ports.
      {"https://team.example.com:0", kPort, false},
      {"https://team.example.com:70000", kPort, false},
      {"https://team.example.com:65536", kPort, false},
      {"http://localhost:99999999999999999999", kPort, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto got = validated(c.input);
    ASSERT_FALSE(got.has_value()) << "accepted as " << *got;
    EXPECT_EQ(got.error().text(), c.want);
  }
}

// A private directory for configuration files, removed afterwards.
class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string
    // that ends in them.
    std::string templ = (std::filesystem::temp_directory_path() / "corvane-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    // Set only after the directory exists; a failed ASSERT above returns before this line and
    // leaves dir_ empty.
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Creates missing parent directories and returns the full path, ready for loadFile. `name` must
  // be relative, since an absolute one would replace dir_ when joined. An existing file of that
  // name is overwritten.
  std::string write(const std::string& name, const std::string& content) {
    const auto path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the byte count equal to content.size(), which the size limit test relies
    // on. The temporary stream is flushed and closed at the end of this statement, before a caller
    // can read the file.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(ConfigFileTest, ReadsOneObject) {
  const struct {
    std::string content;
    std::optional<std::string> want;  // address; nullopt: refused
    std::string error;                // exact text, or a prefix when it ends in ": "
  } cases[] = {
      {R"({"apiURL":"https://Team.Example.com/"})", "https://team.example.com", ""},
      {R"({"APIURL":"http://127.0.0.1:8088"})", "http://127.0.0.1:8088", ""},
      {"\n  {\"apiurl\" : \"https://a.example\"}\n\n", "https://a.example", ""},
      {R"({"apiURL":"https://a.example"} {"apiURL":"https://b.example"})", std::nullopt, kOneObject},
      {R"({"apiURL":"https://a.example"}x)", std::nullopt, kOneObject},
      {R"({"apiURL":"https://a.example"}})", std::nullopt, kOneObject},
      {R"({"apiURL":"https://a.example"} {)", std::nullopt, kOneObject},
      {R"({"apiURL":"https://a.example","theme":"dark"})", std::nullopt, kFormatPrefix},
      {R"({"apiURL":8443})", std::nullopt, kFormatPrefix},
      {R"(["https://a.example"])", std::nullopt, kFormatPrefix},
      {R"({"apiURL":"https://a.example")", std::nullopt, kFormatPrefix},
      {"", std::nullopt, kFormatPrefix},
      {"   \n", std::nullopt, kFormatPrefix},
      {"null", std::nullopt, kNotFullURL},
      {"{}", std::nullopt, kNotFullURL},
      {R"({"apiURL":null})", std::nullopt, kNotFullURL},
      {R"({"apiURL":"http://team.example.com"})", std::nullopt, kNeedHttps},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // The counter gives each case its own file (case0.json, case1.json and so on), so no case can
    // read what another one left.
    auto got = loadFile(write("case" + std::to_string(i++) + ".json", c.content));
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << got.error().text();
      EXPECT_EQ(*got, *c.want);
      continue;
    }
    ASSERT_FALSE(got.has_value()) << "accepted as " << *got;
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(got.error().text().starts_with(c.error)) << got.error().text();
      // The prefix alone is not enough: some detail has to follow it.
      EXPECT_GT(got.error().text().size(), c.error.size()) << "the decoder's message is missing";
    } else {
      EXPECT_EQ(got.error().text(), c.error);
    }
  }
}

// The object takes 30 bytes, so 16354 spaces bring the file to exactly 16384. The padding is white
// space after the object, which is accepted, so size alone decides the outcome.
TEST_F(ConfigFileTest, SizeLimitIsInclusive) {
  const std::string object = R"({"apiURL":"https://a.example"})";
  const std::string atLimit = object + std::string(kMaxConfigFileBytes - object.size(), ' ');
  // The literal ties the test to the value itself: changing kMaxConfigFileBytes fails here, a
  // reminder that the refusal text also names 16 KB.
  ASSERT_EQ(atLimit.size(), 16384u);
  auto ok = loadFile(write("at-limit.json", atLimit));
  ASSERT_TRUE(ok.has_value()) << ok.error().text();
  EXPECT_EQ(*ok, "https://a.example");

  // One more space makes 16385 bytes, the smallest size that is refused.
  auto tooBig = loadFile(write("over-limit.json", atLimit + " "));
  EXPECT_THAT(tooBig, FailsWithText(kTooLarge));
}

TEST_F(ConfigFileTest, MissingFileYieldsTheBuiltInDefault) {
  // Neither the file nor its directory exists, and both count as a missing file.
  auto got = loadFile((dir_ / "absent" / "client.json").string());
  ASSERT_TRUE(got.has_value()) << got.error().text();
  // The expected value goes through validated() too, because loadFile returns the default in
  // normalized form.
  EXPECT_EQ(*got, *validated(defaultApiURL()));
  EXPECT_TRUE(got->starts_with("https://"));
}

TEST_F(ConfigFileTest, UnreadableFileIsAReadFailure) {
  // A directory opens but cannot be read as a file; an unopenable path
  // (a component that is a file) is a read failure, not the default.
  auto notDir = loadFile(write("plain", "x") + "/client.json");
  ASSERT_FALSE(notDir.has_value());
  // Opening a path below a regular file fails with ENOTDIR, not ENOENT, so it must not be taken
  // for a missing file and fall back to the default.
  EXPECT_TRUE(notDir.error().text().starts_with("读取服务器配置失败: ")) << notDir.error().text();

  std::filesystem::create_directories(dir_ / "adir");
  auto isDir = loadFile((dir_ / "adir").string());
  ASSERT_FALSE(isDir.has_value());
  // A directory gets the format message, not the read message of the case above.
  EXPECT_TRUE(isDir.error().text().starts_with(kFormatPrefix)) << isDir.error().text();
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    // Only the first set of a name saves the old value. LoadPrecedence sets CORVANE_API_URL
    // several times, and saving again would restore a test value instead of the original.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      // The text is copied because a later setenv or unsetenv may invalidate the pointer from
      // getenv. nullopt records that the variable was unset, which differs from being empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Runs also when an ASSERT leaves the test early, so changed variables do not leak into later
  // tests.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The steps build on each other: a variable keeps its value until a later step sets it, so
// reordering them changes what is tested.
TEST_F(ConfigFileTest, LoadPrecedence) {
  ScopedEnv env;
  const std::string file = write("custom.json", R"({"apiURL":"https://file.example"})");
  write("xdg/Corvane/client.json", R"({"apiURL":"https://xdg.example"})");
  write("home/.config/Corvane/client.json", R"({"apiURL":"https://home.example"})");

  // The environment address wins and is trimmed; the file is not read.
  env.set("CORVANE_API_URL", "  https://ENV.example:8443/ ");
  // "{" is not valid JSON, so Load() would fail if it read this file; success shows that it was
  // not consulted.
  env.set("CORVANE_CONFIG_FILE", write("broken.json", "{"));
  auto fromEnv = Load();
  ASSERT_TRUE(fromEnv.has_value()) << fromEnv.error().text();
  EXPECT_EQ(*fromEnv, "https://env.example:8443");

  // Blank counts as unset: the named file is used.
  env.set("CORVANE_API_URL", " \t ");
  env.set("CORVANE_CONFIG_FILE", file);
  // value_or turns a failed load into "error", which matches no address, so a failure shows up as
  // a plain mismatch.
  EXPECT_EQ(Load().value_or("error"), "https://file.example");

  // Else the user configuration directory.
  env.set("CORVANE_API_URL", std::nullopt);
  // An empty file name counts as unset, just like a blank address.
  env.set("CORVANE_CONFIG_FILE", "");
  env.set("XDG_CONFIG_HOME", (dir_ / "xdg").string());
  // Both directories hold a valid file, so the result shows that XDG_CONFIG_HOME goes before HOME.
  env.set("HOME", (dir_ / "home").string());
  EXPECT_EQ(Load().value_or("error"), "https://xdg.example");

  // A relative XDG_CONFIG_HOME is ignored.
  env.set("XDG_CONFIG_HOME", "relative/dir");
  // With the relative path ignored, the search moves on to ".config" under HOME.
  EXPECT_EQ(Load().value_or("error"), "https://home.example");

  // No directory at all.
  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  auto noDir = Load();
  ASSERT_FALSE(noDir.has_value());
  EXPECT_TRUE(noDir.error().text().starts_with("无法定位服务器配置目录: ")) << noDir.error().text();

  // An invalid environment address is refused even when a good file exists.
  env.set("CORVANE_API_URL", "http://team.example.com");
  env.set("CORVANE_CONFIG_FILE", file);
  auto bad = Load();
  EXPECT_THAT(bad, FailsWithText(kNeedHttps));
}

}  // namespace
}  // namespace corvane::platform
