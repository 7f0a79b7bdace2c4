// The stand-in tools run as programs, as the updater runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

const std::string kTools = CORVANE_TEST_TOOLS_DIR;
const std::string kTeam = CORVANE_TEAM_ID;
// The text stops inside an open quotation mark. Whoever uses it appends a team identifier and the
// closing quote, which lets a test ask for a team other than kTeam.
const std::string kSigner =
    "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
    "certificate leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU] = \"";
const std::string kImageReq = "=" + kSigner + kTeam + "\"";
const std::string kAppReq = kImageReq + " and identifier \"com.corvane.client\"";

// A status of -1 means the program could not be run or did not exit normally. That also satisfies
// a check for "not 0", so the tests of refusals compare the output text as well.
struct Run {
  int status;
  std::string output;
};

Run run(const std::string& path, const std::vector<std::string>& args) {
  corvane::platform::ProcessOptions o;
  // The tools print their reasons on stderr, and the tests look for them in the one output string.
  o.mergeStderr = true;
  o.timeout = std::chrono::seconds(60);
  auto r = corvane::platform::runProcess(corvane::Context::background(), path, args, o);
  if (!r) return {-1, r.error().text()};
  return {r->exited ? r->exitStatus : -1, r->output};
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // next step runs a tool on it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// One entry of a hand-made tar archive.
struct Entry {
  std::string name;
  // The tar type flag: '0' is a regular file, '1' a hard link, '2' a symbolic link, '3' a
  // character device, '5' a directory and '6' a pipe. The link field matters for '1' and '2'.
  char type = '0';
  unsigned mode = 0644;
  std::string content;
  std::string link;
};

// Gives exactly width bytes: zero-padded octal digits and a closing NUL. octal(0644, 8) is
// "0000644" plus NUL. The value must fit in width - 1 digits, or its low digits are cut off.
std::string octal(std::uint64_t v, std::size_t width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(v));
  return std::string(buf, width - 1) + '\0';
}

