/*
 * Tests the credential store against three kinds of partner: shell scripts in place of the
 * keychain tool, the built tool itself, and Secret Service providers on private D-Bus session
 * buses. The script tests build a Store on a temporary tool, call Get or Delete, then check the
 * result and the arguments the script recorded. Tests with a DISABLED_ prefix are bodies for child
 * processes: an outer test starts dbus-run-session, which runs this same binary again with a
 * filter naming one of them. Of these, the storing test must run before the reading and deleting
 * one, since the second expects the token that the first left in the keyring.
 */
#include "identity/credential_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "identity/secret_prompt.h"
#include "identity/secret_schema.h"
#include "platform/process.h"
#include "support/error_matchers.h"

namespace corvane::identity {
namespace {

using corvane::testing::FailsWithCode;

namespace fs = std::filesystem;

// The suffixes are literals of 32 hex digits (16 bytes), not values computed here, so a change to
// the hash, the cut or the separator fails the test. Such a change would also make tokens already
// stored under the old names unreachable.
TEST(KeychainService, OneNamePerAddress) {
  struct Case {
    std::string url, want;
  } cases[] = {
      {"", "com.corvane.client"},
      {"http://127.0.0.1:8088", "com.corvane.client"},
      {"https://team.corvane.app", "com.corvane.client.endpoint.dc55f91106c03ae8d063dfc876f8aa96"},
      // Only the exact local development address shares the bare name.
      {"http://127.0.0.1:8088/", "com.corvane.client.endpoint.2bd52203801efde1052676c77a78d330"},
      {"http://127.0.0.1:8089", "com.corvane.client.endpoint.9f5ce9ce03fa1c3b21ca359a6e91a0f6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(keychainService(c.url), c.want);
    // service() derives the name without starting a process, so the tool path need not exist.
    EXPECT_EQ(Store(c.url, "/unused").service(), c.want);
  }
}

// A temporary directory holding a fake keychain tool written as a shell
// script; the script records its arguments, one per line, in `args`.
class FakeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/corvane-keychain-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable array, and dir_ can be
    // set only afterwards.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the script to one fixed path and returns it. A second call in the same test replaces
  // the first script, so a Store built earlier would run the new body.
  std::string tool(const std::string& body) {
    const std::string path = dir_ + "/tool";
    std::ofstream out(path, std::ios::trunc);
    // The recording comes before the body, so the arguments are kept even when the body exits
    // early or kills itself. The redirection truncates the file, so it describes the latest run
    // alone.
    out << "#!/bin/sh\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir_ << "/args'\n"
        << body << "\n";
    // Closing flushes the script and drops the write handle; Linux refuses to execute a file that
    // is still open for writing.
    out.close();
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Reads back one argument per line. The result is empty when the tool has not run, and an
  // argument containing a line break would come back as two.
  std::vector<std::string> args() {
    std::ifstream in(dir_ + "/args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string dir_;
};

TEST_F(FakeTool, GetPassesTheSecurityArgumentsAndTrimsTheOutput) {
  // The script prints a leading space and a trailing newline, so the comparison below covers
  // trimming at both ends.
  Store store("https://team.corvane.app", tool("printf ' tok-123\\n'"));
  auto token = store.Get();
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "tok-123");
  // The order is compared too. The final -w belongs to reading alone; Delete sends the same
  // service and account without it.
  EXPECT_EQ(args(), (std::vector<std::string>{"find-generic-password", "-s",
                                              "com.corvane.client.endpoint.dc55f91106c03ae8d063dfc876f8aa96",
                                              "-a", "team-session", "-w"}));
}

// The shell's printf turns the octal escapes into UTF-8: 302 240 is U+00A0, 342 200 203 is U+2003
// and 343 200 200 is U+3000. A trim that knew ASCII white space alone would leave them in the
// token.
TEST_F(FakeTool, UnicodeWhiteSpaceAroundTheTokenIsNotPartOfIt) {
  // No-break space, em space and ideographic space around the token.
  Store store("", tool("printf '\\302\\240\\342\\200\\203tok-123\\343\\200\\200\\n'"));
  auto token = store.Get();
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "tok-123");
}

TEST_F(FakeTool, AKeyringPromptMayBeAnsweredButAHangIsNot) {
  // The scripts' one-second sleep lies between these limits: too long for a silent tool at 400 ms,
  // short enough for a prompt at 3 s. The first case also needs the limit restored by the closing
  // line to count from that line, because a full second has already passed by then.
  const StoreLimits limits{.tool = std::chrono::milliseconds(400), .prompt = std::chrono::seconds(3)};
  // The notices go to stderr, where runTool compares whole lines with these constants, so stdout
  // carries nothing but the token.
  const std::string shown = "echo '" + std::string(kPromptShownLine) + "' >&2; ";
  const std::string closed = "echo '" + std::string(kPromptClosedLine) + "' >&2; ";
  struct Case {
    const char* name;
    // With exec, sleep takes over the shell's own process, so the process that is timed and killed
    // is the sleeper itself.
    std::string script;
    bool succeeds;
  } cases[] = {
      {"a prompt answered after a second", shown + "sleep 1; " + closed + "echo tok-1", true},
      {"a hang without a prompt", "sleep 1; echo tok-1", false},
      {"a prompt left unanswered", shown + "exec sleep 30", false},
      {"a hang after the prompt was answered", shown + closed + "exec sleep 30", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store store("", tool(c.script), limits);
    const auto started = std::chrono::steady_clock::now();
    auto token = store.Get();
    const auto took = std::chrono::steady_clock::now() - started;
    if (c.succeeds) {
      ASSERT_TRUE(token) << token.error().text();
      EXPECT_EQ(*token, "tok-1");
    } else {
      EXPECT_THAT(token, FailsWithCode("CV_CREDENTIAL_STORE"));
      // Ten seconds is well above the 3 s prompt limit and well below the 30 s sleep, so passing
      // shows that a limit ended the run, with slack for a slow machine.
      EXPECT_LT(took, std::chrono::seconds(10));
    }
  }
}

TEST_F(FakeTool, DeletePassesTheSecurityArguments) {
  Store store("", tool("exit 0"));
  EXPECT_TRUE(store.Delete());
  EXPECT_EQ(args(), (std::vector<std::string>{"delete-generic-password", "-s", "com.corvane.client",
                                              "-a", "team-session"}));
}

TEST_F(FakeTool, NotFoundIsNoTokenAndNoError) {
  // The literal 44 pins the value of kKeychainNotFound. Get turns that status into empty text and
  // Delete into success, although the tool wrote an error line.
  Store store("http://127.0.0.1:8088", tool("echo 'The specified item could not be found.' >&2; exit 44"));
  auto token = store.Get();
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "");
  EXPECT_TRUE(store.Delete());
}

TEST_F(FakeTool, EveryOtherOutcomeIsACredentialStoreFailure) {
  struct Case {
    const char* name;
    std::string script;  // empty: the tool does not exist
  } cases[] = {
      {"exit 1 after printing a token", "echo secret-token; exit 1"},
      {"locked keychain", "echo 'User interaction is not allowed.' >&2; exit 36"},
      {"killed by a signal", "echo secret-token; kill -KILL $$"},
      {"missing tool", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty script selects a path that nothing creates; the other cases overwrite the same tool
    // file in turn.
    const std::string path = c.script.empty() ? dir_ + "/missing" : tool(c.script);
    Store store("https://team.corvane.app", path);
    auto token = store.Get();
    EXPECT_THAT(token, FailsWithCode("CV_CREDENTIAL_STORE"));
    // The cause is kept for inspection, but never the tool's output.
    for (const Error* e = &token.error(); e != nullptr; e = e->cause()) {
      EXPECT_EQ(e->text().find("secret-token"), std::string::npos) << e->text();
    }
    // Delete runs the same script again through runTool, so it must fail in the same way and carry
    // the underlying error as its cause.
    auto del = store.Delete();
    ASSERT_THAT(del, FailsWithCode("CV_CREDENTIAL_STORE"));
    ASSERT_NE(del.error().cause(), nullptr);
  }
}

// Uses the default limits, so this test takes about five seconds.
TEST_F(FakeTool, AToolThatHangsIsKilledAtTheLimit) {
  Store store("", tool("exec sleep 30"));
  auto token = store.Get();
  ASSERT_THAT(token, FailsWithCode("CV_CREDENTIAL_STORE"));
  ASSERT_NE(token.error().cause(), nullptr);
  // The text "5 s" tells this outcome from an unanswered prompt, whose message names no duration.
  EXPECT_NE(token.error().cause()->text().find("5 s"), std::string::npos);
}

TEST(KeychainTool, RefusesAnythingButTheTwoCommands) {
  // In order: no command, an unsupported command, find without -w, delete with -w, no account, a
  // repeated -s, a -s without its value, and an empty service name.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"add-generic-password", "-s", "s", "-a", "a", "-w", "x"},
      {"find-generic-password", "-s", "s", "-a", "a"},         // -w is required
      {"delete-generic-password", "-s", "s", "-a", "a", "-w"},  // and only for find
      {"find-generic-password", "-s", "s", "-w"},
      {"find-generic-password", "-s", "s", "-s", "t", "-a", "a", "-w"},
      {"delete-generic-password", "-a", "a", "-s"},
      {"delete-generic-password", "-s", "", "-a", "a"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    auto run = platform::runProcess(Context::background(), CORVANE_KEYCHAIN_TOOL, args);
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_TRUE(run->exited);
    // Status 1 reaches a Store as a failure. Status 44 would make a malformed call look like a
    // missing token.
    EXPECT_EQ(run->exitStatus, 1);
    EXPECT_EQ(run->output, "");  // the message goes to stderr
  }
}

TEST(KeychainTool, NoSessionBusMeansNoToken) {
  // The find command gives -a before -s, the reverse of what Store sends, so the tool must accept
  // either order.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"find-generic-password", "-a", "team-session", "-s", "svc", "-w"},
        std::vector<std::string>{"delete-generic-password", "-s", "svc", "-a", "team-session"}}) {
    // Clearing the address and DISPLAY and pointing XDG_RUNTIME_DIR at a missing directory removes
    // the usual ways for a client to find or start a session bus.
    std::vector<std::string> args = {"-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "DISPLAY",
                                     "XDG_RUNTIME_DIR=/nonexistent", CORVANE_KEYCHAIN_TOOL};
    args.insert(args.end(), command.begin(), command.end());
    // env replaces itself with the tool, so the exit status seen here is the tool's own.
    auto run = platform::runProcess(Context::background(), "/usr/bin/env", args);
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_TRUE(run->exited);
    EXPECT_EQ(run->exitStatus, kKeychainNotFound) << command[0];
  }
}

bool onPath(const char* program);

// Runs the tool's two commands on a private session bus whose Secret Service
// is started by `exec` (none: nothing provides it); yields their exit codes.
std::vector<int> toolOnPrivateBus(const std::string& exec) {
  char dir[] = "/tmp/corvane-tool-bus-XXXXXX";
  // An empty vector stands for a failed setup. It equals neither expected pair, so the calling
  // test fails.
  if (::mkdtemp(dir) == nullptr) return {};
  const std::string d = dir;
  // Created even when no provider is wanted: the bus configuration names this directory, and
  // leaving it empty means the service name cannot be activated.
  fs::create_directory(d + "/services");
  // The temporary stream is destroyed at the end of the statement, which closes the file before
  // the bus reads it.
  std::ofstream(d + "/bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      << "<busconfig><type>session</type><listen>unix:dir=" << d << "</listen>"
      << "<servicedir>" << d << "/services</servicedir>"
      << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
      << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  if (!exec.empty()) {
    // An activation file: the bus starts the Exec program when a client first addresses this name.
    std::ofstream(d + "/services/org.freedesktop.secrets.service")
        << "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" << exec << "\n";
  }
  // sh receives the tool's path as $0. The first status is saved in a at once, because the second
  // command overwrites $?; the echo then prints a pair such as "44 44".
  const std::string script = std::string("\"$0\" find-generic-password -s svc -a team-session -w; a=$?; ") +
                             "\"$0\" delete-generic-password -s svc -a team-session; echo \"$a $?\"";
  platform::ProcessOptions options;
  options.timeout = std::chrono::seconds(60);
  auto run = platform::runProcess(
      Context::background(), "/usr/bin/env",
      {"dbus-run-session", "--config-file=" + d + "/bus.conf", "--", "sh", "-c", script,
       CORVANE_KEYCHAIN_TOOL},
      options);
  std::error_code ec;  // the bus may still be removing its socket
  fs::remove_all(d, ec);
  if (!run) return {};
  int find = -1, del = -1;
  // Both numbers must parse. If find had printed a token first, the scan would stop there and the
  // result would be empty.
  if (std::sscanf(run->output.c_str(), "%d %d", &find, &del) != 2) return {};
  return {find, del};
}

// Separates "nothing can hold a token here" (44) from "a token may exist but cannot be reached"
// (1). Mixing them up would report a broken keyring as a signed-out user.
TEST(KeychainTool, OnlyAMachineWithoutAKeyringProviderHoldsNoToken) {
  if (!onPath("dbus-run-session")) {
    GTEST_SKIP() << "dbus-run-session is not installed; the keyring provider test was not run";
  }
  // A session bus on which nothing provides the Secret Service.
  EXPECT_EQ(toolOnPrivateBus(""), (std::vector<int>{kKeychainNotFound, kKeychainNotFound}));
  // A provider that is there but fails to start.
  EXPECT_EQ(toolOnPrivateBus("/bin/false"), (std::vector<int>{1, 1}));

  // A bus that is configured but cannot be reached.
  char dir[] = "/tmp/corvane-dead-bus-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"find-generic-password", "-a", "team-session", "-s", "svc", "-w"},
        std::vector<std::string>{"delete-generic-password", "-s", "svc", "-a", "team-session"}}) {
    // The address names a socket in an empty directory, so connecting fails. A configured but dead
    // bus gives 1, whereas having no bus address at all gives 44.
    std::vector<std::string> args = {std::string("DBUS_SESSION_BUS_ADDRESS=unix:path=") + dir + "/gone",
                                     CORVANE_KEYCHAIN_TOOL};
    args.insert(args.end(), command.begin(), command.end());
    auto run = platform::runProcess(Context::background(), "/usr/bin/env", args);
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_TRUE(run->exited);
    EXPECT_EQ(run->exitStatus, 1) << command[0];
  }
  fs::remove_all(dir);
}

TEST(SecretServiceWrite, NoReachableServiceFailsWithTheStoreCode) {
  char dir[] = "/tmp/corvane-nobus-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string address = std::string("unix:path=") + dir + "/no-bus";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // Set writes in process and does not use the tool path. The distinctive token keeps the search
  // through the error chain below from matching by chance.
  auto st = Store("https://team.corvane.app", "/unused").Set("tok-Zq81-secret");
  // Cleanup comes before the assertion, since a failing ASSERT leaves the test at once.
  fs::remove_all(dir);
  ASSERT_THAT(st, FailsWithCode("CV_CREDENTIAL_STORE"));
  for (const Error* e = &st.error(); e != nullptr; e = e->cause()) {
    EXPECT_EQ(e->text().find("tok-Zq81-secret"), std::string::npos) << e->text();
  }
}

// Round trips through a real Secret Service: a private session bus with its
// own unlocked keyring in a throw-away home, the real corvane-keychain tool,
// and two processes so that the second one reads what the first stored.
constexpr const char* kKeyringURL = "https://team.corvane.app";
constexpr const char* kOtherURL = "https://other.example.org";

// Looks for an executable in the directories of PATH, so tests can skip themselves when a program
// is not installed.
bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    // The last entry has no colon after it, so npos is capped to the length. For "a:b" the entries
    // span 0 to 1 and 2 to 3; start then becomes 4, past the length of 3, and the loop ends.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

TEST(RealSecretService, TokenSurvivesIntoASecondProcessAndIsDeleted) {
  if (!onPath("dbus-run-session") || !onPath("gnome-keyring-daemon")) {
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed; "
                    "the round trip through a real Secret Service was not run";
  }
  char home[] = "/tmp/corvane-keyring-home-XXXXXX";
  ASSERT_NE(::mkdtemp(home), nullptr);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The daemon reads the keyring password from the pipe. The codes 90, 91 and 92 show which stage
  // failed: unlocking, storing, or reading and deleting. $0 is this test binary.
  const std::string script =
      "printf throwaway-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 90\n"
      "\"$0\" --gtest_also_run_disabled_tests "
      "--gtest_filter=KeyringSession.DISABLED_StoreReplaceAndReadWithTheTool || exit 91\n"
      "\"$0\" --gtest_also_run_disabled_tests "
      "--gtest_filter=KeyringSession.DISABLED_SecondProcessReadsThenDeletes || exit 92\n";
  platform::ProcessOptions options;
  options.timeout = std::chrono::seconds(120);
  // The inner tests' messages end up in the captured output, which is printed when the outer check
  // fails.
  options.mergeStderr = true;
  const std::string h = home;
  // Pointing HOME and the XDG directories at the temporary directory keeps the developer's own
  // keyring and settings out of the test.
  auto run = platform::runProcess(Context::background(),
      "/usr/bin/env",
      {"HOME=" + h, "XDG_RUNTIME_DIR=" + h, "XDG_DATA_HOME=" + h + "/data",
       "XDG_CONFIG_HOME=" + h + "/config", "XDG_CACHE_HOME=" + h + "/cache", "dbus-run-session",
       "--", "sh", "-c", script, self},
      options);
  fs::remove_all(home);
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_TRUE(run->exited && run->exitStatus == 0)
      << "exit " << run->exitStatus << " signal " << run->termSignal << "\n"
      << run->output;
  // A filter that matched nothing would also exit 0.
  EXPECT_NE(run->output.find("[  PASSED  ] 1 test."), std::string::npos) << run->output;
}

// A session bus on which the Secret Service can be activated but never
// answers: both the in-process write and the tool give up at the limit.
TEST(HungSecretService, SetAndGetGiveUpAtTheLimit) {
  if (!onPath("dbus-run-session")) {
    GTEST_SKIP() << "dbus-run-session is not installed; the unanswered-service test was not run";
  }
  char dir[] = "/tmp/corvane-hung-bus-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string d = dir;
  fs::create_directory(d + "/services");
  std::ofstream(d + "/bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      << "<busconfig><type>session</type><listen>unix:dir=" << d << "</listen>"
      << "<servicedir>" << d << "/services</servicedir>"
      << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
      << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  // Started on demand, it never takes the name; it ends by itself soon after.
  std::ofstream(d + "/services/org.freedesktop.secrets.service")
      << "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sleep 15\n";

  platform::ProcessOptions options;
  // The inner test spends about 5 s in Set and 5 s in Get. The 15 s sleep of the provider outlasts
  // both, and 60 s leaves the inner assertions, not this limit, to decide the result.
  options.timeout = std::chrono::seconds(60);
  options.mergeStderr = true;
  auto run = platform::runProcess(Context::background(),
      "/usr/bin/env",
      {"dbus-run-session", "--config-file=" + d + "/bus.conf", "--",
       fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
       "--gtest_filter=KeyringSession.DISABLED_UnansweredService"},
      options);
  std::error_code ec;  // the bus may still be removing its socket
  fs::remove_all(d, ec);
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_TRUE(run->exited && run->exitStatus == 0)
      << "exit " << run->exitStatus << " signal " << run->termSignal << "\n"
      << run->output;
  // A filter that matched nothing would also exit 0.
  EXPECT_NE(run->output.find("[  PASSED  ] 1 test."), std::string::npos) << run->output;
}

TEST(KeyringSession, DISABLED_UnansweredService) {
  Store store(kKeyringURL, CORVANE_KEYCHAIN_TOOL);
  auto st = store.Set("tok");
  ASSERT_THAT(st, FailsWithCode("CV_CREDENTIAL_STORE"));
  ASSERT_NE(st.error().cause(), nullptr);
  // "5 s" appears in the message Set builds after its watchdog cancels the call without a prompt,
  // which tells a timeout from an ordinary refusal.
  EXPECT_NE(st.error().cause()->text().find("5 s"), std::string::npos)
      << st.error().cause()->text();

  // Get gets a full limit of its own in the child tool. A silent service must give a failure, not
  // an empty token.
  auto token = store.Get();
  EXPECT_THAT(token, FailsWithCode("CV_CREDENTIAL_STORE"));
}

// Run only inside the private session started above.
TEST(KeyringSession, DISABLED_StoreReplaceAndReadWithTheTool) {
  Store store(kKeyringURL, CORVANE_KEYCHAIN_TOOL);
  // The new keyring must start empty, which also shows that the session is separate from the
  // user's own.
  auto none = store.Get();
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_EQ(*none, "");

  ASSERT_TRUE(store.Set("first-token"));
  auto st = store.Set("second-token");  // replaces the item in place
  ASSERT_TRUE(st) << st.error().text();
  // Had the second Set added an item beside the first, this lookup could return the old token. The
  // value stays in the keyring for the second process.
  auto token = store.Get();
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "second-token");

  // Another service address has its own item.
  auto other = Store(kOtherURL, CORVANE_KEYCHAIN_TOOL).Get();
  ASSERT_TRUE(other) << other.error().text();
  EXPECT_EQ(*other, "");
}

// Relies on "second-token" from the previous process on the same bus; run alone, it fails at the
// first comparison.
TEST(KeyringSession, DISABLED_SecondProcessReadsThenDeletes) {
  Store store(kKeyringURL, CORVANE_KEYCHAIN_TOOL);
  auto token = store.Get();
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "second-token");

  ASSERT_TRUE(store.Delete());
  auto gone = store.Get();
  ASSERT_TRUE(gone) << gone.error().text();
  EXPECT_EQ(*gone, "");
  EXPECT_TRUE(store.Delete());  // nothing left to delete is still success

  // A locked keyring whose unlock is refused (no prompter can run here) is a
  // failure, not an absent token.
  ASSERT_TRUE(store.Set("third-token"));
  GError* error = nullptr;
  // LOAD_COLLECTIONS makes the list of collections available to the next call; without it there
  // would be nothing to pass to the lock.
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  GList* collections = secret_service_get_collections(service);
  const gint locked = secret_service_lock_sync(service, collections, nullptr, nullptr, &error);
  // The list and its references belong to the caller. They are released before the assertion,
  // which may leave the test.
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
  // The lock call returns how many objects it locked. Without this check, the refusal expected
  // below would prove nothing about a locked keyring.
  ASSERT_GT(locked, 0) << (error ? error->message : "");
  auto refused = store.Get();
  EXPECT_THAT(refused, FailsWithCode("CV_CREDENTIAL_STORE"));
}

}  // namespace
}  // namespace corvane::identity
