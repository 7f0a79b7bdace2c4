/*
 * Keeps the team's data in one SQLite file. Store::open() configures the main connection and
 * brings the schema up to date; after that, prepare() lends out cached statements as Stmt objects,
 * and callers hold the store's mutex while they use them. Audit rows can also be appended through
 * a second connection, where waiting threads share one commit. Finished answers are kept in memory
 * under a generation number that grows as the main connection writes. SQLite errors surface as
 * StoreError, which open() and migrate() turn into failed results.
 */
#include "store.h"

#include <sqlite3.h>

#include <cstdio>

namespace corvane::teamd {

namespace {

// Numbered schema migrations. A migration, once released, is never edited:
// changes go into a new entry at the end.
const char* const kMigrations[] = {
    // 1: accounts, sessions, audit and the business records.
    R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE workspace(id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE users(
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('admin', 'member')),
  status TEXT NOT NULL CHECK (status IN ('active', 'disabled')),
  must_change INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  last_seen_at TEXT NOT NULL DEFAULT '');
CREATE TABLE sessions(
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE audit(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  at TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  action TEXT NOT NULL,
  subject TEXT NOT NULL DEFAULT '',
  detail TEXT NOT NULL DEFAULT '');
CREATE TABLE organizations(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  organization_type TEXT NOT NULL DEFAULT '',
  industry TEXT NOT NULL DEFAULT '',
  region TEXT NOT NULL DEFAULT '',
  relationship_status TEXT NOT NULL DEFAULT 'stable',
  tags TEXT NOT NULL DEFAULT '[]',
  notes TEXT NOT NULL DEFAULT '',
  created_by TEXT NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX organizations_name ON organizations(name);
CREATE TABLE people(
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id),
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  wechat TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  company TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT '',
  industry TEXT NOT NULL DEFAULT '',
  relationship TEXT NOT NULL DEFAULT 'normal',
  source TEXT NOT NULL DEFAULT '',
  tags TEXT NOT NULL DEFAULT '[]',
  notes TEXT NOT NULL DEFAULT '',
  introducer_id TEXT REFERENCES people(id),
  organization_id TEXT REFERENCES organizations(id),
  organization_role TEXT NOT NULL DEFAULT '',
  last_contact_at TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX people_owner ON people(owner_id);
CREATE INDEX people_company ON people(company);
CREATE INDEX people_organization ON people(organization_id);
CREATE INDEX people_introducer ON people(introducer_id);
CREATE INDEX people_created ON people(created_at);
CREATE TABLE interactions(
  id TEXT PRIMARY KEY,
  person_id TEXT NOT NULL REFERENCES people(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  type TEXT NOT NULL,
  title TEXT NOT NULL,
  notes TEXT NOT NULL DEFAULT '',
  occurred_at TEXT NOT NULL,
  created_at TEXT NOT NULL,
  request_id TEXT,
  UNIQUE (user_id, request_id));
CREATE INDEX interactions_person ON interactions(person_id, occurred_at);
CREATE INDEX interactions_user ON interactions(user_id, person_id);
CREATE TABLE opportunities(
  id TEXT PRIMARY KEY,
  person_id TEXT NOT NULL REFERENCES people(id),
  name TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT '',
  estimated_amount TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL);
CREATE INDEX opportunities_person ON opportunities(person_id);
CREATE TABLE followups(
  id TEXT PRIMARY KEY,
  person_id TEXT NOT NULL REFERENCES people(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  title TEXT NOT NULL,
  due_at TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  owner_name TEXT NOT NULL DEFAULT '',
  plan_notes TEXT NOT NULL DEFAULT '',
  result_notes TEXT NOT NULL DEFAULT '',
  method TEXT NOT NULL DEFAULT '',
  result_status TEXT NOT NULL DEFAULT '',
  next_step TEXT NOT NULL DEFAULT '',
  completed_at TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX followups_user ON followups(user_id, status, due_at);
CREATE INDEX followups_person ON followups(person_id, status);
CREATE TABLE access_requests(
  id TEXT PRIMARY KEY,
  person_id TEXT NOT NULL REFERENCES people(id),
  requester_id TEXT NOT NULL REFERENCES users(id),
  owner_id TEXT NOT NULL REFERENCES users(id),
  fields TEXT NOT NULL,
  reason TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  decided_at TEXT NOT NULL DEFAULT '',
  decided_by TEXT NOT NULL DEFAULT '');
CREATE INDEX access_requests_person ON access_requests(person_id, requester_id, status);
CREATE INDEX access_requests_status ON access_requests(status, owner_id);
CREATE TABLE preferences(
  user_id TEXT PRIMARY KEY REFERENCES users(id),
  enabled INTEGER NOT NULL,
  interval_days INTEGER NOT NULL,
  summary_time TEXT NOT NULL,
  timezone TEXT NOT NULL);
CREATE TABLE cadences(
  user_id TEXT NOT NULL REFERENCES users(id),
  person_id TEXT NOT NULL REFERENCES people(id),
  mode TEXT NOT NULL,
  interval_days INTEGER NOT NULL,
  snoozed_until TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (user_id, person_id));
CREATE TABLE relationships(
  user_id TEXT NOT NULL REFERENCES users(id),
  person_id TEXT NOT NULL REFERENCES people(id),
  strength TEXT NOT NULL,
  source TEXT NOT NULL DEFAULT '',
  introducer_id TEXT NOT NULL DEFAULT '',
  met_on TEXT NOT NULL DEFAULT '',
  private_note TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL,
  PRIMARY KEY (user_id, person_id));
CREATE INDEX relationships_person ON relationships(person_id);
CREATE TABLE person_links(
  id TEXT PRIMARY KEY,
  source_id TEXT NOT NULL REFERENCES people(id),
  target_id TEXT NOT NULL REFERENCES people(id),
  label TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE resources(
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  industry TEXT NOT NULL DEFAULT '',
  region TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL,
  owner_user_id TEXT NOT NULL REFERENCES users(id),
  tags TEXT NOT NULL DEFAULT '[]',
  created_by TEXT NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE TABLE introductions(
  id TEXT PRIMARY KEY,
  resource_id TEXT NOT NULL REFERENCES resources(id),
  candidate_id TEXT NOT NULL REFERENCES people(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  contact_method TEXT NOT NULL,
  purpose TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL,
  scheduled_at TEXT NOT NULL,
  owner_name TEXT NOT NULL,
  notes TEXT NOT NULL DEFAULT '',
  followup_id TEXT NOT NULL REFERENCES followups(id),
  status TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX introductions_resource ON introductions(resource_id, created_at);
CREATE TABLE projects(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  goal TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  organization_id TEXT REFERENCES organizations(id),
  source_resource_id TEXT REFERENCES resources(id),
  owner_user_id TEXT NOT NULL REFERENCES users(id),
  stage TEXT NOT NULL,
  status TEXT NOT NULL,
  next_action_title TEXT NOT NULL DEFAULT '',
  next_action_at TEXT NOT NULL DEFAULT '',
  next_action_owner_name TEXT NOT NULL DEFAULT '',
  connector_name TEXT NOT NULL DEFAULT '',
  candidate_name TEXT NOT NULL DEFAULT '',
  relationship_label TEXT NOT NULL DEFAULT '',
  created_by TEXT NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  archive_conclusion TEXT NOT NULL DEFAULT '',
  archive_reason TEXT NOT NULL DEFAULT '',
  final_result TEXT NOT NULL DEFAULT '',
  closed_at TEXT NOT NULL DEFAULT '',
  archive_owner_name TEXT NOT NULL DEFAULT '',
  archived_at TEXT NOT NULL DEFAULT '');
CREATE TABLE project_updates(
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id),
  title TEXT NOT NULL,
  summary TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  channel TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX project_updates_project ON project_updates(project_id, occurred_at);
)sql",
    // 2: a resource's responsible person may be one of the team's contacts
    // (owner_user_id then stays the member who recorded it).
    R"sql(
ALTER TABLE resources ADD COLUMN owner_person_id TEXT REFERENCES people(id);
)sql",
    // 3: the record a quick-record request identifier was first used for, so
    // that a reuse with another record is told apart from a retry.
    R"sql(
ALTER TABLE interactions ADD COLUMN request_record TEXT NOT NULL DEFAULT '';
)sql",
    // 4: a contact belongs to an organization only by its explicit link.
    // Contacts without one are linked once to the organization whose name is
    // their company, both trimmed of Unicode white space (the oldest such
    // organization when names repeat).
    R"sql(
UPDATE people SET organization_id = (
  SELECT o.id FROM organizations o
  WHERE trim(o.name, char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198,
                          8199, 8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288))
      = trim(people.company, char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197,
                                  8198, 8199, 8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288))
  ORDER BY o.created_at, o.id LIMIT 1)
WHERE organization_id IS NULL
  AND trim(company, char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, 8199,
                         8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)) <> '';
)sql",
    // 5: a revocation keeps who made it and when; the approval's decided_at
    // and decided_by stay as they were.
    R"sql(
ALTER TABLE access_requests ADD COLUMN revoked_at TEXT NOT NULL DEFAULT '';
ALTER TABLE access_requests ADD COLUMN revoked_by TEXT NOT NULL DEFAULT '';
)sql",
};

[[noreturn]] void throwSqlite(sqlite3* db, const char* what) {
  throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

int migrationCount() { return static_cast<int>(std::size(kMigrations)); }

// Counts from 1 like the schema versions: 1 gives kMigrations[0], while 0 and, with five entries,
// 6 give an empty string.
const char* migrationSql(int n) { return n >= 1 && n <= migrationCount() ? kMigrations[n - 1] : ""; }

Result<std::unique_ptr<Store>> Store::open(const std::string& path) {
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so threads have to take turns
  // through the store's mutex.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return fail(Error::plain("无法打开数据库 " + path + "：" + msg));
  }
  // The busy timeout comes first: switching to WAL needs the database for a
  // moment, and a previous process may still be closing it (a restart).
  sqlite3_busy_timeout(db, 5000);
  // From here the Store owns the handle, so the early returns below close it.
  std::unique_ptr<Store> store(new Store(db));
  try {
    // WAL mode is recorded in the database file, but the other two settings belong to the
    // connection and have to be made at each open. Without foreign_keys SQLite by default ignores
    // the schema's REFERENCES and ON DELETE CASCADE clauses.
    store->exec("PRAGMA journal_mode=WAL");
    store->exec("PRAGMA synchronous=FULL");
    store->exec("PRAGMA foreign_keys=ON");
  } catch (const StoreError& e) {
    return fail(Error::plain(std::string("无法设置数据库：") + e.what()));
  }
  if (auto st = store->migrate(); !st) return fail(st.error());
  // appendAudit() and writeAudit() need these two members, so they work only on a store that
  // open() has completed.
  store->path_ = path;
  store->auditOpen_ = std::make_shared<AuditBatch>();
  return store;
}

Store::~Store() {
  // Statements go first: sqlite3_close refuses a connection that still has some and would leave it
  // open. For the same reason a Stmt must be gone before its Store.
  for (auto& [sql, c] : cache_) sqlite3_finalize(c.stmt);
  sqlite3_close(db_);
  sqlite3_close(auditDb_);
}

// Adds the rows changed on this connection to the scripts run by exec(), because schema changes do
// not show in SQLite's row count. An exec() that updates three rows moves the number by four. Rows
// written through auditDb_ are not counted, so an audit append leaves kept answers usable.
uint64_t Store::generation() const { return static_cast<uint64_t>(sqlite3_total_changes64(db_)) + execs_; }

// Returns once the row is committed and throws if its batch failed. For example, A finds no leader
// and writes batch 1 unlocked; B and C meanwhile add rows to batch 2 and wait. When A is done, B
// leads and writes both rows in one commit, and C finds its batch done. SQLite allows one writer
// at a time, so a write transaction left open on the main connection makes this wait out the 5 s
// busy timeout and fail.
void Store::appendAudit(AuditRow row) {
  std::unique_lock lock(auditMu_);
  const std::shared_ptr<AuditBatch> mine = auditOpen_;
  mine->rows.push_back(std::move(row));
  // The first waiter without a leader writes the whole open batch; the rows
  // appended meanwhile wait for the next one.
  while (!mine->done) {
    if (auditLeading_) {
      auditDone_.wait(lock);
      continue;
    }
    auditLeading_ = true;
    // While there is no leader, an unfinished batch is still the open one, so this is the caller's
    // own. The fresh batch must be in place before the unlock, or other threads would add rows to
    // the vector being written.
    const std::shared_ptr<AuditBatch> batch = auditOpen_;
    auditOpen_ = std::make_shared<AuditBatch>();
    lock.unlock();
    bool ok = false;
    try {
      writeAudit(batch->rows);
      ok = true;
    } catch (const StoreError& e) {
      std::fprintf(stderr, "teamd: audit write failed: %s\n", e.what());
    }
    lock.lock();
    batch->done = true;
    batch->ok = ok;
    auditLeading_ = false;
    auditDone_.notify_all();
  }
  if (!mine->ok) throw StoreError("audit write failed");
}

// Runs without auditMu_: auditLeading_ admits one thread at a time, and that is what protects
// auditDb_. The rows share one transaction, so a batch is stored whole or not at all.
void Store::writeAudit(const std::vector<AuditRow>& rows) {
  auto check = [&](int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throwSqlite(auditDb_, what);
  };
  // Opened by the first append and then kept. After a failed open the pointer goes back to null,
  // so the next batch tries again.
  if (!auditDb_) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &auditDb_, flags, nullptr) != SQLITE_OK) {
      std::string msg = auditDb_ ? sqlite3_errmsg(auditDb_) : "out of memory";
      sqlite3_close(auditDb_);
      auditDb_ = nullptr;
      throw StoreError("open: " + msg);
    }
    sqlite3_busy_timeout(auditDb_, 5000);
    check(sqlite3_exec(auditDb_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), "pragma");
  }
  // IMMEDIATE takes the write lock now, so any wait for another writer happens here and not at the
  // first insert. It stands outside the try because a failed BEGIN leaves nothing to roll back.
  check(sqlite3_exec(auditDb_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), "begin");
  sqlite3_stmt* st = nullptr;
  try {
    check(sqlite3_prepare_v2(auditDb_,
                             "INSERT INTO audit(at, actor_id, action, subject, detail) VALUES (?, ?, ?, ?, ?)", -1,
                             &st, nullptr),
          "prepare");
    for (const AuditRow& r : rows) {
      int pos = 0;
      for (const std::string* v : {&r.at, &r.actorId, &r.action, &r.subject, &r.detail}) {
        // SQLITE_STATIC makes no copy: the strings belong to the batch, which stays alive and
        // unchanged during the write.
        check(sqlite3_bind_text(st, ++pos, v->data(), static_cast<int>(v->size()), SQLITE_STATIC), "bind");
      }
      check(sqlite3_step(st), "step");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Cleared so that a failing COMMIT does not lead the handler below to finalize the statement
    // twice.
    st = nullptr;
    check(sqlite3_exec(auditDb_, "COMMIT", nullptr, nullptr, nullptr), "commit");
  } catch (...) {
    sqlite3_finalize(st);
    sqlite3_exec(auditDb_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Null tells the caller to build the answer: the key is unknown or was kept at another generation.
// A hit gets the newest age, which puts it last in line for eviction. The shared pointer keeps the
// text alive even if the entry is dropped while in use.
std::shared_ptr<const KeptAnswer> Store::keptAnswer(const std::string& key, uint64_t generation) {
  std::lock_guard lock(keptMu_);
  auto it = kept_.find(key);
  if (it == kept_.end() || it->second.generation != generation) return nullptr;
  it->second.age = ++keptAge_;
  return it->second.answer;
}

void Store::keepAnswer(const std::string& key, uint64_t generation, std::shared_ptr<const KeptAnswer> answer) {
  // Generations only grow: an answer of another generation is stale for good.
  // Memory stays bounded by a count of keys and a sum of bytes.
  constexpr std::size_t kKeys = 32;
  constexpr std::size_t kBytes = 128u << 20;
  std::lock_guard lock(keptMu_);
  std::erase_if(kept_, [&](const auto& e) { return e.first == key || e.second.generation != generation; });
  std::size_t bytes = answer->text.size();
  for (const auto& e : kept_) bytes += e.second.answer->text.size();
  // Makes room by dropping the least recently used entries. With 32 kept, one goes and the new one
  // brings the count back to 32. With 60 and 40 MiB kept and 50 to add, 150 exceeds 128, so the
  // older of the two goes.
  while (!kept_.empty() && (kept_.size() >= kKeys || bytes > kBytes)) {
    auto oldest = kept_.begin();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->second.age < oldest->second.age) oldest = it;
    }
    bytes -= oldest->second.answer->text.size();
    kept_.erase(oldest);
  }
  // The loop above also stops at an empty map, so a text that exceeds the limit by itself gets
  // this far; it is not kept.
  if (answer->text.size() > kBytes) return;
  kept_[key] = Kept{generation, ++keptAge_, std::move(answer)};
}

// user_version tells how many entries of kMigrations have run. At version 3 the loop takes v = 3
// and 4, which are migrations 4 and 5, and ends at version 5. A new file reads 0 and gets all of
// them; a number above the count is refused.
Status Store::migrate() {
  try {
    {
      Stmt st = prepare("PRAGMA user_version");
      version_ = st.step() ? static_cast<int>(st.integer(0)) : 0;
    }
    const int total = static_cast<int>(std::size(kMigrations));
    if (version_ > total) {
      return fail(Error::plain("数据库版本 " + std::to_string(version_) + " 高于本程序支持的版本"));
    }
    for (int v = version_; v < total; ++v) {
      // The version number lives in the database file, so it commits together with the schema
      // change. A crash in between leaves neither, and the next start repeats the step.
      Tx tx(*this);
      exec(kMigrations[v]);
      exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
      tx.commit();
      version_ = v + 1;
    }
  } catch (const StoreError& e) {
    return fail(Error::plain(std::string("数据库迁移失败：") + e.what()));
  }
  return ok();
}

void Store::exec(const char* sql) {
  const std::string_view text(sql);
  // Counts whatever does not start with transaction control, and does so before running it. A
  // failed script therefore counts too, which at worst has an answer built again.
  if (!text.starts_with("BEGIN") && !text.starts_with("COMMIT") && !text.starts_with("ROLLBACK")) ++execs_;
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw StoreError(msg);
  }
}

// Covers the latest INSERT, UPDATE or DELETE on this connection, so read it before the next one.
// Rows removed by ON DELETE CASCADE are not included.
int64_t Store::changes() const { return sqlite3_changes(db_); }

// Reuses an idle statement with the same text; when all of those are lent out, as for a query
// nested inside itself, it compiles another. Nothing is evicted here, so bind values and keep them
// out of the text, or each new value adds an entry.
Stmt Store::prepare(const std::string& sql) {
  auto [lo, hi] = cache_.equal_range(sql);
  for (auto it = lo; it != hi; ++it) {
    if (!it->second.inUse) {
      it->second.inUse = true;
      return Stmt(*this, &it->second);
    }
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                         nullptr) != SQLITE_OK) {
    throwSqlite(db_, "prepare");
  }
  auto it = cache_.emplace(sql, Cached{s, true});
  return Stmt(*this, &it->second);
}

