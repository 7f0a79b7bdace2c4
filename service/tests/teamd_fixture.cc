/*
 * Runs a service binary as a child process and sends it requests over loopback HTTP or HTTPS. The
 * constructor forks, then reads the child's stdout through a pipe until the address line yields
 * the scheme and port from which request() builds its URLs. The shared state is pid_: it is above
 * zero while there is a child to signal and reap, and stop() and kill9() reset it to -1 after
 * waitpid. The helpers at the end wrap request() and return "" unless the status is 200.
 */
#include "teamd_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace corvane::teamd::testing {

TempDir::TempDir() {
  std::random_device rd;
  // The process id keeps parallel test programs apart, the random number keeps directories of one
  // process apart.
  path_ = std::filesystem::temp_directory_path() / ("teamd-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error_code a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Teamd::Teamd(std::filesystem::path db, std::vector<std::string> extra) {
  log_ = db;
  // Appends to the file name without a separator: "teamd.db" logs to "teamd.db.log" beside it.
  log_ += ".log";
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  // CORVANE_TEAMD_BINARY lets the benchmarks measure another build.
  const char* binary = std::getenv("CORVANE_TEAMD_BINARY");
  // Port 0 lets the kernel pick a free port, so the real one has to be read back from the address
  // line. An empty environment variable counts as unset.
  std::vector<std::string> args = {binary != nullptr && *binary ? binary : TEAMD_BINARY, "--listen", "127.0.0.1:0", "--db", db.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    int logFd = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (logFd >= 0) dup2(logFd, 2);
    close(out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers that fork
    // copied from the test program.
    _exit(127);
  }
  // While the parent holds a write end, a child that dies early would not show up as end of file,
  // and the loop would run to its deadline.
  close(out[1]);
  // Read until the address line (at most 60 s: a loaded machine seeds slowly).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string buf;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // The 200 ms limit brings a silent child back to the deadline check.
    if (poll(&p, 1, 200) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buf.append(chunk, static_cast<std::size_t>(n));
    // The line may arrive in pieces, so the whole buffer is searched and a match counts only once
    // its newline is there. Otherwise port 43817 could be read as 43.
    const auto at = buf.find("listening on ");
    const auto eol = at == std::string::npos ? std::string::npos : buf.find('\n', at);
    if (eol != std::string::npos) {
      const std::string url = buf.substr(at + 13, eol - at - 13);
      tls_ = url.rfind("https://", 0) == 0;
      port_ = std::atoi(url.c_str() + url.rfind(':') + 1);
      break;
    }
  }
  close(out[0]);
  banner_ = buf;
  if (port_ == 0) {
    // Without a port the child is killed and reaped, which leaves running() false for the test to
    // check.
    kill9();
  }
}

Teamd::~Teamd() {
  if (pid_ > 0) stop();
}

std::string Teamd::logText() const {
  std::ifstream in(log_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int Teamd::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // A service that does not stop within 15 s is killed, so a test never hangs.
  for (int i = 0; i < 150; ++i) {
    // The result is the raw wait status, to be read with WIFEXITED and its kin; a plain exit with
    // code 0 is 0.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    usleep(100 * 1000);
  }
  ::kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

void Teamd::kill9() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

Reply Teamd::request(const std::string& method, const std::string& path, const std::optional<Json>& body,
                     const std::string& token, const std::string& rawBody) {
  httplib::Client cli((tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_));
  // Test certificates are self-signed.
  if (tls_) cli.enable_server_certificate_verification(false);
  cli.set_connection_timeout(5);
  cli.set_read_timeout(60);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  // A JSON body takes precedence over rawBody, which can carry text that is not JSON. GET and
  // DELETE send neither.
  const std::string payload = body ? encodeBody(*body) : rawBody;
  // A method outside the chain below leaves this failed result in place, so the reply has status
  // 0.
  httplib::Result res{nullptr, httplib::Error::Unknown};
  if (method == "GET") {
    res = cli.Get(path, headers);
  } else if (method == "POST") {
    res = cli.Post(path, headers, payload, "application/json");
  } else if (method == "PATCH") {
    res = cli.Patch(path, headers, payload, "application/json");
  } else if (method == "PUT") {
    res = cli.Put(path, headers, payload, "application/json");
  } else if (method == "DELETE") {
    res = cli.Delete(path, headers);
  }
  Reply r;
  if (!res) return r;
  r.status = res->status;
  r.raw = res->body;
  auto parsed = parseJson(res->body);
  // A body that does not parse leaves r.body null, while r.raw still holds the text.
  if (parsed) r.body = *parsed;
  return r;
}

std::string bootstrap(Teamd& t, const std::string& username, const std::string& password) {
  Reply r = t.request("POST", "/api/v1/setup/bootstrap",
                      Json{{"workspaceName", "测试团队"}, {"displayName", "管理员"}, {"username", username},
                           {"password", password}});
  return r.status == 200 ? r.body["token"].get<std::string>() : "";
}

std::string createMember(Teamd& t, const std::string& adminToken, const std::string& username,
                         const std::string& password, const std::string& role, bool mustChange) {
  Reply r = t.request("POST", "/api/v1/team/members",
                      Json{{"displayName", "成员" + username}, {"username", username}, {"password", password},
                           {"role", role}, {"mustChangePassword", mustChange}},
                      adminToken);
  return r.status == 200 ? r.body["userId"].get<std::string>() : "";
}

std::string login(Teamd& t, const std::string& username, const std::string& password) {
  Reply r = t.request("POST", "/api/v1/auth/login", Json{{"username", username}, {"password", password}});
  return r.status == 200 ? r.body["token"].get<std::string>() : "";
}

}  // namespace corvane::teamd::testing
