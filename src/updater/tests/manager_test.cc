/*
 * Drives a Manager against a local HTTPS fixture server and a temporary directory, from stored
 * preferences through check and download to the refusals of install. A release is published into a
 * directory and served; Check reads /release.json, and Download puts the image and the application
 * copied from it into a stage directory under TMPDIR. The order of calls matters: Download needs a
 * Check that found a newer version, and Install needs the phase "ready". Results are read from the
 * returned status, from the server's request log and from what is left on disk.
 */
#include "updater/manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/error_matchers.h"
#include "test_support.h"
#include "updater/files.h"

namespace corvane::updater {
namespace {

namespace fs = std::filesystem;
using corvane::testing::FailsWithText;
using corvane::testing::FixtureServer;
using testing::Published;
using testing::ScopedEnv;
using testing::TempDir;

// Looks at direct children of tmp, which must exist because the iterator throws otherwise. The
// order of the result is unspecified, so comparing it with a literal vector works for at most one
// stage.
std::vector<std::string> stageDirs(const std::string& tmp) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(tmp)) {
    if (e.path().filename().string().starts_with("corvane-update-")) out.push_back(e.path().string());
  }
  return out;
}

// Members are initialised in the order they are declared, not in the order of the initialiser
// list. So dir has to stay above tmpEnv_ and key, which use its path, and key above keysEnv_,
// which uses its public half. Destruction runs backwards, so dir goes last.
class ManagerTest : public ::testing::Test {
 protected:
  // TMPDIR is redirected before a test can create a manager, so stage directories land in dir/tmp,
  // where stageDirs can count them. The public key goes into the environment as well: images
  // signed with key are accepted, while one signed with another key is refused.
  ManagerTest()
      : tmpEnv_("TMPDIR", makeDir(dir / "tmp")),
        key(testing::makeSigningKey(dir.path())),
        keysEnv_("CORVANE_UPDATER_TEST_PUBKEYS", key.publicKey),
        server(FixtureServer::Scheme::kHttps) {}

  // Returns its argument so that the directory can be created inside the initialiser list. An
  // existing directory is no error.
  static std::string makeDir(const std::string& p) {
    fs::create_directories(p);
    return p;
  }

  // Calls in one test share the same preferences file, so a second manager reads what the first
  // one stored. The argument is the running version, which the published release is compared with.
  std::shared_ptr<Manager> manager(const std::string& version = "0.3.1") {
    auto m = Manager::create(testing::testSettings(server, version), dir / "config/Corvane/updates.json");
    EXPECT_TRUE(m.has_value());
    return *m;
  }

  // Publishes `version` and serves it.
  Published release(const std::string& version = "0.4.0") {
    // An output directory per version keeps the files of 0.4.0 in place when a test publishes
    // 0.5.0 later.
    auto p = testing::publish(version, key, dir / ("out-" + version));
    testing::serveDirectory(server, p.out);
    return p;
  }

  // Counts logged requests whose path is exactly the image's; the comparison adds 0 or 1. Tests
  // use it to tell a reused stage from a repeated download, which may look the same in the status.
  std::size_t imageRequests(const Published& p) const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == p.imageUrl;
    return n;
  }

  TempDir dir;
  ScopedEnv tmpEnv_;
  testing::SigningKey key;
  ScopedEnv keysEnv_;
  FixtureServer server;
};

// ---- preferences ----

