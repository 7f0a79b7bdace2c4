#include "service.h"

#include <array>

#include "identity/records.h"
#include "identity/rules.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace id = corvane::identity;

constexpr int64_t kSessionLifetimeMs = 14LL * 24 * 3600 * 1000;
// last_seen_at is refreshed at most this often, so reads do not all write.
constexpr int64_t kLastSeenResolutionMs = 60 * 1000;

const char* const kSessionExpired = "登录状态已失效";
const char* const kForbidden = "没有团队成员管理权限";
const char* const kMemberNotFound = "团队成员不存在";
const char* const kSelfAction = "不能对当前账号执行该操作";
const char* const kLastAdmin = "必须保留至少一名启用中的管理员";

Json errorBody(const std::string& message) {
  Json j = Json::object();
  j["error"] = message;
  return j;
}

struct Workspace {
  std::string id;
  std::string name;
};

Workspace loadWorkspace(Store& db) {
  Stmt st = db.prepare("SELECT id, name FROM workspace LIMIT 1");
  if (!st.step()) return {};
  return {st.text(0), st.text(1)};
}

id::Principal principalOf(Store& db, const Caller& c) {
  Workspace w = loadWorkspace(db);
  return id::Principal{c.userId, w.id, w.name, c.displayName, c.username, c.role, c.mustChangePassword};
}

struct Account {
  Caller caller;
  std::string passwordHash;
  std::string status;
  std::string createdAt;
  std::string lastSeenAt;
};

std::optional<Account> findAccount(Store& db, const char* where, const std::string& key) {
  Stmt st = db.prepare(std::string("SELECT id, username, display_name, role, must_change, password_hash, status, "
                                   "created_at, last_seen_at FROM users WHERE ") +
                       where);
  st.args(key);
  if (!st.step()) return std::nullopt;
  Account a;
  a.caller = Caller{st.text(0), st.text(1), st.text(2), st.text(3), st.integer(4) != 0};
  a.passwordHash = st.text(5);
  a.status = st.text(6);
  a.createdAt = st.text(7);
  a.lastSeenAt = st.text(8);
  return a;
}

id::TeamMember memberOf(const Account& a) {
  return id::TeamMember{a.caller.userId, a.caller.displayName, a.caller.username, a.caller.role, a.status,
                        a.createdAt,     a.lastSeenAt,         a.caller.mustChangePassword};
}

// Ends every session of an account (sign-out everywhere).
void endSessions(Store& db, const std::string& userId) {
  db.prepare("DELETE FROM sessions WHERE user_id = ?").args(userId).run();
}

int64_t activeAdmins(Store& db) {
  Stmt st = db.prepare("SELECT count(*) FROM users WHERE role = 'admin' AND status = 'active'");
  st.step();
  return st.integer(0);
}

id::Session openSession(Store& db, const Account& a, int64_t now) {
  const std::string token = newToken();
  const std::string expires = formatTime(now + kSessionLifetimeMs);
  db.prepare("INSERT INTO sessions(token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)")
      .args(tokenHash(token), a.caller.userId, formatTime(now), expires)
      .run();
  db.prepare("UPDATE users SET last_seen_at = ? WHERE id = ?").args(formatTime(now), a.caller.userId).run();
  return id::Session{token, expires, principalOf(db, a.caller)};
}

std::string bearerToken(const std::string& header) {
  static const std::string kPrefix = "Bearer ";
  if (header.size() <= kPrefix.size() || header.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  return header.substr(kPrefix.size());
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
      return route(req, okStatus, out.allow);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "teamd: internal error on %s: %s\n", req.method.c_str(), e.what());
      return refuse(500, "服务内部错误，请稍后重试");
    }
  }();
  if (r) {
    out.status = okStatus;
    if (okStatus != 204) out.body = dumpEscaped(*r);
  } else {
    out.status = r.error().status;
    out.body = dumpEscaped(errorBody(r.error().message));
  }
  return out;
}

