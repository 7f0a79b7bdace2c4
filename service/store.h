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

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::teamd {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Stmt;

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
  int schemaVersion() const { return version_; }

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  Status migrate();

  friend class Stmt;
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  sqlite3* db_;
  int version_ = 0;
  std::mutex mu_;
  std::multimap<std::string, Cached> cache_;  // guarded by mu_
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