TEST_F(ManagerTest, PreferencesFileIsReadOverTheDefaults) {
  // The defaults are autoCheck on and autoDownload off, and a key absent from the file keeps its
  // default: {"autoDownload":true} gives true and true. An empty file counts as corrupt, unlike a
  // missing one. For corrupt rows the two expected flags are not looked at.
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool autoCheck, autoDownload, corrupt;
  } cases[] = {
      {"missing", nullptr, true, false, false},
      {"only autoDownload", R"({"autoDownload":true})", true, true, false},
      {"both", R"({"autoCheck":false,"autoDownload":true})", false, true, false},
      {"bare word", "hello", false, false, true},
      {"wrong type", R"({"autoCheck":"yes"})", false, false, true},
      {"empty", "", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "prefs/updates.json";
    // Without its directory the "missing" row also shows that a manager can be created when the
    // parent of the preferences file does not exist.
    fs::remove_all(dir / "prefs");
    if (c.content != nullptr) {
      fs::create_directories(dir / "prefs");
      testing::writeText(path, c.content);
    }
    auto m = Manager::create(testing::testSettings(server), path);
    // A damaged file refuses the whole manager instead of falling back to the defaults, so there
    // is no status to look at.
    if (c.corrupt) {
      EXPECT_THAT(m, FailsWithText("更新设置文件损坏，请检查updates.json"));
      continue;
    }
    ASSERT_TRUE(m.has_value()) << m.error().text();
    auto s = (*m)->GetStatus();
    EXPECT_EQ(s.preferences.autoCheck, c.autoCheck);
    EXPECT_EQ(s.preferences.autoDownload, c.autoDownload);
    EXPECT_EQ(s.phase, "idle");
    EXPECT_EQ(s.currentVersion, "0.3.1");
    // Without a known release the notes are still encoded as an empty array, not as null.
    EXPECT_EQ(encode(s)["notes"], Json::array());
  }
}

TEST_F(ManagerTest, SetPreferencesWritesCompactPrivateFileAtomically) {
  auto m = manager();
  // Both values are the opposite of the defaults, so neither expectation below can pass unless the
  // call took effect.
  auto r = m->SetPreferences({false, true});
  ASSERT_FALSE(r.error) << r.error->text();
  EXPECT_FALSE(r.status.preferences.autoCheck);
  EXPECT_TRUE(r.status.preferences.autoDownload);
  EXPECT_EQ(r.status.phase, "idle");

  const std::string path = dir / "config/Corvane/updates.json";
  EXPECT_EQ(testing::readText(path), R"({"autoCheck":false,"autoDownload":true})");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. The file is readable and writable
  // by its owner alone, and the directory created for it is closed to others too.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir / "config/Corvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // One entry means that updates.json is alone: the write left no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "config/Corvane"), fs::directory_iterator()), 1);

  // A new manager reads what was stored.
  EXPECT_TRUE(manager()->GetStatus().preferences.autoDownload);
}

TEST_F(ManagerTest, FailedPreferencesWriteKeepsFileAndStatus) {
  auto m = manager();
  // A directory where the file belongs: the rename over it fails.
  fs::create_directories(dir / "config/Corvane/updates.json/inner");
  auto r = m->SetPreferences({false, true});
  ASSERT_TRUE(r.error);
  // The status still shows the defaults: new preferences count once they are stored, so memory and
  // disk cannot disagree after a failed write.
  EXPECT_TRUE(r.status.preferences.autoCheck);
  EXPECT_FALSE(r.status.preferences.autoDownload);
  EXPECT_TRUE(fs::is_directory(dir / "config/Corvane/updates.json/inner"));
  // The failed write must clean up after itself too, so the blocking directory is the sole entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "config/Corvane"), fs::directory_iterator()), 1);
}

// ---- release check ----

TEST_F(ManagerTest, CheckJudgesTheManifest) {
  auto p = release("0.4.0");
  auto m = manager();
  auto r = m->Check(Context::background());
  ASSERT_FALSE(r.error) << r.error->text();
  EXPECT_EQ(r.status.phase, "available");
  EXPECT_TRUE(r.status.available);
  EXPECT_EQ(r.status.version, "0.4.0");
  // The manifest request is the last one logged, because with automatic download off a check
  // fetches no image.
  auto req = server.requests().back();
  EXPECT_EQ(req.path, "/release.json");
  EXPECT_EQ(req.header("Cache-Control").value_or(""), "no-cache");

  // The same and a newer running version both end in "current", so a published 0.4.0 is not
  // offered to 0.5.0 as a downgrade. The status still names the published version.
  for (const char* current : {"0.4.0", "0.5.0"}) {
    SCOPED_TRACE(current);
    auto same = manager(current)->Check(Context::background());
    ASSERT_FALSE(same.error);
    EXPECT_EQ(same.status.phase, "current");
    EXPECT_FALSE(same.status.available);
    EXPECT_EQ(same.status.version, "0.4.0");
  }
}