Answer<Json> Service::route(const HttpRequest& req, int& okStatus, std::string& allow) {
  struct Route {
    const char* path;
    const char* method;
  };
  static const std::array<Route, 11> kRoutes = {{
      {"/api/v1/setup/status", "GET"},
      {"/api/v1/setup/bootstrap", "POST"},
      {"/api/v1/auth/login", "POST"},
      {"/api/v1/auth/me", "GET"},
      {"/api/v1/auth/logout", "POST"},
      {"/api/v1/auth/password/change", "POST"},
      {"/api/v1/team/members", "GET"},
      {"/api/v1/team/members", "POST"},
      {"/api/v1/team/members/role", "PATCH"},
      {"/api/v1/team/members/status", "PATCH"},
      {"/api/v1/team/members/password/reset", "POST"},
  }};
  static const std::string kBusiness = "/api/v1/business/";

  const bool isBusiness = req.path.compare(0, kBusiness.size(), kBusiness) == 0;
  bool known = isBusiness;
  bool methodOk = isBusiness && req.method == "POST";
  for (const auto& r : kRoutes) {
    if (req.path != r.path) continue;
    known = true;
    allow += allow.empty() ? r.method : std::string(", ") + r.method;
    if (req.method == r.method) methodOk = true;
  }
  if (isBusiness) allow = "POST";
  if (!known) return refuse(404, "接口不存在");
  if (!methodOk) return refuse(405, "不支持该请求方法");
  allow.clear();

  Json body = Json::object();
  if (!req.body.empty() && req.body.find_first_not_of(" \t\r\n") != std::string::npos) {
    auto parsed = parseJson(req.body);
    if (!parsed) return refuse(400, "请求内容不是有效的 JSON");
    body = std::move(*parsed);
  }

  const std::string& p = req.path;
  if (p == "/api/v1/setup/status") return setupStatus();
  if (p == "/api/v1/setup/bootstrap") return bootstrap(body);
  if (p == "/api/v1/auth/login") return login(body, req.remoteAddr);
  if (p == "/api/v1/auth/logout") {
    okStatus = 204;
    return logout(req);
  }

  auto caller = authenticate(req);
  if (!caller) return std::unexpected(caller.error());
  if (p == "/api/v1/auth/me") return me(*caller);
  if (p == "/api/v1/auth/password/change") {
    okStatus = 204;
    return changePassword(*caller, body);
  }
  if (p == "/api/v1/team/members") return req.method == "GET" ? listMembers(*caller) : createMember(*caller, body);
  if (p == "/api/v1/team/members/role") return updateRole(*caller, body);
  if (p == "/api/v1/team/members/status") return updateStatus(*caller, body);
  if (p == "/api/v1/team/members/password/reset") {
    okStatus = 204;
    return resetPassword(*caller, body);
  }
  return business(*caller, p.substr(kBusiness.size()), body);
}

Answer<Caller> Service::authenticate(const HttpRequest& req) {
  const std::string token = bearerToken(req.authorization);
  if (token.empty()) return refuse(401, kSessionExpired);
  const int64_t now = nowMs();
  Store::Lock lock(store_->mutex());
  Stmt st = store_->prepare(
      "SELECT u.id, u.username, u.display_name, u.role, u.must_change, s.expires_at, u.last_seen_at "
      "FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND u.status = 'active'");
  st.args(tokenHash(token));
  if (!st.step()) return refuse(401, kSessionExpired);
  Caller c{st.text(0), st.text(1), st.text(2), st.text(3), st.integer(4) != 0};
  const auto expires = parseTime(st.text(5));
  const auto lastSeen = parseTime(st.text(6));
  if (!expires || *expires <= now) {
    store_->prepare("DELETE FROM sessions WHERE token_hash = ?").args(tokenHash(token)).run();
    return refuse(401, kSessionExpired);
  }
  if (!lastSeen || now - *lastSeen > kLastSeenResolutionMs) {
    store_->prepare("UPDATE users SET last_seen_at = ? WHERE id = ?").args(formatTime(now), c.userId).run();
  }
  return c;
}

Answer<Json> Service::setupStatus() {
  Store::Lock lock(store_->mutex());
  return encode(id::SetupStatus{loadWorkspace(*store_).id.empty()});
}

