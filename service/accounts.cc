// The identity paths: first-time set-up, sign-in and sessions, one's own
// password, and the administration of team members.
#include "core/wire_messages.h"
#include "identity/records.h"
#include "identity/rules.h"
#include "routes.h"
#include "service.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace id = corvane::identity;

// 14 days are 1,209,600,000 ms. The end is fixed when the session opens; authenticate() does not
// extend it, however active the member is.
constexpr int64_t kSessionLifetimeMs = 14LL * 24 * 3600 * 1000;
// last_seen_at is refreshed at most this often, so reads do not all write.
constexpr int64_t kLastSeenResolutionMs = 60 * 1000;

using wire::kForbidden;
using wire::kMemberNotFound;
using wire::kSessionExpired;
const char* const kSelfAction = "不能对当前账号执行该操作";
const char* const kLastAdmin = "必须保留至少一名启用中的管理员";
const char* const kTooManyAttempts = "登录尝试过于频繁，请稍后再试";
const char* const kTooManyPasswordAttempts = "尝试次数过多，请稍后再试";
const char* const kBusy = "服务繁忙，请稍后重试";

// A place at the password hash for `key`, or the refusal: 429 while the same
// key already waits for one, 503 while the hashing queue is full.
Answer<HashGate::Pass> enterHashing(Service& s, const std::string& key, const char* tooMany) {
  auto pass = s.hashGate.enter(key);
  if (!pass) return refuse(pass.error() == HashGate::Refused::KeyBusy ? 429 : 503,
                           pass.error() == HashGate::Refused::KeyBusy ? tooMany : kBusy);
  // A Pass can only be moved, and the place stays taken until the caller's copy of the answer is
  // destroyed. Callers therefore keep it in a local variable while they hash.
  return std::move(*pass);
}

struct Workspace {
  std::string id;
  std::string name;
};

// An empty id means that set-up has not happened yet; setupStatus and bootstrap both rely on this.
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

// `where` becomes part of the SQL text, so it must be a fixed condition with a single placeholder;
// the variable part goes in `key`, which is bound. Like the other helpers here it takes no lock:
// the caller holds db.mutex().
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

// An account that is disabled is not counted, even if its role is admin. The callers hold the lock
// from this count to their update, so two requests cannot each remove what they take for the
// second-last administrator.
int64_t activeAdmins(Store& db) {
  Stmt st = db.prepare("SELECT count(*) FROM users WHERE role = 'admin' AND status = 'active'");
  // count(*) without grouping yields one row even for an empty table, so there is no "no row" case
  // to handle.
  st.step();
  return st.integer(0);
}

// The token itself exists only in the returned Session; the table gets its hash, so a lost token
// cannot be looked up again. Callers run this inside a Tx, which keeps the new session and the
// last_seen_at update together.
id::Session openSession(Store& db, const Account& a, int64_t now) {
  const std::string token = newToken();
  const std::string expires = formatTime(now + kSessionLifetimeMs);
  db.prepare("INSERT INTO sessions(token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)")
      .args(tokenHash(token), a.caller.userId, formatTime(now), expires)
      .run();
  db.prepare("UPDATE users SET last_seen_at = ? WHERE id = ?").args(formatTime(now), a.caller.userId).run();
  return id::Session{token, expires, principalOf(db, a.caller)};
}

// Matches "Bearer " exactly, including case and the one space. A header that holds only the prefix
// gives an empty token, the same as no header, and callers answer both with 401.
std::string bearerToken(const std::string& header) {
  static const std::string kPrefix = "Bearer ";
  if (header.size() <= kPrefix.size() || header.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  return header.substr(kPrefix.size());
}

}  // namespace