// Builds each entry as a 512-byte header followed by its padded content. The replacements must put
// in as many bytes as they take out, since a difference would shift every later header field.
std::string tarArchive(const std::vector<Entry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    std::string h(512, '\0');
    // The name field is 100 bytes long, so a longer name would run into the mode.
    h.replace(0, e.name.size(), e.name);
    h.replace(100, 8, octal(e.mode, 8));
    h.replace(108, 8, octal(0, 8));
    h.replace(116, 8, octal(0, 8));
    h.replace(124, 12, octal(e.content.size(), 12));
    h.replace(136, 12, octal(0, 12));
    h[156] = e.type;
    h.replace(157, e.link.size(), e.link);
    // The literal is split so that the zeros after the NUL are not read as part of the octal
    // escape. The explicit length 8 is needed because the text contains a NUL.
    h.replace(257, 8, std::string("ustar\0" "00", 8));
    // The checksum is defined over the header with its own field filled with spaces, so this comes
    // after all other fields are set. The sum then replaces the spaces as six digits, a NUL and a
    // space.
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    // Bytes are added as unsigned values, because a plain char above 127 could count as negative.
    for (unsigned char c : h) sum += c;
    h.replace(148, 8, octal(sum, 7) + ' ');
    // Content is padded to a multiple of 512. For 2000 bytes the inner remainder is 464, so 48
    // zeros follow; the outer remainder turns 512 into 0 for empty content or an exact multiple.
    out += h + e.content + std::string((512 - e.content.size() % 512) % 512, '\0');
  }
  // Two zero blocks mark the end of a tar archive.
  return out + std::string(1024, '\0');
}

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/corvane-tools-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    key = makeKey("trusted");
    other = makeKey("other");
    // The key called "other" is left out on purpose, since the tests that expect "not trusted"
    // depend on it. This must be set before a tool checks a signature.
    setenv("CORVANE_UPDATER_TEST_PUBKEYS", pubKey("trusted").c_str(), 1);
    // A small signed bundle.
    app = dir + "/Corvane.app";
    writeText(app + "/Contents/MacOS/Corvane", "#!/bin/sh\n");
    // The mode is set before sealing, because losing the executable bit later counts as a
    // modification.
    chmod((app + "/Contents/MacOS/Corvane").c_str(), 0755);
    // The comment, and the line break between a key and its value, give PlistBuddy more than the
    // simplest layout to parse.
    writeText(app + "/Contents/Info.plist",
              "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n  <!-- x -->\n"
              "  <key>CFBundleIdentifier</key><string>com.corvane.client</string>\n"
              "  <key>LSRequiresNativeExecution</key><true/>\n"
              "  <key>CFBundleShortVersionString</key>\n  <string>0.4.0</string>\n</dict>\n</plist>\n");
    fs::create_directory_symlink("MacOS", app + "/Contents/Current");
    // Sealing comes last, as a file written after it would be reported as added.
    sealApp(app, key, kTeam);
  }
  void TearDown() override {
    // Attached images are left without write permission, and an ordinary user cannot delete
    // entries from such directories until it is restored.
    run("/bin/chmod", {"-R", "u+w", dir});
    fs::remove_all(dir);
    unsetenv("CORVANE_UPDATER_TEST_PUBKEYS");
  }

  // -W makes a key without a password, so that later signing does not stop at a prompt. The result
  // is the path of the secret key; pubKey finds the public one by name.
  std::string makeKey(const std::string& name) {
    auto r = run("/usr/bin/minisign", {"-G", "-W", "-p", dir + "/" + name + ".pub", "-s", dir + "/" + name + ".key"});
    EXPECT_EQ(r.status, 0) << r.output;
    return dir + "/" + name + ".key";
  }
  std::string pubKey(const std::string& name) {
    std::istringstream in(readText(dir + "/" + name + ".pub"));
    std::string line;
    // The first line of a minisign public key file is a comment. The second read replaces it with
    // the key itself.
    std::getline(in, line);
    std::getline(in, line);
    return line;
  }
  void sign(const std::string& secret, const std::string& file, const std::string& sig) {
    auto r = run("/usr/bin/minisign", {"-S", "-s", secret, "-m", file, "-x", sig});
    ASSERT_EQ(r.status, 0) << r.output;
  }
  // The order matters: the manifest command deletes an old signature, and the new one must cover
  // the text just written. It can therefore be called again on a sealed bundle, with another key
  // or team.
  void sealApp(const std::string& bundle, const std::string& secret, const std::string& team) {
    auto r = run(CORVANE_SEAL_TOOL, {"manifest", bundle, team, "com.corvane.client"});
    ASSERT_EQ(r.status, 0) << r.output;
    sign(secret, bundle + "/Contents/_CodeSignature/CodeResources",
         bundle + "/Contents/_CodeSignature/CodeResources.minisig");
  }
  // A disk image of `archive` signed with `secret`.
  std::string image(const std::string& name, const std::string& archive, const std::string& secret) {
    // The signature covers the tar alone and is made before the parts are joined. The same name
    // overwrites the earlier files, so images needed together take different names.
    writeText(dir + "/" + name + ".tar", archive);
    sign(secret, dir + "/" + name + ".tar", dir + "/" + name + ".sig");
    auto r = run(CORVANE_SEAL_TOOL, {"image", dir + "/" + name + ".tar", dir + "/" + name + ".sig",
                                     dir + "/" + name + ".dmg"});
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the test goes on.
    EXPECT_EQ(r.status, 0) << r.output;
    return dir + "/" + name + ".dmg";
  }

  std::string dir, key, other, app;
};