Answer<Json> Service::bootstrap(const Json& body) {
  auto in = input<id::BootstrapInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(id::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  {
    Store::Lock lock(store_->mutex());
    if (!loadWorkspace(*store_).id.empty()) return refuse(409, "团队已经完成初始化");
  }
  auto hash = hashPassword(in->password);
  if (!hash) return refuse(500, hash.error().text());
  const int64_t now = nowMs();
  Store::Lock lock(store_->mutex());
  Tx tx(*store_);
  // Checked again under the lock: two first-time set-ups may race.
  if (!loadWorkspace(*store_).id.empty()) return refuse(409, "团队已经完成初始化");
  Account a;
  a.caller = Caller{newUuid(), in->username, in->displayName, "admin", false};
  store_->prepare("INSERT INTO workspace(id, name, created_at) VALUES (?, ?, ?)")
      .args(newUuid(), in->workspaceName, formatTime(now))
      .run();
  store_->prepare(
            "INSERT INTO users(id, username, display_name, password_hash, role, status, must_change, created_at) "
            "VALUES (?, ?, ?, ?, 'admin', 'active', 0, ?)")
      .args(a.caller.userId, a.caller.username, a.caller.displayName, *hash, formatTime(now))
      .run();
  auto session = openSession(*store_, a, now);
  audit(*store_, a.caller.userId, "workspace.bootstrap", a.caller.userId, in->workspaceName, formatTime(now));
  tx.commit();
  return encode(session);
}

Answer<Json> Service::login(const Json& body, const std::string& remoteAddr) {
  auto in = input<id::LoginInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(id::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  if (!loginByName_.allow(in->username) || !loginByAddress_.allow(remoteAddr)) {
    return refuse(429, "登录尝试过于频繁，请稍后再试");
  }
  std::optional<Account> a;
  {
    Store::Lock lock(store_->mutex());
    a = findAccount(*store_, "username = ?", in->username);
  }
  // An unknown or disabled account costs the same hash as a known one and
  // gets the same answer, so neither timing nor text tells them apart.
  const bool match = verifyPassword(a ? a->passwordHash : dummyHash(), in->password);
  if (!a || !match || a->status != "active") return refuse(401, "用户名或密码错误");
  Store::Lock lock(store_->mutex());
  Tx tx(*store_);
  auto session = openSession(*store_, *a, nowMs());
  tx.commit();
  return encode(session);
}

Answer<Json> Service::me(const Caller& c) {
  Store::Lock lock(store_->mutex());
  return encode(principalOf(*store_, c));
}

Answer<Json> Service::logout(const HttpRequest& req) {
  const std::string token = bearerToken(req.authorization);
  if (token.empty()) return refuse(401, kSessionExpired);
  Store::Lock lock(store_->mutex());
  store_->prepare("DELETE FROM sessions WHERE token_hash = ?").args(tokenHash(token)).run();
  if (store_->changes() == 0) return refuse(401, kSessionExpired);
  return Json();
}

Answer<Json> Service::changePassword(const Caller& c, const Json& body) {
  auto in = input<id::ChangePasswordInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(id::Validate(*in)); !v) return std::unexpected(v.error());
  std::optional<Account> a;
  {
    Store::Lock lock(store_->mutex());
    a = findAccount(*store_, "id = ?", c.userId);
  }
  if (!a || !verifyPassword(a->passwordHash, in->currentPassword)) return refuse(400, "当前密码不正确");
  auto hash = hashPassword(in->newPassword);
  if (!hash) return refuse(500, hash.error().text());
  const std::string now = formatTime(nowMs());
  Store::Lock lock(store_->mutex());
  Tx tx(*store_);
  store_->prepare("UPDATE users SET password_hash = ?, must_change = 0 WHERE id = ?").args(*hash, c.userId).run();
  endSessions(*store_, c.userId);
  audit(*store_, c.userId, "account.password.change", c.userId, "", now);
  tx.commit();
  return Json();
}

Answer<Json> Service::listMembers(const Caller& c) {
  if (!c.admin()) return refuse(403, kForbidden);
  Store::Lock lock(store_->mutex());
  Json out = Json::array();
  Stmt st = store_->prepare(
      "SELECT id, username, display_name, role, must_change, status, created_at, last_seen_at FROM users "
      "ORDER BY created_at, username");
  while (st.step()) {
    out.push_back(encode(id::TeamMember{st.text(0), st.text(2), st.text(1), st.text(3), st.text(5), st.text(6),
                                        st.text(7), st.integer(4) != 0}));
  }
  return out;
}

Answer<Json> Service::createMember(const Caller& c, const Json& body) {
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = input<id::CreateMemberInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(id::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  auto hash = hashPassword(in->password);
  if (!hash) return refuse(500, hash.error().text());
  const std::string now = formatTime(nowMs());
  Store::Lock lock(store_->mutex());
  if (findAccount(*store_, "username = ?", in->username)) return refuse(409, "该用户名已被使用");
  Tx tx(*store_);
  const std::string userId = newUuid();
  store_->prepare(
            "INSERT INTO users(id, username, display_name, password_hash, role, status, must_change, created_at) "
            "VALUES (?, ?, ?, ?, ?, 'active', ?, ?)")
      .args(userId, in->username, in->displayName, *hash, in->role, in->mustChangePassword, now)
      .run();
  audit(*store_, c.userId, "member.create", userId, in->role, now);
  tx.commit();
  return encode(memberOf(*findAccount(*store_, "id = ?", userId)));
}

Answer<Json> Service::updateRole(const Caller& c, const Json& body) {
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = input<id::UpdateMemberRoleInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(id::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  Store::Lock lock(store_->mutex());
  auto a = findAccount(*store_, "id = ?", in->memberId);
  if (!a) return refuse(404, kMemberNotFound);
  if (a->caller.userId == c.userId) return refuse(400, kSelfAction);
  if (a->caller.role == in->role) return encode(memberOf(*a));
  if (a->caller.role == "admin" && a->status == "active" && activeAdmins(*store_) <= 1) {
    return refuse(400, kLastAdmin);
  }
  const std::string now = formatTime(nowMs());
  Tx tx(*store_);
  store_->prepare("UPDATE users SET role = ? WHERE id = ?").args(in->role, a->caller.userId).run();
  endSessions(*store_, a->caller.userId);
  audit(*store_, c.userId, "member.role", a->caller.userId, in->role, now);
  tx.commit();
  return encode(memberOf(*findAccount(*store_, "id = ?", a->caller.userId)));
}

Answer<Json> Service::updateStatus(const Caller& c, const Json& body) {
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = input<id::UpdateMemberStatusInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(id::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  Store::Lock lock(store_->mutex());
  auto a = findAccount(*store_, "id = ?", in->memberId);
  if (!a) return refuse(404, kMemberNotFound);
  if (a->caller.userId == c.userId) return refuse(400, kSelfAction);
  if (a->status == in->status) return encode(memberOf(*a));
  if (in->status == "disabled" && a->caller.role == "admin" && activeAdmins(*store_) <= 1) {
    return refuse(400, kLastAdmin);
  }
  const std::string now = formatTime(nowMs());
  Tx tx(*store_);
  store_->prepare("UPDATE users SET status = ? WHERE id = ?").args(in->status, a->caller.userId).run();
  endSessions(*store_, a->caller.userId);
  audit(*store_, c.userId, "member.status", a->caller.userId, in->status, now);
  tx.commit();
  return encode(memberOf(*findAccount(*store_, "id = ?", a->caller.userId)));
}

Answer<Json> Service::resetPassword(const Caller& c, const Json& body) {
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = input<id::ResetMemberPasswordInput>(body);
  if (!in) return std::unexpected(in.error());
  if (auto v = judged(id::NormalizeAndValidate(*in)); !v) return std::unexpected(v.error());
  {
    Store::Lock lock(store_->mutex());
    auto a = findAccount(*store_, "id = ?", in->memberId);
    if (!a) return refuse(404, kMemberNotFound);
    // One's own password is changed with the current one, not reset.
    if (a->caller.userId == c.userId) return refuse(400, kSelfAction);
  }
  auto hash = hashPassword(in->password);
  if (!hash) return refuse(500, hash.error().text());
  const std::string now = formatTime(nowMs());
  Store::Lock lock(store_->mutex());
  Tx tx(*store_);
  store_->prepare("UPDATE users SET password_hash = ?, must_change = ? WHERE id = ?")
      .args(*hash, in->mustChangePassword, in->memberId)
      .run();
  if (store_->changes() == 0) return refuse(404, kMemberNotFound);
  endSessions(*store_, in->memberId);
  audit(*store_, c.userId, "member.password.reset", in->memberId, "", now);
  tx.commit();
  return Json();
}

Answer<Json> Service::business(const Caller& c, const std::string& name, const Json& body) {
  auto it = operations_.find(name);
  if (it == operations_.end()) return refuse(404, "业务接口不存在");
  if (c.mustChangePassword) return refuse(403, "请先修改初始密码");
  const int64_t now = nowMs();
  std::unique_lock<std::mutex> lock(store_->mutex());
  Call call{*store_, c, now, formatTime(now), &lock};
  return it->second(call, body);
}

// ---- shared business helpers ----

void audit(Store& db, std::string_view actorId, std::string_view action, std::string_view subject,
           std::string_view detail, const std::string& at) {
  db.prepare("INSERT INTO audit(at, actor_id, action, subject, detail) VALUES (?, ?, ?, ?, ?)")
      .args(at, actorId, action, subject, detail)
      .run();
}

void audit(Call& c, std::string_view action, std::string_view subject, std::string_view detail) {
  audit(c.db, c.me.userId, action, subject, detail, c.nowText);
}

bool demoOnly(Store& db) {
  Stmt st = db.prepare("SELECT value FROM meta WHERE key = 'demo'");
  return st.step() && st.text(0) == "1";
}

void markRealData(Store& db) { db.prepare("DELETE FROM meta WHERE key = 'demo'").run(); }

std::string resolveMe(const Call& c, const std::string& name) {
  return name.empty() || name == "我" ? c.me.displayName : name;
}

std::string userName(Store& db, const std::string& userId) {
  Stmt st = db.prepare("SELECT display_name FROM users WHERE id = ?");
  st.args(userId);
  return st.step() ? st.text(0) : std::string();
}

}  // namespace corvane::teamd