TEST_F(ManagerTest, CheckFailuresEndInErrorAndKeepTheLastRelease) {
  release("0.4.0");
  auto m = manager();
  // This successful check stores version 0.4.0 and its availability, which the failing checks
  // below must leave untouched.
  ASSERT_FALSE(m->Check(Context::background()).error);

  // Opening of a JSON object that sized() fills to an exact length. It has 26 characters and the
  // closing quote and brace add 2, so sized(65536) pads with 65508 times 'x'. A total below 28
  // would wrap the unsigned subtraction.
  const std::string exact = R"({"version":"0.4.0","pad":")";
  auto sized = [&](std::size_t total) {
    std::string s = exact;
    s.append(total - exact.size() - 2, 'x');
    return s + "\"}";
  };
  // The two sized rows pin the limit at 65536 bytes inclusive. One byte more is refused for its
  // size, while the largest body is read and then fails on its format, since it has no mac part.
  // The different messages tell the two steps apart.
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string location;
    std::string want;  // a part of the message
  } cases[] = {
      {"redirect", 302, "", "https://elsewhere.invalid/release.json", "更新地址不允许重定向"},
      {"server error", 500, "", "", "暂时无法读取发布信息"},
      {"not found", 404, "", "", "暂时无法读取发布信息"},
      {"one byte too large", 200, sized(65537), "", "发布信息过大"},
      {"largest manifest", 200, sized(65536), "", "更新清单格式无效"},  // read, then judged
      {"not JSON", 200, "<html>", "", "json"},
      {"bad path", 200,
       R"({"version":"0.4.0","mac":{"url":"/x.dmg","sha256":")" + std::string(64, 'a') + R"(","size":1}})",
       "", "更新下载地址不属于受信任发布路径"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the place of the handler for the published manifest, and then of the one from the
    // previous row. Capturing c by reference is fine because the check ends within the same round.
    server.on("GET", "/release.json", [&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (!c.location.empty()) res.set_header("Location", c.location);
      res.set_content(c.body, "application/json");
    });
    auto r = m->Check(Context::background());
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->text().find(c.want), std::string::npos) << r.error->text();
    EXPECT_EQ(r.status.phase, "error");
    // The status carries the same text as the returned error, so a later status read can still
    // explain the failure.
    EXPECT_EQ(r.status.message, r.error->text());
    EXPECT_EQ(r.status.version, "0.4.0");
    EXPECT_TRUE(r.status.available);
  }
}

// ---- download ----

TEST_F(ManagerTest, DownloadWithoutAnAvailableReleaseIsRefused) {
  auto m = manager();
  auto r = m->Download(Context::background());
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->text(), "请先检查可用更新");
  EXPECT_EQ(r.status.phase, "error");
  EXPECT_EQ(r.status.total, 0);
  // A refused download leaves nothing on disk.
  EXPECT_TRUE(stageDirs(dir / "tmp").empty());
}

