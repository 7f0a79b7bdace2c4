#include "engagement/timezone.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace corvane::engagement {
namespace {

namespace fs = std::filesystem;

// A private zoneinfo directory: "Mars/Base" is a zone file, "Mars/Fake" a
// file without the magic, and a zone file sits next to (outside) it.
class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "corvane-tz-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    dir_ = root_ / "zoneinfo";
    fs::create_directories(dir_ / "Mars");
    write(dir_ / "Mars" / "Base", "TZif2 rest");
    write(dir_ / "Mars" / "Fake", "not a zone");
    write(dir_ / "Asia" / "Shanghai", "corrupt");  // falls back to the built-in list
    write(root_ / "Outside", "TZif2 rest");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& body) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << body;
  }

  fs::path root_, dir_;
};

TEST_F(TimeZoneTest, SystemFilesFirstThenTheBuiltInList) {
  const std::string dir = dir_.string();
  struct Case {
    const char* name;
    bool want;
  };
  const Case cases[] = {
      {"UTC", true},
      {"Mars/Base", true},       // only in this zoneinfo
      {"Mars/Fake", false},      // no TZif magic, not a built-in name
      {"Mars", false},           // a directory
      {"Asia/Shanghai", true},   // bad file here, but a built-in name
      {"Europe/Berlin", true},   // missing here, built-in
      {"US/Pacific", true},      // a link name
      {"Europe/Atlantis", false},
      {"../Outside", false},     // would leave the directory
      {"Mars/../../Outside", false},
      {"/etc/localtime", false},
      {"Mars/Base ", false},
      {"Mars\\Base", false},
      {"", false},
      {"Local", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isKnownTimeZone(c.name, dir), c.want);
  }
}

// The machine's own zone settings and the alternative trees are zone files on
// disk (and "Factory" is even a tzdata zone) but never a member's zone.
TEST_F(TimeZoneTest, RefusesTheMachinesOwnAndAlternativeZoneFiles) {
  for (const char* name : {"localtime", "posixrules", "Factory", "right/Mars/Base", "posix/Mars/Base"}) {
    write(dir_ / name, "TZif2 rest");
  }
  const std::string dir = dir_.string();
  struct Case {
    const char* name;
    bool want;
  };
  const Case cases[] = {
      {"localtime", false},
      {"posixrules", false},
      {"Factory", false},
      {"right/Mars/Base", false},
      {"posix/Mars/Base", false},
      {"right/UTC", false},
      {"Mars/Base", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isKnownTimeZone(c.name, dir), c.want);
  }
}

TEST(BuiltInTimeZoneTest, HoldsZonesAndLinks) {
  for (const char* name : {"Asia/Shanghai", "UTC", "Etc/GMT-14", "America/Indiana/Knox",
                           "Asia/Calcutta", "PRC"}) {
    EXPECT_TRUE(isBuiltInTimeZone(name)) << name;
  }
  for (const char* name : {"", "asia/shanghai", "Local", "Asia/"}) {
    EXPECT_FALSE(isBuiltInTimeZone(name)) << name;
  }
}

}  // namespace
}  // namespace corvane::engagement
