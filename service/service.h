// The team service as a function from requests to answers.
//
// Service owns the store and routes every request: the identity paths under
// /api/v1/setup, /api/v1/auth and /api/v1/team, and the business operations at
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

 private:
  Answer<Json> route(const HttpRequest& req, int& okStatus, std::string& allow);
  Answer<Caller> authenticate(const HttpRequest& req);

  Answer<Json> setupStatus();
  Answer<Json> bootstrap(const Json& body);
  Answer<Json> login(const Json& body, const std::string& remoteAddr);
  Answer<Json> me(const Caller& c);
  Answer<Json> logout(const HttpRequest& req);
  Answer<Json> changePassword(const Caller& c, const Json& body);
  Answer<Json> listMembers(const Caller& c);
  Answer<Json> createMember(const Caller& c, const Json& body);
  Answer<Json> updateRole(const Caller& c, const Json& body);
  Answer<Json> updateStatus(const Caller& c, const Json& body);
  Answer<Json> resetPassword(const Caller& c, const Json& body);
  Answer<Json> business(const Caller& c, const std::string& name, const Json& body);

  std::unique_ptr<Store> store_;
  Operations operations_;
  // Sign-in attempts per user name and per client address.
  RateLimiter loginByName_{10, std::chrono::seconds(60)};
  RateLimiter loginByAddress_{30, std::chrono::seconds(60)};
};

}  // namespace corvane::teamd