TEST_F(ToolsTest, CodesignVerifiesImageSignatures) {
  const std::string archive = tarArchive({{"Corvane.app/", '5', 0755}});
  const std::string good = image("good", archive, key);
  EXPECT_EQ(run(kTools + "/codesign", {"--verify", "--strict", "-R", kImageReq, good}).status, 0);

  std::string tampered = readText(good);
  // The archive is a 512-byte header and 1024 zero bytes, so byte 700 lies in signed data beyond
  // the header. The footer and signature stay readable, and only the signature check can notice
  // the change.
  tampered[700] ^= 1;
  writeText(dir + "/tampered.dmg", tampered);
  // This is the bare tar, with neither signature nor footer.
  std::string unsigned_ = dir + "/unsigned.dmg";
  writeText(unsigned_, archive);
  struct Case {
    const char* name;
    std::string image;
    std::string requirement;
    std::string reason;
  } cases[] = {
      {"changed byte", dir + "/tampered.dmg", kImageReq, "invalid signature"},
      {"another team's key", image("other", archive, other), kImageReq, "not trusted"},
      {"requirement of another team", good, "=" + kSigner + "OTHERTEAM1\"", "no key is trusted for team OTHERTEAM1"},
      {"no signature", unsigned_, kImageReq, "not signed at all"},
      {"unknown clause", good, kImageReq + " and certificate leaf = H\"00\"", "unsupported requirement clause"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(kTools + "/codesign", {"--verify", "--strict", "-R", c.requirement, c.image});
    EXPECT_NE(r.status, 0);
    // The reason is compared too, because a refusal on other grounds would hide that the intended
    // check no longer works.
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
  }
}

TEST_F(ToolsTest, CodesignAndSpctlRequireTheTreeToMatchItsManifest) {
  auto verify = [&](const std::string& req) {
    return run(kTools + "/codesign", {"--verify", "--deep", "--strict", "--all-architectures", "-R", req, app});
  };
  // The untouched bundle has to pass first, otherwise the refusals below would prove nothing.
  ASSERT_EQ(verify(kAppReq).status, 0) << verify(kAppReq).output;
  EXPECT_EQ(run(kTools + "/spctl", {"--assess", "--type", "execute", app}).status, 0);

  struct Case {
    const char* name;
    // The change is stored as a function so that it runs in the loop, on a fresh copy, and not
    // while the table is built.
    std::function<void()> change;
    std::string reason;
  } cases[] = {
      {"extra file", [&] { writeText(app + "/Contents/extra", "x"); }, "file added: Contents/extra"},
      {"extra file beside the manifest", [&] { writeText(app + "/Contents/_CodeSignature/more", "x"); },
       "file added: Contents/_CodeSignature/more"},
      {"changed file", [&] { writeText(app + "/Contents/Info.plist", "changed"); },
       "file modified: Contents/Info.plist"},
      {"lost executable bit", [&] { chmod((app + "/Contents/MacOS/Corvane").c_str(), 0644); },
       "file modified: Contents/MacOS/Corvane"},
      {"missing file", [&] { fs::remove(app + "/Contents/Info.plist"); }, "file missing: Contents/Info.plist"},
      {"retargeted link",
       [&] {
         fs::remove(app + "/Contents/Current");
         fs::create_directory_symlink("_CodeSignature", app + "/Contents/Current");
       },
       "file modified: Contents/Current"},
      {"link leaving the bundle",
       [&] { fs::create_symlink("../../outside", app + "/Contents/escape"); }, "leaves the bundle"},
      {"link leaving through another link",
       [&] {
         // Read as text, up/../outside stays in Contents. Followed on disk, up leads to the
         // bundle's root and the next .. leaves it, so the check has to resolve links.
         fs::create_directory_symlink("..", app + "/Contents/up");
         fs::create_symlink("up/../outside", app + "/Contents/out");
       },
       "leaves the bundle"},
      {"seal directory as a link",
       [&] {
         // The directory is moved, not deleted, so that its contents stay valid and only its being
         // a link can cause the refusal.
         fs::rename(app + "/Contents/_CodeSignature", dir + "/seal-elsewhere");
         fs::create_directory_symlink(dir + "/seal-elsewhere", app + "/Contents/_CodeSignature");
       },
       "Contents/_CodeSignature is not a directory"},
      {"seal file as a link",
       [&] {
         // The manifest's bytes are still the signed ones when read through the link, so the kind
         // of file must be what is refused.
         fs::rename(app + "/Contents/_CodeSignature/CodeResources", dir + "/CodeResources-elsewhere");
         fs::create_symlink(dir + "/CodeResources-elsewhere", app + "/Contents/_CodeSignature/CodeResources");
       },
       "CodeResources, which is not a regular file"},
      {"changed manifest", [&] { writeText(app + "/Contents/_CodeSignature/CodeResources", "x"); },
       "invalid signature"},
      {"signed by another key", [&] { sealApp(app, other, kTeam); }, "not trusted"},
      {"signed for another team", [&] { sealApp(app, key, "OTHERTEAM1"); }, "signed for team OTHERTEAM1"},
  };
  // Taken while the seal is intact; each case starts from this copy, so changes do not add up.
  const std::string pristine = dir + "/pristine.app";
  ASSERT_EQ(run(kTools + "/ditto", {app, pristine}).status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ditto refuses a destination that already exists, so the old bundle has to go first.
    run("/bin/rm", {"-rf", app});
    ASSERT_EQ(run(kTools + "/ditto", {pristine, app}).status, 0);
    c.change();
    auto r = verify(kAppReq);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    auto s = run(kTools + "/spctl", {"--assess", "--type", "execute", app});
    EXPECT_NE(s.status, 0);
    EXPECT_NE(s.output.find("rejected"), std::string::npos) << s.output;
  }
  // The last case left a changed bundle. It is restored so that the identifier is the only thing
  // that fails to match.
  run("/bin/rm", {"-rf", app});
  ASSERT_EQ(run(kTools + "/ditto", {pristine, app}).status, 0);
  auto otherId = verify(kImageReq + " and identifier \"com.example.other\"");
  EXPECT_NE(otherId.status, 0);
  EXPECT_NE(otherId.output.find("identifier is com.corvane.client"), std::string::npos) << otherId.output;
}

TEST_F(ToolsTest, HdiutilExtractsSafeArchivesReadOnly) {
  const std::string mount = dir + "/mount";
  fs::create_directory(mount);
  // Contents and Contents/MacOS have no entries of their own, so extraction must create the
  // missing parents of the file.
  const std::string good = image("good", tarArchive({{"Corvane.app/", '5', 0755},
                                                     {"Corvane.app/Contents/MacOS/Corvane", '0', 0755, "bin"},
                                                     {"Corvane.app/Current", '2', 0777, "", "Contents/MacOS"}}),
                                 key);
  auto r = run(kTools + "/hdiutil", {"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint", mount, good});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(readText(mount + "/Corvane.app/Contents/MacOS/Corvane"), "bin");
  EXPECT_EQ(fs::read_symlink(mount + "/Corvane.app/Current"), "Contents/MacOS");
  struct stat st;
  ASSERT_EQ(stat((mount + "/Corvane.app/Contents/MacOS/Corvane").c_str(), &st), 0);
  // The archive says 0755; with the write bits cleared, 0555 remains.
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  ASSERT_EQ(stat((mount + "/Corvane.app").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);

  EXPECT_EQ(run(kTools + "/hdiutil", {"detach", mount}).status, 0);
  // Detaching removes the mount point itself, not just what was extracted there.
  EXPECT_FALSE(fs::exists(mount));
}

TEST_F(ToolsTest, HdiutilRefusesArchivesThatCouldEscape) {
  const std::string mount = dir + "/mount";
  // This is where an escape would land. From the mount point, Corvane.app/../../outside/x goes
  // back to the mount, then to its parent, then into this directory, which must stay empty.
  fs::create_directory(dir + "/outside");
  struct Case {
    const char* name;
    // Order counts, since later entries build on earlier ones: a write through a link needs the
    // link to come first. In the loop case a and b point at each other, so the path never
    // resolves.
    std::vector<Entry> entries;
    std::string reason;
  } cases[] = {
      {"parent directory", {{"Corvane.app/../../outside/x", '0', 0644, "x"}}, "leaves the mount point"},
      {"absolute name", {{"/tmp/corvane-evil", '0', 0644, "x"}}, "absolute name"},
      {"link leaving", {{"Corvane.app", '2', 0777, "", "../outside"}}, "leaves the mount point"},
      {"absolute link", {{"Corvane.app", '2', 0777, "", "/etc"}}, "leaves the mount point"},
      {"link leaving through another link",
       {{"Corvane.app/", '5', 0755},
        {"Corvane.app/up", '2', 0777, "", ".."},
        {"Corvane.app/out", '2', 0777, "", "up/../outside"}},
       "leaves the mount point through other links"},
      {"link loop",
       {{"Corvane.app/", '5', 0755}, {"Corvane.app/a", '2', 0777, "", "b"}, {"Corvane.app/b", '2', 0777, "", "a"}},
       "leaves the mount point through other links"},
      {"write through a link",
       {{"inside", '5', 0755}, {"Corvane.app", '2', 0777, "", "inside"}, {"Corvane.app/x", '0', 0644, "x"}},
       "through a link"},
      {"device file", {{"Corvane.app/dev", '3', 0644}}, "device file"},
      {"pipe", {{"Corvane.app/fifo", '6', 0644}}, "device file or pipe"},
      {"set-user-id", {{"Corvane.app/suid", '0', 04755, "x"}}, "set-id"},
      {"hard link", {{"a", '0', 0644, "x"}, {"b", '1', 0644, "", "a"}}, "hard link"},
      {"duplicate", {{"a", '0', 0644, "x"}, {"a", '0', 0644, "y"}}, "duplicate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new mount point for each case lets the emptiness check below speak for that case alone.
    fs::create_directory(mount);
    auto r = run(kTools + "/hdiutil", {"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint", mount,
                                       image("bad", tarArchive(c.entries), key)});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    // Some cases begin with an acceptable entry, such as the file before the hard link. That one
    // must not remain either.
    EXPECT_TRUE(fs::is_empty(mount)) << "nothing is left in the mount point";
    EXPECT_TRUE(fs::is_empty(dir + "/outside"));
    EXPECT_FALSE(fs::exists("/tmp/corvane-evil"));
    fs::remove_all(mount);
  }
  // A truncated archive.
  fs::create_directory(mount);
  // The cut keeps the header and 512 of the 2000 content bytes. Signing happens after the cut, so
  // the signature is valid and the missing data is what gets noticed.
  std::string archive = tarArchive({{"Corvane.app/x", '0', 0644, std::string(2000, 'x')}});
  auto r = run(kTools + "/hdiutil", {"attach", "-mountpoint", mount, image("cut", archive.substr(0, 1024), key)});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("truncated"), std::string::npos) << r.output;
}

TEST_F(ToolsTest, PlistBuddyPrintsTopLevelValues) {
  const std::string plist = app + "/Contents/Info.plist";
  auto r = run(kTools + "/PlistBuddy", {"-c", "Print :CFBundleShortVersionString", plist});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "0.4.0\n");
  // A boolean has no text inside its element, so its value is printed as a word.
  EXPECT_EQ(run(kTools + "/PlistBuddy", {"-c", "Print :LSRequiresNativeExecution", plist}).output, "true\n");
  auto missing = run(kTools + "/PlistBuddy", {"-c", "Print :CFBundleVersion", plist});
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find("Does Not Exist"), std::string::npos);
  writeText(dir + "/bad.plist", "not xml");
  EXPECT_NE(run(kTools + "/PlistBuddy", {"-c", "Print :CFBundleShortVersionString", dir + "/bad.plist"}).status, 0);
}