Answer<Caller> authenticate(Service& s, const HttpRequest& req) {
  Store& db = s.store();
  const std::string token = bearerToken(req.authorization);
  if (token.empty()) return refuse(401, kSessionExpired);
  const int64_t now = nowMs();
  Store::Lock lock(db.mutex());
  // The status test in the join makes a disabled account's token fail at once, even if its session
  // row were still there. Name, role and must_change come from the users row on each request, so
  // they are as current as the table and not frozen at sign-in.
  Stmt st = db.prepare(
      "SELECT u.id, u.username, u.display_name, u.role, u.must_change, s.expires_at, u.last_seen_at "
      "FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND u.status = 'active'");
  st.args(tokenHash(token));
  if (!st.step()) return refuse(401, kSessionExpired);
  Caller c{st.text(0), st.text(1), st.text(2), st.text(3), st.integer(4) != 0};
  const auto expires = parseTime(st.text(5));
  const auto lastSeen = parseTime(st.text(6));
  // An expiry that cannot be parsed counts as expired. The row is deleted on the spot, so a stale
  // session is cleared the next time its token is used.
  if (!expires || *expires <= now) {
    db.prepare("DELETE FROM sessions WHERE token_hash = ?").args(tokenHash(token)).run();
    return refuse(401, kSessionExpired);
  }
  // A value 59 seconds old is left alone and one 61 seconds old is rewritten; a missing or
  // unreadable value is written as well.
  if (!lastSeen || now - *lastSeen > kLastSeenResolutionMs) {
    db.prepare("UPDATE users SET last_seen_at = ? WHERE id = ?").args(formatTime(now), c.userId).run();
  }
  return c;
}

Answer<Json> setupStatus(Request& r) {
  Store& db = r.service.store();
  Store::Lock lock(db.mutex());
  return encode(id::SetupStatus{loadWorkspace(db).id.empty()});
}