TEST_F(ManagerTest, FetchChecksSizeAndChecksumInOnePass) {
  auto m = manager();
  const std::string body(1000, 'a');
  std::string changed = body;
  // The length stays 1000, so the size check passes and the checksum alone can reveal the change.
  changed[500] = 'b';
  Release rel;
  rel.version = "0.4.0";
  rel.mac.size = 1000;
  rel.mac.sha256 = "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3";  // 1000 x 'a'
  rel.mac.url = "/image.dmg";
  const std::string integrity = "更新包完整性校验失败，已拒绝安装";
  // The downloaded column shows where reading stops: one byte past the announced size is enough to
  // prove the body too long, so a body of 6000 bytes counts as 1001. A short body counts what
  // arrived, and answers other than 200 count nothing.
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string want;  // empty: success
    std::int64_t downloaded;
  } cases[] = {
      {"exact", 200, body, "", 1000},
      {"one byte more", 200, body + "a", integrity, 1001},
      {"many bytes more", 200, body + std::string(5000, 'a'), integrity, 1001},
      {"one byte less", 200, body.substr(1), integrity, 999},
      {"one byte changed", 200, changed, integrity, 1000},
      {"not found", 404, "", "更新包下载失败", 0},
      {"server error", 500, "", "更新包下载失败", 0},
      {"redirect", 302, "", kMsgRedirect, 0},
  };
  // Numbers the target files, because fetch does not write to a path that exists. The "exact" row
  // creates image-0.dmg, which the last step of the test uses again.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/image.dmg", [&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (c.status == 302) res.set_header("Location", "/elsewhere.dmg");
      res.set_content(c.body, "application/octet-stream");
    });
    const std::string path = dir / ("image-" + std::to_string(n++) + ".dmg");
    // Calling fetch directly does not reset the counter, so the test compares differences. After
    // the first row it stands at 1000, and the second row takes it to 2001, a difference of 1001.
    const auto before = m->GetStatus().downloaded;
    auto r = m->fetch(Context::background(), path, rel);
    EXPECT_EQ(m->GetStatus().downloaded - before, c.downloaded);
    if (c.want.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().text();
      EXPECT_EQ(testing::readText(path), body);
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
      ASSERT_THAT(r, FailsWithText(c.want));
    }
  }
  // The image file is created exclusively: an existing file is never reused.
  server.on("GET", "/image.dmg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  // The server sends the correct 1000 bytes again, so the existing file is what makes this call
  // fail.
  EXPECT_FALSE(m->fetch(Context::background(), dir / "image-0.dmg", rel).has_value());
}

TEST_F(ManagerTest, DownloadPreparesAVerifiedCandidateAndKeepsOneStage) {
  auto p = release("0.4.0");
  auto m = manager();
  ASSERT_FALSE(m->Check(Context::background()).error);
  auto first = m->Download(Context::background());
  ASSERT_FALSE(first.error) << first.error->text();
  EXPECT_EQ(first.status.phase, "ready");
  EXPECT_EQ(first.status.message, "更新包已就绪");
  EXPECT_EQ(first.status.downloaded, first.status.total);
  EXPECT_GT(first.status.total, 0);
  // Remembered to recognise this stage later. The candidate is the application copied out of the
  // image into the stage, so it stays usable after the image is detached.
  const std::string stage1 = m->stage();
  EXPECT_EQ(m->candidate(), stage1 + "/Corvane.app");
  EXPECT_TRUE(fs::is_regular_file(stage1 + "/Corvane.app/Contents/MacOS/Corvane"));
  EXPECT_FALSE(fs::exists(stage1 + "/mount"));  // detached
  EXPECT_EQ(stageDirs(dir / "tmp"), std::vector<std::string>{stage1});

  // A second check of the same release goes back to ready without downloading,
  // also with automatic download on.
  ASSERT_FALSE(m->SetPreferences({true, true}).error);
  // Taken right before the check, because "ready" by itself would not reveal a second download.
  const auto images = imageRequests(p);
  auto again = m->Check(Context::background());
  ASSERT_FALSE(again.error);
  EXPECT_EQ(again.status.phase, "ready");
  EXPECT_EQ(imageRequests(p), images);

  // Two successful downloads: only the second stage remains.
  auto second = m->Download(Context::background());
  ASSERT_FALSE(second.error) << second.error->text();
  // A download works in a stage of its own, and the earlier one is removed after the new one
  // succeeded. A failure must leave the earlier one, as the next test shows.
  EXPECT_NE(m->stage(), stage1);
  EXPECT_EQ(stageDirs(dir / "tmp"), std::vector<std::string>{m->stage()});
}