TEST_F(ToolsTest, DittoKeepsModesAndLinks) {
  const std::string copy = dir + "/copy.app";
  ASSERT_EQ(run(kTools + "/ditto", {app, copy}).status, 0);
  EXPECT_EQ(fs::read_symlink(copy + "/Contents/Current"), "MacOS");
  EXPECT_EQ(fs::status(copy + "/Contents/MacOS/Corvane").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // Verifying the copy against the original seal compares its files and links with what the
  // manifest records.
  EXPECT_EQ(run(kTools + "/codesign", {"--verify", "--deep", "-R", kAppReq, copy}).status, 0);
  // An existing destination is refused, not merged into.
  auto again = run(kTools + "/ditto", {app, copy});
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.output.find("already exists"), std::string::npos);
}

TEST_F(ToolsTest, OpenStartsTheBundleDetached) {
  const std::string marker = dir + "/started";
  // The script writes its session number to a temporary name and then renames it, so the marker
  // never appears half-written.
  writeText(app + "/Contents/MacOS/Corvane", "#!/bin/sh\nps -o sid= -p $$ > " + marker + ".tmp\nmv " + marker +
                                                  ".tmp " + marker + "\nsleep 1\n");
  chmod((app + "/Contents/MacOS/Corvane").c_str(), 0755);
  ASSERT_EQ(run(kTools + "/open", {app}).status, 0);
  // open may return before the script has run, so the test polls for up to 5 seconds, 100 times 50
  // ms.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(marker));
  // stoi skips the spaces ps may put before the number. A program still tied to the caller's
  // session would report the same number as getsid.
  EXPECT_NE(std::stoi(readText(marker)), getsid(0)) << "runs in a session of its own";
  EXPECT_NE(run(kTools + "/open", {dir + "/missing.app"}).status, 0);
}

}  // namespace
