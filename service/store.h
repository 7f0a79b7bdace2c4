// The service's SQLite store.
//
// One connection, opened in WAL mode with synchronous=FULL (an answered write
// survives a crash of the process and of the machine), foreign keys on and a
// busy timeout. Schema migrations are numbered in store.cc and applied in
// order at open, each in its own transaction; `PRAGMA user_version` records
// the last one applied.
//
// Thread safety: a Store is shared by every request thread. Callers hold
// `mutex()` (see Store::Lock) for the whole of one request's reads and
// writes; Stmt and Tx must only be used while it is held. Statements are
// prepared once per SQL text and cached; every value reaches SQL through a
// bound parameter, never through the SQL text.
//
// Failures of SQLite inside a request are thrown as StoreError and turned
// into a 500 answer at the HTTP edge; an open Tx rolls back as it unwinds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::teamd {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Stmt;

// One row of the audit table.
struct AuditRow {
  std::string at;
  std::string actorId;
  std::string action;
  std::string subject;
  std::string detail;
};

// An answer built only from the store's contents (see Store::keepAnswer).
struct KeptAnswer {
  std::string text;
  int64_t note = 0;  // what the handler needs besides the text
};

class Store {
 public:
  // Opens (creating if needed) the database at `path` and migrates it.
  static Result<std::unique_ptr<Store>> open(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::mutex& mutex() { return mu_; }
  using Lock = std::lock_guard<std::mutex>;

  // A statement for `sql`, reset and with bindings cleared when the Stmt ends.
  Stmt prepare(const std::string& sql);
  // Runs SQL without parameters (schema, pragmas, transaction control).
  void exec(const char* sql);
  int64_t changes() const;

  // Changes with every write through this connection (rows changed, or any
  // statement run through exec() other than transaction control); read with
  // mutex() held. Answers derived only from the store's contents stay valid
  // while it stays the same.
  uint64_t generation() const;

  // Appends `row` to the audit table through a second connection, in one
  // commit with the rows other threads append at the same moment, and returns
  // once the row is durable (synchronous=FULL, as every write). Call without
  // holding mutex(): the main connection's readers go on meanwhile and its
  // writers wait for the commit as for any other writer. Throws StoreError
  // when the row could not be written.
  void appendAudit(AuditRow row);

  // An answer kept for `key` while generation() is what it was when the
  // answer's rows were read; null otherwise. Callable with or without mutex().
  std::shared_ptr<const KeptAnswer> keptAnswer(const std::string& key, uint64_t generation);
  // Keeps `answer`, read at `generation`, for `key` (a few keys at most: the
  // oldest goes first).
  void keepAnswer(const std::string& key, uint64_t generation, std::shared_ptr<const KeptAnswer> answer);
  int schemaVersion() const { return version_; }

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  Status migrate();

  friend class Stmt;
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  struct AuditBatch {
    std::vector<AuditRow> rows;
    bool done = false;
    bool ok = false;
  };
  void writeAudit(const std::vector<AuditRow>& rows);

  sqlite3* db_;
  int version_ = 0;
  std::mutex mu_;
  std::multimap<std::string, Cached> cache_;  // guarded by mu_
  uint64_t execs_ = 0;                        // guarded by mu_

  std::string path_;
  std::mutex auditMu_;
  std::condition_variable auditDone_;
  sqlite3* auditDb_ = nullptr;                 // used only by the thread leading a batch
  std::shared_ptr<AuditBatch> auditOpen_;      // guarded by auditMu_: the batch being filled
  bool auditLeading_ = false;                  // guarded by auditMu_: a batch is being written

  struct Kept {
    uint64_t generation;
    uint64_t age;
    std::shared_ptr<const KeptAnswer> answer;
  };
  std::mutex keptMu_;
  std::map<std::string, Kept> kept_;  // guarded by keptMu_
  uint64_t keptAge_ = 0;              // guarded by keptMu_
};

// A prepared statement in use. Bind with 1-based positions or all at once.
class Stmt {
 public:
  Stmt(Store& store, Store::Cached* slot) : store_(&store), slot_(slot) {}
  Stmt(Stmt&& o) noexcept : store_(o.store_), slot_(o.slot_) { o.slot_ = nullptr; }
  Stmt(const Stmt&) = delete;
  ~Stmt();

  Stmt& bind(int pos, std::string_view v);
  Stmt& bind(int pos, const std::string& v) { return bind(pos, std::string_view(v)); }
  Stmt& bind(int pos, const char* v) { return bind(pos, std::string_view(v)); }
  Stmt& bind(int pos, int64_t v);
  Stmt& bind(int pos, int v) { return bind(pos, static_cast<int64_t>(v)); }
  Stmt& bind(int pos, bool v) { return bind(pos, static_cast<int64_t>(v ? 1 : 0)); }
  Stmt& bind(int pos, std::nullopt_t);
  Stmt& bind(int pos, const std::optional<std::string>& v) {
    return v ? bind(pos, *v) : bind(pos, std::nullopt);
  }

  template <class... A>
  Stmt& args(const A&... a) {
    int pos = 0;
    (bind(++pos, a), ...);
    return *this;
  }

  // Advances to the next row; false when done.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  std::string text(int col) const;
  int64_t integer(int col) const;
  bool isNull(int col) const;
  std::optional<std::string> optText(int col) const {
    return isNull(col) ? std::nullopt : std::optional<std::string>(text(col));
  }

 private:
  Store* store_;
  Store::Cached* slot_;
};

// The SQL of schema migration `n` (1 to migrationCount()), for tests that
// build a database as an older release left it.
int migrationCount();
const char* migrationSql(int n);

// One transaction (BEGIN IMMEDIATE ... COMMIT); rolls back unless committed.
class Tx {
 public:
  explicit Tx(Store& s) : s_(s) { s_.exec("BEGIN IMMEDIATE"); }
  ~Tx() {
    if (!done_) {
      try {
        s_.exec("ROLLBACK");
      } catch (...) {
      }
    }
  }
  void commit() {
    s_.exec("COMMIT");
    done_ = true;
  }

 private:
  Store& s_;
  bool done_ = false;
};

}  // namespace corvane::teamd
