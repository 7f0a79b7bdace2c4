// The corvane executable in browser-shell mode, driven over real HTTP: the
// printed URL, one operation end to end against a scripted team service, bad
// input that must not hurt the process, and a clean stop on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/json.h"
#include "support/fixture_server.h"

// Declared outside the namespaces so that it names the C library's variable rather than a new one
// in corvane.
extern char** environ;

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The test that spawned it owns it: it reaps pid through waitExit and closes both read ends. A
// failed start leaves pid at -1, so tests assert that it is positive before they use it; kill with
// -1 would signal every process it may reach.
struct Child {
  pid_t pid = -1;
  int out = -1;  // standard output
  int err = -1;  // standard error
};

// Starts the executable with `args`, adding `env` to the environment.
Child spawnCorvane(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int outPipe[2];
  int errPipe[2];
  // O_CLOEXEC closes the original pipe ends in the child. The copies that dup2 makes as
  // descriptors 1 and 2 do not carry the flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<std::string> argv = {CORVANE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // cargv points into the strings of argv, so argv must stay unchanged until posix_spawn has
  // returned. The same holds for cenv and envStrings.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> envStrings = env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string s(*e);
    // Inherited CORVANE_ variables are dropped so that the settings of the machine running the
    // tests do not leak in. Other names may then occur twice, as DISPLAY can; the entries from env
    // stand first, where a lookup that takes the first match finds them.
    if (s.rfind("CORVANE_", 0) != 0) envStrings.push_back(s);
  }
  std::vector<char*> cenv;
  for (auto& e : envStrings) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  Child child;
  // posix_spawn returns an error number instead of setting errno, and after a failure the pid it
  // wrote is unspecified, hence the reset.
  if (posix_spawn(&child.pid, CORVANE_BINARY, &actions, nullptr, cargv.data(), cenv.data()) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends: while one is open, reading never meets end of file,
  // even after the child has ended.
  close(outPipe[1]);
  close(errPipe[1]);
  child.out = outPipe[0];
  child.err = errPipe[0];
  return child;
}

// Reads from `fd` until a line feed, end of file or `limit`.
std::string readLine(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // The short wait lets the loop check the limit again. A timeout and an interrupted poll both
    // just go round once more.
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    // Reading one byte at a time leaves whatever follows the line feed in the pipe for the next
    // call. An empty result can mean an empty line, end of file or no output in time.
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') break;
    line += c;
  }
  return line;
}

// Waits for the child to end; -1 when it did not end in time (then killed).
int waitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    // -2 stands for a child ended by a signal, which keeps it apart from every exit status and
    // from the timeout's -1.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child so that no
  // zombie remains.
  waitpid(pid, &status, 0);
  return -1;
}