Answer<Json> bootstrap(Request& r) {
  Store& db = r.service.store();
  auto in = inputJudged<id::BootstrapInput>(r.body, id::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  {
    Store::Lock lock(db.mutex());
    if (!loadWorkspace(db).id.empty()) return refuse(409, wire::kAlreadyInitialized);
  }
  auto hash = hashPassword(in->password);
  if (!hash) return refuse(500, hash.error().text());
  const int64_t now = nowMs();
  Store::Lock lock(db.mutex());
  Tx tx(db);
  // Checked again under the lock: two first-time set-ups may race.
  if (!loadWorkspace(db).id.empty()) return refuse(409, wire::kAlreadyInitialized);
  // The first account is an administrator and need not change its password, having just chosen it.
  Account a;
  a.caller = Caller{newUuid(), in->username, in->displayName, "admin", false};
  db.prepare("INSERT INTO workspace(id, name, created_at) VALUES (?, ?, ?)")
      .args(newUuid(), in->workspaceName, formatTime(now))
      .run();
  db.prepare(
            "INSERT INTO users(id, username, display_name, password_hash, role, status, must_change, created_at) "
            "VALUES (?, ?, ?, ?, 'admin', 'active', 0, ?)")
      .args(a.caller.userId, a.caller.username, a.caller.displayName, *hash, formatTime(now))
      .run();
  // Has to follow the workspace insert: openSession reads the workspace back to fill the principal
  // in its answer. The caller is thus signed in directly after set-up.
  auto session = openSession(db, a, now);
  audit(db, a.caller.userId, "workspace.bootstrap", a.caller.userId, in->workspaceName, formatTime(now));
  tx.commit();
  return encode(session);
}

// The checks run from cheap to costly: input, rate limit, a place at the hash, and only then the
// account and the password. The database lock is held for the lookup and again for the new
// session, but not during the hash between them.
Answer<Json> login(Request& r) {
  Store& db = r.service.store();
  auto in = inputJudged<id::LoginInput>(r.body, id::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  const std::string& address = r.http.remoteAddr;
  if (!r.service.signIn.allow(in->username, address)) return refuse(429, kTooManyAttempts);
  // The NUL keeps name and address apart, so "ab" with "c" and "a" with "bc" give different keys.
  // The "login:" prefix keeps these keys clear of the "account:" keys of changePassword, which
  // share the gate.
  auto pass = enterHashing(r.service, std::string("login:", 6) + in->username + std::string(1, '\0') + address,
                           kTooManyAttempts);
  if (!pass) return std::unexpected(pass.error());
  std::optional<Account> a;
  {
    Store::Lock lock(db.mutex());
    a = findAccount(db, "username = ?", in->username);
  }
  // An unknown or disabled account costs the same hash as a known one and
  // gets the same answer, so neither timing nor text tells them apart.
  const bool match = verifyPassword(a ? a->passwordHash : dummyHash(), in->password);
  // Status is tested only after the hash has been computed. A right password for a disabled
  // account also counts as a failed attempt.
  if (!a || !match || a->status != "active") {
    r.service.signIn.failed(in->username, address);
    return refuse(401, wire::kInvalidCredentials);
  }
  // Reported before the session is written, so the limiter knows the pair as good even if opening
  // the session then fails.
  r.service.signIn.succeeded(in->username, address);
  Store::Lock lock(db.mutex());
  Tx tx(db);
  auto session = openSession(db, *a, nowMs());
  tx.commit();
  return encode(session);
}

Answer<Json> me(Request& r) {
  Store& db = r.service.store();
  Store::Lock lock(db.mutex());
  return encode(principalOf(db, *r.caller));
}

// Ends only the session of the presented token; the member's other sessions go on. No deleted row
// means the token was unknown or already signed out, which is answered like an expired session.
Answer<Json> logout(Request& r) {
  Store& db = r.service.store();
  const std::string token = bearerToken(r.http.authorization);
  if (token.empty()) return refuse(401, kSessionExpired);
  Store::Lock lock(db.mutex());
  db.prepare("DELETE FROM sessions WHERE token_hash = ?").args(tokenHash(token)).run();
  if (db.changes() == 0) return refuse(401, kSessionExpired);
  return Json();
}

Answer<Json> changePassword(Request& r) {
  Store& db = r.service.store();
  const Caller& c = *r.caller;
  auto in = inputJudged<id::ChangePasswordInput>(r.body, id::Validate);
  if (!in) return std::unexpected(in.error());
  // The address is left empty, so attempts are limited per account wherever they come from. This
  // limiter is separate from the sign-in one: wrong guesses here do not slow down signing in.
  if (!r.service.passwordChange.allow(c.userId, "")) return refuse(429, kTooManyPasswordAttempts);
  auto pass = enterHashing(r.service, "account:" + c.userId, kTooManyPasswordAttempts);
  if (!pass) return std::unexpected(pass.error());
  std::optional<Account> a;
  {
    Store::Lock lock(db.mutex());
    a = findAccount(db, "id = ?", c.userId);
  }
  // A wrong current password is answered with 400 and not 401, which in these paths stands for a
  // session or sign-in that failed.
  if (!a || !verifyPassword(a->passwordHash, in->currentPassword)) {
    r.service.passwordChange.failed(c.userId, "");
    return refuse(400, "当前密码不正确");
  }
  r.service.passwordChange.succeeded(c.userId, "");
  auto hash = hashPassword(in->newPassword);
  if (!hash) return refuse(500, hash.error().text());
  const std::string now = formatTime(nowMs());
  Store::Lock lock(db.mutex());
  Tx tx(db);
  db.prepare("UPDATE users SET password_hash = ?, must_change = 0 WHERE id = ?").args(*hash, c.userId).run();
  // Ends the session that made this request as well, so the member has to sign in again with the
  // new password. Being in the same Tx as the update, the new hash and the sign-out take effect
  // together.
  endSessions(db, c.userId);
  audit(db, c.userId, "account.password.change", c.userId, "", now);
  tx.commit();
  return Json();
}

Answer<Json> listMembers(Request& r) {
  Store& db = r.service.store();
  const Caller& c = *r.caller;
  if (!c.admin()) return refuse(403, kForbidden);
  Store::Lock lock(db.mutex());
  Json out = Json::array();
  Stmt st = db.prepare(
      "SELECT id, username, display_name, role, must_change, status, created_at, last_seen_at FROM users "
      "ORDER BY created_at, username");
  while (st.step()) {
    // The column order differs from the order of TeamMember: display_name (2) goes before username
    // (1), and must_change (4) goes last. Changing the SELECT means renumbering here.
    out.push_back(encode(id::TeamMember{st.text(0), st.text(2), st.text(1), st.text(3), st.text(5), st.text(6),
                                        st.text(7), st.integer(4) != 0}));
  }
  return out;
}

Answer<Json> createMember(Request& r) {
  Store& db = r.service.store();
  const Caller& c = *r.caller;
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = inputJudged<id::CreateMemberInput>(r.body, id::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  // Hashed before the lock is taken, so a taken username is only noticed after the work is done.
  // Unlike the member paths this one does not pass the hash gate; it is open to administrators
  // only.
  auto hash = hashPassword(in->password);
  if (!hash) return refuse(500, hash.error().text());
  const std::string now = formatTime(nowMs());
  Store::Lock lock(db.mutex());
  // Check and insert happen under one lock, so two requests for the same name cannot both pass.
  if (findAccount(db, "username = ?", in->username)) return refuse(409, "该用户名已被使用");
  Tx tx(db);
  const std::string userId = newUuid();
  db.prepare(
            "INSERT INTO users(id, username, display_name, password_hash, role, status, must_change, created_at) "
            "VALUES (?, ?, ?, ?, ?, 'active', ?, ?)")
      .args(userId, in->username, in->displayName, *hash, in->role, in->mustChangePassword, now)
      .run();
  audit(db, c.userId, "member.create", userId, in->role, now);
  tx.commit();
  // Reads the stored row back for the answer. The dereference relies on the lock still being held
  // since the insert, so the row must be there.
  return encode(memberOf(*findAccount(db, "id = ?", userId)));
}

Answer<Json> updateRole(Request& r) {
  Store& db = r.service.store();
  const Caller& c = *r.caller;
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = inputJudged<id::UpdateMemberRoleInput>(r.body, id::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  Store::Lock lock(db.mutex());
  auto a = findAccount(db, "id = ?", in->memberId);
  if (!a) return refuse(404, kMemberNotFound);
  if (a->caller.userId == c.userId) return refuse(400, kSelfAction);
  // Nothing to change: the member stays signed in and no audit entry is written.
  if (a->caller.role == in->role) return encode(memberOf(*a));
  // The equal-role case is gone, so an administrator who gets here is losing the role. The count
  // includes that account, hence 1 means no other would remain. A disabled administrator is not in
  // the count and may be demoted freely.
  if (a->caller.role == "admin" && a->status == "active" && activeAdmins(db) <= 1) {
    return refuse(400, kLastAdmin);
  }
  const std::string now = formatTime(nowMs());
  Tx tx(db);
  db.prepare("UPDATE users SET role = ? WHERE id = ?").args(in->role, a->caller.userId).run();
  // Forces a new sign-in, so that no session opened under the old role continues.
  endSessions(db, a->caller.userId);
  audit(db, c.userId, "member.role", a->caller.userId, in->role, now);
  tx.commit();
  return encode(memberOf(*findAccount(db, "id = ?", a->caller.userId)));
}

Answer<Json> updateStatus(Request& r) {
  Store& db = r.service.store();
  const Caller& c = *r.caller;
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = inputJudged<id::UpdateMemberStatusInput>(r.body, id::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  Store::Lock lock(db.mutex());
  auto a = findAccount(db, "id = ?", in->memberId);
  if (!a) return refuse(404, kMemberNotFound);
  if (a->caller.userId == c.userId) return refuse(400, kSelfAction);
  if (a->status == in->status) return encode(memberOf(*a));
  // Since the status differs from the stored one, disabling here means the account was not
  // disabled before. Enabling needs no such check because it cannot lower the count.
  if (in->status == "disabled" && a->caller.role == "admin" && activeAdmins(db) <= 1) {
    return refuse(400, kLastAdmin);
  }
  const std::string now = formatTime(nowMs());
  Tx tx(db);
  db.prepare("UPDATE users SET status = ? WHERE id = ?").args(in->status, a->caller.userId).run();
  // Runs for enabling too, so an account that is switched back on starts without old sessions.
  endSessions(db, a->caller.userId);
  audit(db, c.userId, "member.status", a->caller.userId, in->status, now);
  tx.commit();
  return encode(memberOf(*findAccount(db, "id = ?", a->caller.userId)));
}

Answer<Json> resetPassword(Request& r) {
  Store& db = r.service.store();
  const Caller& c = *r.caller;
  if (!c.admin()) return refuse(403, kForbidden);
  auto in = inputJudged<id::ResetMemberPasswordInput>(r.body, id::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  {
    Store::Lock lock(db.mutex());
    auto a = findAccount(db, "id = ?", in->memberId);
    if (!a) return refuse(404, kMemberNotFound);
    // One's own password is changed with the current one, not reset.
    if (a->caller.userId == c.userId) return refuse(400, kSelfAction);
  }
  auto hash = hashPassword(in->password);
  if (!hash) return refuse(500, hash.error().text());
  const std::string now = formatTime(nowMs());
  Store::Lock lock(db.mutex());
  Tx tx(db);
  db.prepare("UPDATE users SET password_hash = ?, must_change = ? WHERE id = ?")
      .args(*hash, in->mustChangePassword, in->memberId)
      .run();
  // Catches an account that disappeared while the password was being hashed. It must directly
  // follow the update, because endSessions runs another statement and changes() would then report
  // that one.
  if (db.changes() == 0) return refuse(404, kMemberNotFound);
  endSessions(db, in->memberId);
  audit(db, c.userId, "member.password.reset", in->memberId, "", now);
  tx.commit();
  return Json();
}

}  // namespace corvane::teamd
