// The team service as a function from requests to answers.
//
// Service owns the store and dispatches every request through the route table
// (routes.cc): the identity paths under /api/v1/setup, /api/v1/auth and
// /api/v1/team (accounts.cc), and the business operations at
// POST /api/v1/business/<name>. It knows nothing about sockets; server.cc
// feeds it from cpp-httplib. Every answer body is JSON; a refusal is
// {"error": "<message>"}.
//
// Thread safety: handle() may run on many threads at once. Each request holds
// the store's mutex while it reads and writes, so requests are serialised at
// the store; password hashing runs outside it.
#pragma once

#include <memory>
#include <string>

#include "auth.h"
#include "business.h"
#include "store.h"

namespace corvane::teamd {

struct HttpRequest {
  std::string method;
  std::string path;
  std::string body;
  std::string authorization;  // the Authorization header, as sent
  std::string remoteAddr;
};

struct HttpAnswer {
  int status = 200;
  std::string body;  // JSON text; empty for 204
  std::string allow;  // the Allow header of a 405
};

class Service {
 public:
  explicit Service(std::unique_ptr<Store> store);

  HttpAnswer handle(const HttpRequest& req);
  Store& store() { return *store_; }
  const Operations& operations() const { return operations_; }

  // Failed sign-ins: 5 per (user name, address) pair, then one more every
  // 12 s; 30 per address and 20 per user name, then one every 2 s and 6 s,
  // which a pair that signed in before is not held to (see Throttle).
  Throttle signIn{{5, std::chrono::seconds(12)}, {30, std::chrono::seconds(2)}, {20, std::chrono::seconds(6)}};
  // Wrong current passwords in password/change: 5 per account, then one a minute.
  Throttle passwordChange{{5, std::chrono::seconds(60)}, {}, {}};
  // Sign-ins and password changes waiting for or running a password hash.
  HashGate hashGate{16};

 private:
  Answer<Json> dispatch(const HttpRequest& req, int& okStatus, std::string& allow, std::string& answerText);

  std::unique_ptr<Store> store_;
  Operations operations_;
};

}  // namespace corvane::teamd