// Gives the statement back to the cache. The reset ends a read that was not stepped to its end,
// and clearing the bindings keeps these values from reaching the next user.
Stmt::~Stmt() {
  if (!slot_) return;
  sqlite3_reset(slot_->stmt);
  sqlite3_clear_bindings(slot_->stmt);
  slot_->inUse = false;
}

// Positions start at 1. SQLITE_TRANSIENT has SQLite copy the text, so `v` may go away before
// step(). Bind before the first step(): SQLite rejects a bind on a running statement.
Stmt& Stmt::bind(int pos, std::string_view v) {
  if (sqlite3_bind_text(slot_->stmt, pos, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    throwSqlite(store_->db_, "bind");
  }
  return *this;
}

Stmt& Stmt::bind(int pos, int64_t v) {
  if (sqlite3_bind_int64(slot_->stmt, pos, v) != SQLITE_OK) throwSqlite(store_->db_, "bind");
  return *this;
}

// Binds NULL, which a column such as people.introducer_id needs when there is no introducer: an
// empty string would fail its foreign key.
Stmt& Stmt::bind(int pos, std::nullopt_t) {
  if (sqlite3_bind_null(slot_->stmt, pos) != SQLITE_OK) throwSqlite(store_->db_, "bind");
  return *this;
}

// Do not call it again after it returned false: SQLite would start the statement over and, for
// example, repeat an insert.
bool Stmt::step() {
  const int rc = sqlite3_step(slot_->stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throwSqlite(store_->db_, "step");
}

void Stmt::run() {
  while (step()) {
  }
}

std::string Stmt::text(int col) const {
  // The text is fetched before its length because fetching may convert the value, and the length
  // must be that of the result. It is copied because SQLite's buffer does not survive the next
  // step or reset.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(slot_->stmt, col));
  if (!p) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(slot_->stmt, col)));
}

int64_t Stmt::integer(int col) const { return sqlite3_column_int64(slot_->stmt, col); }

// Tells NULL from the empty string that text() and the 0 that integer() give for it. Ask before
// reading the column, as SQLite leaves the type undefined once a value has been converted.
bool Stmt::isNull(int col) const { return sqlite3_column_type(slot_->stmt, col) == SQLITE_NULL; }

}  // namespace corvane::teamd
