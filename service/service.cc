/*
 * Turns an HttpRequest into an HttpAnswer: handle() wraps dispatch(), which finds the route,
 * parses the body, authenticates where the route asks for it and calls the handler. business() is
 * the handler that runs named operations, under the store's mutex, from the map the constructor
 * fills. That map has no lock, so it must stay unchanged once requests arrive. The helpers at the
 * end write audit rows and look up names and the demo mark.
 */
#include "service.h"

#include "core/wire_messages.h"
#include "routes.h"
#include "util.h"

namespace corvane::teamd {

namespace {

Json errorBody(const std::string& message) {
  Json j = Json::object();
  j["error"] = message;
  return j;
}

// A route's path matches the request's exactly, or as a prefix when it ends
// in '*'; `tail` receives what the '*' stood for.
bool matches(std::string_view pattern, std::string_view path, std::string_view& tail) {
  if (pattern.ends_with('*')) {
    pattern.remove_suffix(1);
    if (!path.starts_with(pattern)) return false;
    tail = path.substr(pattern.size());
    return true;
  }
  return pattern == path;
}

}  // namespace

Service::Service(std::unique_ptr<Store> store) : store_(std::move(store)) {
  addPeopleOperations(operations_);
  addOrganizationOperations(operations_);
  addContactAccessOperations(operations_);
  addFollowUpOperations(operations_);
  addEngagementOperations(operations_);
  addNetworkOperations(operations_);
  addOverviewOperations(operations_);
  addProjectOperations(operations_);
  addResourceOperations(operations_);
}

HttpAnswer Service::handle(const HttpRequest& req) {
  HttpAnswer out;
  int okStatus = 200;
  Answer<Json> r = [&]() -> Answer<Json> {
    try {
      return dispatch(req, okStatus, out.allow, out.body);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "teamd: internal error on %s: %s\n", req.method.c_str(), e.what());
      return refuse(500, "服务内部错误，请稍后重试");
    }
  }();
  if (r) {
    out.status = okStatus;
    if (okStatus == 204) {
      out.body.clear();
    } else if (out.body.empty()) {
      // Reached only when no text was written through Request::answerText; such text is sent as it
      // is and `*r` is ignored.
      out.body = dumpEscaped(*r);
    }
  } else {
    out.status = r.error().status;
    out.body = dumpEscaped(errorBody(r.error().message));
  }
  return out;
}

Answer<Json> Service::dispatch(const HttpRequest& req, int& okStatus, std::string& allow, std::string& answerText) {
  const Route* route = nullptr;
  std::string_view tail;
  for (const Route& r : routes()) {
    if (!matches(r.path, req.path, tail)) continue;
    // Collects the methods of the rows with this path: DELETE on /api/v1/team/members ends with
    // "GET, POST" for the 405.
    if (!allow.empty()) allow += ", ";
    allow += r.method;
    if (req.method == r.method && !route) route = &r;
  }
  if (allow.empty()) return refuse(404, "接口不存在");
  if (!route) return refuse(405, "不支持该请求方法");
  allow.clear();

  Request r{*this, req, Json::object(), tail, nullptr, &answerText};
  // A body of nothing but white space counts as none. Parsing comes before authentication, so
  // malformed JSON answers 400 even without a session.
  if (!req.body.empty() && req.body.find_first_not_of(" \t\r\n") != std::string::npos) {
    auto parsed = parseJson(req.body);
    if (!parsed) return refuse(400, "请求内容不是有效的 JSON");
    r.body = std::move(*parsed);
  }
  // Has to live until the handler returns, since r.caller points into it.
  std::optional<Caller> caller;
  if (route->session) {
    auto c = authenticate(*this, req);
    if (!c) return std::unexpected(c.error());
    caller = std::move(*c);
    r.caller = &*caller;
  }
  okStatus = route->okStatus;
  return route->handler(r);
}

Answer<Json> business(Request& r) {
  const Operations& ops = r.service.operations();
  auto it = ops.find(r.tail);
  if (it == ops.end()) return refuse(404, wire::kUnknownOperation);
  if (r.caller->mustChangePassword) return refuse(403, wire::kPasswordChangeRequired);
  const int64_t now = nowMs();
  Store& db = r.service.store();
  std::unique_lock<std::mutex> lock(db.mutex());
  // The lock goes along by pointer, so an operation is able to release the store before it
  // returns.
  Call call{db, *r.caller, now, formatTime(now), &lock, r.answerText};
  return it->second(call, r.body);
}

// ---- shared business helpers ----

void audit(Store& db, std::string_view actorId, std::string_view action, std::string_view subject,
           std::string_view detail, const std::string& at) {
  // Runs on the store's main connection, so the row joins whatever transaction the caller has open
  // there. Store::appendAudit uses a connection of its own.
  db.prepare("INSERT INTO audit(at, actor_id, action, subject, detail) VALUES (?, ?, ?, ?, ?)")
      .args(at, actorId, action, subject, detail)
      .run();
}

void audit(Call& c, std::string_view action, std::string_view subject, std::string_view detail) {
  audit(c.db, c.me.userId, action, subject, detail, c.nowText);
}

// False when the row is missing, which is how markRealData() leaves it.
bool demoOnly(Store& db) {
  Stmt st = db.prepare("SELECT value FROM meta WHERE key = 'demo'");
  return st.step() && st.text(0) == "1";
}

void markRealData(Store& db) { db.prepare("DELETE FROM meta WHERE key = 'demo'").run(); }

std::string resolveMe(const Call& c, const std::string& name) {
  return name.empty() || name == "我" ? c.me.displayName : name;
}

// Returns an empty string when no user has this id.
std::string userName(Store& db, const std::string& userId) {
  Stmt st = db.prepare("SELECT display_name FROM users WHERE id = ?");
  st.args(userId);
  return st.step() ? st.text(0) : std::string();
}

}  // namespace corvane::teamd
