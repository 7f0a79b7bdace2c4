// The team service's routes as data.
//
// Adding a path: write a handler `Answer<Json> f(Request&)` and add one row to
// the table in routes.cc. A row whose path ends in '*' matches every path
// with that prefix; the rest of the path is Request::tail. When `session` is
// set the dispatcher authenticates the bearer token first (401 otherwise) and
// the handler finds the account in Request::caller.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "business.h"

namespace corvane::teamd {

class Service;
struct HttpRequest;

struct Request {
  Service& service;
  const HttpRequest& http;
  Json body;                      // {} when the request had no body
  std::string_view tail;          // what a '*' path matched
  const Caller* caller = nullptr;  // set on routes that need a session
  std::string* answerText = nullptr;  // see Call::answerText
};

using RouteHandler = Answer<Json> (*)(Request&);

struct Route {
  std::string_view method;
  std::string_view path;
  RouteHandler handler;
  int okStatus;  // the status of a successful answer; 204 sends no body
  bool session;  // whether a signed-in account is required
};

std::span<const Route> routes();

// The account behind the request's bearer token; 401 when there is none.
Answer<Caller> authenticate(Service& s, const HttpRequest& req);

// Identity (accounts.cc).
Answer<Json> setupStatus(Request& r);
Answer<Json> bootstrap(Request& r);
Answer<Json> login(Request& r);
Answer<Json> logout(Request& r);
Answer<Json> me(Request& r);
Answer<Json> changePassword(Request& r);
Answer<Json> listMembers(Request& r);
Answer<Json> createMember(Request& r);
Answer<Json> updateRole(Request& r);
Answer<Json> updateStatus(Request& r);
Answer<Json> resetPassword(Request& r);

// POST /api/v1/business/<name> (service.cc).
Answer<Json> business(Request& r);

}  // namespace corvane::teamd