TEST(CorvaneServe, EndToEndThenStopsOnSigterm) {
  testing::FixtureServer service;
  service.on("GET", "/api/v1/setup/status", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"required":true})", "application/json");
  });
  // Port 0 lets the system choose a free port, so parallel runs do not collide; the real port is
  // known only from the printed URL.
  Child child = spawnCorvane({"--serve", "127.0.0.1:0"},
                             {"CORVANE_API_URL=" + service.url(),
                              "CORVANE_CONFIG_FILE=/nonexistent/client.json"});
  ASSERT_GT(child.pid, 0);
  const std::string line = readLine(child.out, std::chrono::seconds(20));
  // The matches are iterators into line, so line has to outlive m.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m,
                               std::regex(R"(CORVANE_SERVE_URL=http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64}))")))
      << line;
  const int port = std::stoi(m[1]);
  const std::string token = m[2];

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(20, 0);
  auto call = [&](const std::string& op, const std::string& body) {
    auto res = client.Post(("/bridge/" + op).c_str(), {{"X-Corvane-Token", token}}, body,
                           "application/json");
    // A request without a response gives a null tree, so the expectations fail instead of reading
    // through an empty result.
    return res ? Json::parse(res->body) : Json();
  };

  EXPECT_EQ(call("GetDatabaseStatus", ""),
            (Json{{"ok", true}, {"result", {{"connected", true}, {"message", "团队数据通过认证服务访问"}}}}));
  EXPECT_EQ(call("GetAuthState", ""),
            (Json{{"ok", true}, {"result", {{"setupRequired", true}, {"authenticated", false}}}}));
  // Two operations but one request: the setup status behind GetAuthState. GetDatabaseStatus is
  // answered without asking the service.
  ASSERT_EQ(service.requestCount(), 1u);

  auto malformed = call("LoginIdentity", "{\"username\":");
  EXPECT_EQ(malformed["ok"], false);
  EXPECT_THAT(malformed["error"].get<std::string>(), StartsWith("参数不是有效的 JSON："));
  auto number = call("LoginIdentity", "42");
  EXPECT_EQ(number["ok"], false);
  EXPECT_THAT(number["error"].get<std::string>(), StartsWith("参数格式不正确："));
  EXPECT_EQ(call("GetDatabaseStatus", "")["ok"], true);  // still serving
  // Still the one request from before, so both bad logins were refused before anything was sent to
  // the service.
  EXPECT_EQ(service.requestCount(), 1u);

  ASSERT_EQ(kill(child.pid, SIGTERM), 0);
  // Status 0 means the process handled the signal and left by itself; dying from SIGTERM would
  // give -2.
  EXPECT_EQ(waitExit(child.pid, std::chrono::seconds(20)), 0);
  // Exactly one line was printed.
  EXPECT_EQ(readLine(child.out, std::chrono::milliseconds(200)), "");
  close(child.out);
  close(child.err);
}

TEST(CorvaneServe, RefusesWhatItCannotServe) {
  testing::FixtureServer occupant;  // holds a port, so binding it fails
  struct Case {
    std::vector<std::string> args;
    std::string wantStderr;
  };
  // The two addresses that are not loopback are refused for what they are, while the occupied port
  // has a valid address and fails only when listening starts.
  const Case cases[] = {
      // Without arguments the window opens, which needs a display (none here).
      {{}, "无法启动窗口"},
      {{"--window"}, "--serve"},
      {{"--serve", "0.0.0.0:8090"}, "本机回环地址"},
      {{"--serve", "192.168.1.10:8090"}, "本机回环地址"},
      {{"--serve", "127.0.0.1:" + std::to_string(occupant.port())}, "无法监听"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    Child child = spawnCorvane(
        c.args, {"CORVANE_API_URL=http://127.0.0.1:1", "DISPLAY=", "WAYLAND_DISPLAY=", "GDK_BACKEND=x11"});
    ASSERT_GT(child.pid, 0);
    // Output stays in the pipe after the child has ended, so it can be read after the wait. It has
    // to fit the pipe's buffer, since nobody reads while the child runs.
    EXPECT_EQ(waitExit(child.pid, std::chrono::seconds(20)), 1);
    EXPECT_THAT(readLine(child.err, std::chrono::seconds(2)), HasSubstr(c.wantStderr));
    EXPECT_EQ(readLine(child.out, std::chrono::milliseconds(100)), "");
    close(child.out);
    close(child.err);
  }
}

TEST(CorvaneServe, InstallerArgumentsNeverOpenAShell) {
  // A malformed installer run: refused by the installer, logged once with
  // date and time, and still exit status 0.
  Child child = spawnCorvane({"--corvane-install-update", "--serve"},
                             {"CORVANE_API_URL=http://127.0.0.1:1"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(waitExit(child.pid, std::chrono::seconds(20)), 0);
  const std::string line = readLine(child.err, std::chrono::seconds(2));
  // The final \S demands that some message follows the time stamp.
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \S.*)"))) << line;
  // The child has ended, so these reads meet end of file at once and the limit is only an upper
  // bound.
  EXPECT_EQ(readLine(child.err, std::chrono::milliseconds(100)), "");
  EXPECT_EQ(readLine(child.out, std::chrono::milliseconds(100)), "");
  close(child.out);
  close(child.err);
}

}  // namespace
}  // namespace corvane
