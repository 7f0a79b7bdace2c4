// Who may see a person's contact details, and the person record as a given
// member may see it.
//
// Rule: the member who created a person maintains it and sees every detail;
// so does an administrator. Any other member sees each of phone, WeChat and
// e-mail masked unless one of their access requests for that person was
// approved for that field and not revoked since (grants are per field and
// stay valid until revoked). Every path that answers a person's details goes
// through PersonView, so the rule holds everywhere.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "business.h"
#include "people/records.h"

namespace corvane::teamd {

// One row of the people table.
struct PersonRow {
  std::string id, ownerId, name, phone, wechat, email, company, role, industry, relationship, source, tags,
      notes;
  std::optional<std::string> introducerId, organizationId;
  std::string organizationRole, lastContactAt, createdAt, updatedAt;
};

// The column list readPerson expects, for "SELECT <kPersonColumns> FROM people p ...".
extern const char* const kPersonColumns;
PersonRow readPerson(const Stmt& st, int first = 0);
std::optional<PersonRow> findPerson(Store& db, const std::string& id);

// Masks keep the form recognisable without revealing the value: a mobile
// number keeps its first 3 and last 4 digits, a WeChat account its first and
// last character, an e-mail the first character and the domain.
std::string maskPhone(const std::string& v);
std::string maskWechat(const std::string& v);
std::string maskEmail(const std::string& v);

struct AccessView {
  bool maintainer = false;          // the member maintains the person
  bool full = false;                // maintainer or administrator
  std::set<std::string> granted;    // fields granted to a non-maintainer
  std::string requestId;            // the member's latest request, if any
  std::string requestStatus;
  bool visible(const std::string& field) const { return full || granted.count(field) > 0; }
  // people.ContactAccess.level: "available", "granted" (every field granted)
  // or "protected" (at least one field still masked).
  std::string level() const;
  // The network's access word: "available", "pending" (latest request
  // awaits a decision), "granted" (some field granted), else "protected".
  std::string networkAccess() const;
};

// Access of one member to every person, loaded once per request.
class AccessResolver {
 public:
  AccessResolver(Store& db, const Caller& me);
  AccessView view(const std::string& personId, const std::string& ownerId) const;

 private:
  const Caller& me_;
  std::map<std::string, std::set<std::string>> granted_;                  // personId -> fields
  std::map<std::string, std::pair<std::string, std::string>> latest_;    // personId -> (id, status)
};

// Display names of every account, by id.
std::map<std::string, std::string> userNames(Store& db);

// The person record as `view` allows.
people::Person toPerson(const PersonRow& row, const AccessView& view, const std::string& ownerName);

// True when `view` lets a real detail value reach a member who does not
// maintain the person: a disclosure the caller writes to the audit table.
bool disclosesDetails(const PersonRow& row, const AccessView& view);

}  // namespace corvane::teamd
