// What every business operation handler shares: the caller, the refusal
// type, input decoding and judging, and the audit log.
//
// A handler runs with the store's mutex held (see Service) and returns the
// answer record as JSON or a Refusal carrying the HTTP status and the Chinese
// message the interface shows. It reads its input with inputJudged and writes
// a member's data inside one WriteTx.
#pragma once

#include <concepts>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "store.h"
#include "text_limits.h"

namespace corvane::teamd {

struct Refusal {
  int status = 400;
  std::string message;
};

template <class T>
using Answer = std::expected<T, Refusal>;

inline std::unexpected<Refusal> refuse(int status, std::string_view message) {
  return std::unexpected<Refusal>(Refusal{status, std::string(message)});
}

// The signed-in account making a request.
struct Caller {
  std::string userId;
  std::string username;
  std::string displayName;
  std::string role;
  bool mustChangePassword = false;
  bool admin() const { return role == "admin"; }
};

struct Call {
  Store& db;
  const Caller& me;
  int64_t now;          // ms since the epoch, fixed for the whole request
  std::string nowText;  // the same instant as canonical text
  std::unique_lock<std::mutex>* lock = nullptr;  // the store lock held for this call
  // Where a handler of a big answer may write the answer's JSON text itself
  // (as encodeText writes it) instead of returning a tree; the Json it then
  // returns is ignored. Null when the caller wants a tree.
  std::string* answerText = nullptr;

  // Lets other requests at the store while this one only builds its answer
  // from what it has read. `db` must not be used afterwards, except for what
  // Store names as callable without its mutex (appendAudit, kept answers).
  void releaseStore() {
    if (lock && lock->owns_lock()) lock->unlock();
  }
};

using Handler = std::function<Answer<Json>(Call&, const Json& body)>;
using Operations = std::map<std::string, Handler, std::less<>>;

// The input of every read-one-by-identifier operation.
struct IdInput {
  std::string id;
};
CORVANE_RECORD(IdInput, id)

// Decodes the body into an input record; a wrong JSON type, or text beyond
// the limits of text_limits.h, is a 400.
template <class T>
Answer<T> input(const Json& body) {
  if (auto bad = textRefusal(body)) return refuse(400, *bad);
  auto r = decode<T>(body);
  if (!r) return refuse(400, "请求内容格式不正确");
  return std::move(*r);
}

// A rule set's refusal becomes a 400 with the rule's own message.
inline Answer<void> judged(const Status& st) {
  if (!st) return refuse(400, st.error().text());
  return {};
}

// Decodes the body into T and judges it by `rule` (a rule set's
// NormalizeAndValidate or Validate, or any callable taking T&). A refusal of
// the rule becomes a 400 with the rule's own message.
template <class T, class Rule>
  requires std::invocable<Rule&, T&>
Answer<T> inputJudged(const Json& body, Rule&& rule) {
  auto in = input<T>(body);
  if (!in) return in;
  if (auto v = judged(rule(*in)); !v) return std::unexpected(v.error());
  return in;
}
// The same for a rule named by its overloaded function name.
template <class T>
Answer<T> inputJudged(const Json& body, Status (*rule)(T&)) {
  return inputJudged<T, Status (*)(T&)>(body, std::move(rule));
}
template <class T>
Answer<T> inputJudged(const Json& body, Status (*rule)(const T&)) {
  return inputJudged<T, Status (*)(const T&)>(body, std::move(rule));
}

// Sample data: true while the workspace holds only what --demo seeded. Any
// write of a member's own data ends it.
bool demoOnly(Store& db);
void markRealData(Store& db);

// The transaction of a write of a member's own data: commit() ends the
// sample-data state in the same transaction. Rolls back unless committed.
class WriteTx {
 public:
  explicit WriteTx(Store& db) : db_(db), tx_(db) {}
  void commit() {
    markRealData(db_);
    tx_.commit();
  }

 private:
  Store& db_;
  Tx tx_;
};

// Writes one audit row: who did what to which subject. `detail` never holds
// a protected value or a secret.
void audit(Call& c, std::string_view action, std::string_view subject, std::string_view detail = "");
void audit(Store& db, std::string_view actorId, std::string_view action, std::string_view subject,
           std::string_view detail, const std::string& at);

// A name field where "我" stands for the signed-in member is stored with the
// member's display name, so that other members read who it was.
std::string resolveMe(const Call& c, const std::string& name);

// Display name of an account ("" when unknown).
std::string userName(Store& db, const std::string& userId);

// Registration of each domain's operations.
void addPeopleOperations(Operations& ops);
void addOrganizationOperations(Operations& ops);
void addContactAccessOperations(Operations& ops);
void addFollowUpOperations(Operations& ops);
void addEngagementOperations(Operations& ops);
void addNetworkOperations(Operations& ops);
void addOverviewOperations(Operations& ops);
void addProjectOperations(Operations& ops);
void addResourceOperations(Operations& ops);

}  // namespace corvane::teamd