TEST_F(ManagerTest, FailedDownloadKeepsTheEarlierStage) {
  auto p = release("0.4.0");
  auto m = manager();
  ASSERT_FALSE(m->Check(Context::background()).error);
  ASSERT_FALSE(m->Download(Context::background()).error);
  const std::string stage = m->stage();

  // Replaces the image alone. The manifest is still served, so the check at the end of the test
  // can succeed.
  server.on("GET", p.imageUrl, [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  auto failed = m->Download(Context::background());
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->text(), "更新包下载失败");
  EXPECT_EQ(failed.status.phase, "error");
  EXPECT_EQ(m->stage(), stage);
  EXPECT_EQ(stageDirs(dir / "tmp"), std::vector<std::string>{stage});  // the new one is gone

  // Installing needs ready; a check of the same release brings it back.
  auto install = m->Install(Context::background());
  EXPECT_THAT(install, FailsWithText("更新包尚未校验完成"));
  EXPECT_EQ(m->GetStatus().phase, "error");
  auto again = m->Check(Context::background());
  ASSERT_FALSE(again.error);
  // The image address still answers 500, so "ready" can come from nothing but the stage that was
  // kept.
  EXPECT_EQ(again.status.phase, "ready");
}

// A prepared copy belongs to the release it was made from: after a newer
// release was announced, checking again offers the download instead of a
// "ready" whose candidate can never install.
TEST_F(ManagerTest, PreparedCopyCountsOnlyForItsOwnRelease) {
  release("0.4.0");
  auto m = manager();
  ASSERT_FALSE(m->Check(Context::background()).error);
  ASSERT_FALSE(m->Download(Context::background()).error);
  release("0.5.0");
  // Two rounds, because they start differently: the first check meets a version new to the
  // manager, while the second finds 0.5.0 already stored. Neither may take the copy of 0.4.0 for a
  // prepared 0.5.0.
  for (int i = 0; i < 2; ++i) {
    auto r = m->Check(Context::background());
    ASSERT_FALSE(r.error) << r.error->text();
    EXPECT_EQ(r.status.version, "0.5.0");
    EXPECT_EQ(r.status.phase, "available") << "check " << i;
  }
  auto install = m->Install(Context::background());
  EXPECT_THAT(install, FailsWithText("更新包尚未校验完成"));
  auto d = m->Download(Context::background());
  ASSERT_FALSE(d.error) << d.error->text();
  // The stage now comes from 0.5.0 itself, so the same check that said "available" before says
  // "ready".
  EXPECT_EQ(m->Check(Context::background()).status.phase, "ready");
}

TEST_F(ManagerTest, AutomaticDownloadRunsInsideTheCheck) {
  auto p = release("0.4.0");
  auto m = manager();
  ASSERT_FALSE(m->SetPreferences({true, true}).error);
  // This one call returns after the image has been fetched and verified, so its status is already
  // "ready" and no separate Download is needed.
  auto r = m->Check(Context::background());
  ASSERT_FALSE(r.error) << r.error->text();
  EXPECT_EQ(r.status.phase, "ready");
  EXPECT_EQ(imageRequests(p), 1u);
}

TEST_F(ManagerTest, BusyPhasesRefuseOtherOperations) {
  auto p = release("0.4.0");
  auto m = manager();
  ASSERT_FALSE(m->Check(Context::background()).error);

  // Hides the fixture's release() from here on, so publishing has to come first.
  corvane::testing::StopSignal release;
  // Set by the image handler. Once it is true the request is under way and the manager is surely
  // in "downloading"; without waiting for it, the check below could run before the download
  // starts.
  std::atomic<bool> entered{false};
  // The real image is needed because the held download must still pass verification once it is let
  // go.
  const std::string image = testing::readText(p.out + p.imageUrl);
  server.on("GET", p.imageUrl, [&](const httplib::Request&, httplib::Response& res) {
    entered = true;
    release.wait(std::chrono::seconds(30));
    res.set_content(image, "application/octet-stream");
  });
  // Written by the thread and read after join(), so it needs no lock.
  StatusResult download;
  std::thread t([&] { download = m->Download(Context::background()); });
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  auto check = m->Check(Context::background());
  ASSERT_TRUE(check.error);
  EXPECT_EQ(check.error->text(), "更新操作正在进行");
  // A refused call reports the running phase and does not turn it into "error", which would
  // disturb the download.
  EXPECT_EQ(check.status.phase, "downloading");
  auto second = m->Download(Context::background());
  ASSERT_TRUE(second.error);
  EXPECT_EQ(second.error->text(), "更新操作正在进行");
  // Preferences and status still work.
  EXPECT_FALSE(m->SetPreferences({false, false}).error);
  EXPECT_EQ(m->GetStatus().phase, "downloading");

  release.raise();
  t.join();
  ASSERT_FALSE(download.error) << download.error->text();
  EXPECT_EQ(download.status.phase, "ready");
}

// ---- what never reaches the candidate ----

TEST_F(ManagerTest, RefusedImagesLeaveNoStage) {
  // Kept in its own directory, apart from the files of the fixture's key.
  auto other = testing::makeSigningKey(makeDir(dir / "other-key"));
  const std::string tools = CORVANE_TEST_TOOLS_DIR;

  // A tree with a link named Corvane.app (inside the image) and a real bundle beside it.
  auto good = testing::publish("0.4.0", key, dir / "good");
  const std::string linkRoot = makeDir(dir / "link-root");
  fs::copy(good.out + "/Corvane.app", linkRoot + "/Real.app", fs::copy_options::recursive);
  // The link target is relative, so it resolves inside the image wherever that is mounted. The
  // link thus leads to a real, complete bundle, and being a link is what rules it out.
  fs::create_directory_symlink("Real.app", linkRoot + "/Corvane.app");
  testing::makeImage(linkRoot, {"Corvane.app", "Real.app"}, key, dir / "link.dmg");

  // Signed by a key nobody trusts.
  auto foreign = testing::publish("0.4.0", other, dir / "foreign");

  // An application saying 0.4.0 in a release named 0.4.1.
  const std::string wrongRoot = makeDir(dir / "wrong-root");
  fs::copy(good.out + "/Corvane.app", wrongRoot + "/Corvane.app", fs::copy_options::recursive);
  // Signed with the accepted key and otherwise intact, so the comparison with the version in the
  // manifest is what has to refuse it.
  testing::makeImage(wrongRoot, {"Corvane.app"}, key, dir / "wrong.dmg");

  // Messages are compared by their beginning, because the codesign one goes on with the name of a
  // stage directory that is not known beforehand.
  struct Case {
    const char* name;
    Published published;
    std::string want;  // the message, or its beginning
  } cases[] = {
      {"link named Corvane.app", testing::placeImage("0.4.0", dir / "link.dmg", dir / "link-out"),
       "更新包没有有效的Corvane应用"},
      {"another key", foreign, "更新校验失败：" + tools + "/codesign " + (dir / "tmp/corvane-update-")},
      {"wrong version", testing::placeImage("0.4.1", dir / "wrong.dmg", dir / "wrong-out"),
       "安装包版本与发布清单不一致"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::serveDirectory(server, c.published.out);
    // A new manager per row starts without a candidate, so an empty one afterwards belongs to this
    // refusal.
    auto m = manager();
    // The manifests are valid in these rows; the refusal has to come from the content of the
    // image.
    ASSERT_FALSE(m->Check(Context::background()).error);
    auto r = m->Download(Context::background());
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(r.error->text().starts_with(c.want)) << r.error->text();
    EXPECT_EQ(r.status.phase, "error");
    EXPECT_TRUE(m->candidate().empty());
    EXPECT_TRUE(stageDirs(dir / "tmp").empty());
  }
}

TEST_F(ManagerTest, InstallNeedsTheApplicationsFolder) {
  release("0.4.0");
  auto m = manager();
  ASSERT_FALSE(m->Check(Context::background()).error);
  ASSERT_FALSE(m->Download(Context::background()).error);
  // This test program does not run from an Applications folder.
  auto r = m->Install(Context::background());
  // The download above brings the phase to "ready". Without it Install would stop earlier, with
  // the message about an unverified package, and not reach the folder check.
  ASSERT_THAT(r, FailsWithText("请先将Corvane放入应用程序文件夹，再使用应用内更新"));
  EXPECT_EQ(m->GetStatus().phase, "error");
  EXPECT_EQ(m->GetStatus().message, r.error().text());
}

}  // namespace
}  // namespace corvane::updater
