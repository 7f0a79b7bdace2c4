// Test fixture: a real corvane-teamd child process on a temporary database,
// spoken to over HTTP on 127.0.0.1.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "core/json.h"

namespace corvane::teamd::testing {

// A temporary directory removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Reply {
  int status = 0;  // 0 when no answer arrived
  Json body;       // parsed JSON (null when empty or not JSON)
  std::string raw;
  std::string error() const { return body.is_object() && body.contains("error") ? body["error"].get<std::string>() : ""; }
};

class Teamd {
 public:
  // Starts the binary on a free port; `extra` are additional arguments.
  explicit Teamd(std::filesystem::path db, std::vector<std::string> extra = {});
  ~Teamd();

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // Everything the process printed on stdout up to and including the address line.
  const std::string& banner() const { return banner_; }
  std::string logText() const;

  pid_t pid() const { return pid_; }
  // Sends SIGTERM and returns at once (stop() still waits for the exit).
  void terminate() const {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  // Clean stop (SIGTERM); returns the exit status.
  int stop();
  // Abrupt end (SIGKILL).
  void kill9();

  Reply request(const std::string& method, const std::string& path, const std::optional<Json>& body = std::nullopt,
                const std::string& token = "", const std::string& rawBody = "");
  Reply call(const std::string& op, const Json& body, const std::string& token) {
    return request("POST", "/api/v1/business/" + op, body, token);
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  bool tls_ = false;
  std::string banner_;
  std::filesystem::path log_;
};

// Bootstraps the workspace and returns the admin's token.
std::string bootstrap(Teamd& t, const std::string& username = "admin", const std::string& password = "admin-pass-1");
// Creates an active member (as admin) and returns its user id.
std::string createMember(Teamd& t, const std::string& adminToken, const std::string& username,
                         const std::string& password, const std::string& role = "member",
                         bool mustChange = false);
// Signs in and returns the token ("" on failure).
std::string login(Teamd& t, const std::string& username, const std::string& password);

}  // namespace corvane::teamd::testing
