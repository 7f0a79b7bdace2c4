// organizations.list, organizations.get, organizations.create, organizations.update.
//
// A person belongs to an organization only by the explicit link
// people.organization_id, so renaming an organization keeps its contacts and
// everything derived from them (tasks, activity, health). Company text is
// used once, to make links: saving an organization links the unlinked
// contacts whose trimmed company is its name, and a new contact is linked to
// the organization named by its trimmed company. Names are unique after
// trimming, so that text names at most one organization.
#include "organizations.h"

#include "organizations/records.h"
#include "organizations/rules.h"
#include "core/text.h"
#include "business.h"
#include "util.h"

#include <algorithm>

namespace corvane::teamd {

namespace {

namespace org = corvane::organizations;

constexpr int64_t kDayMs = 86400000;
// "Active" relationships and the health score look back this far.
constexpr int64_t kActiveWindowDays = 90;

#define LINKED "p.organization_id = ?1"

// Interactions that count as contact with a person: everything but a memo.
#define CONTACTED "i.type <> 'note'"

struct OrgRow {
  std::string id, name, type, industry, region, status, tags, notes, createdAt;
};

OrgRow readOrg(const Stmt& st) {
  return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),
          st.text(5), st.text(6), st.text(7), st.text(8)};
}

const char* const kOrgSelect =
    "SELECT id, name, organization_type, industry, region, relationship_status, tags, notes, created_at "
    "FROM organizations";

// Relationship health, 0-100: recency of the last contact with any linked
// person (60 points within a week, falling linearly to 0 at 90 days) plus
// frequency (8 points per contact in the last 90 days, at most 40). Memos
// are not contact and count for neither.
int64_t healthScore(const std::string& lastActivityAt, int64_t recentInteractions, int64_t now) {
  int64_t recency = 0;
  if (auto last = parseTime(lastActivityAt)) {
    const int64_t days = daysBetween(*last, now);
    if (days <= 7) {
      recency = 60;
    } else if (days < kActiveWindowDays) {
      recency = 60 * (kActiveWindowDays - days) / (kActiveWindowDays - 7);
    }
  }
  const int64_t frequency = std::min<int64_t>(40, recentInteractions * 8);
  return std::clamp<int64_t>(recency + frequency, 0, 100);
}

struct Stats {
  org::Summary summary;
  int64_t recentInteractions = 0;
};

Stats stats(Call& c, const OrgRow& o) {
  Stats s;
  s.summary = org::Summary{o.id, o.name, o.type, o.industry, o.region, o.status, 0, 0, 0, ""};
  const std::string since = formatTime(c.now - kActiveWindowDays * kDayMs);
  {
    // Active relationship: a close contact, or one contacted within the window.
    Stmt st = c.db.prepare(
        "SELECT count(*), coalesce(sum(CASE WHEN p.relationship = 'strong' OR p.last_contact_at >= ?2 "
        "THEN 1 ELSE 0 END), 0) FROM people p WHERE " LINKED);
    st.args(o.id, since);
    st.step();
    s.summary.contactCount = st.integer(0);
    s.summary.activeRelationCount = st.integer(1);
  }
  {
    Stmt st = c.db.prepare(
        "SELECT count(*) FROM followups f JOIN people p ON p.id = f.person_id WHERE f.status = 'pending' AND " LINKED);
    st.args(o.id);
    st.step();
    s.summary.pendingFollowUps = st.integer(0);
  }
  {
    Stmt st = c.db.prepare(
        "SELECT coalesce(max(i.occurred_at), ''), coalesce(sum(CASE WHEN i.occurred_at >= ?2 THEN 1 ELSE 0 END), 0) "
        "FROM interactions i JOIN people p ON p.id = i.person_id WHERE " LINKED " AND " CONTACTED);
    st.args(o.id, since);
    st.step();
    s.summary.lastActivityAt = st.text(0);
    s.recentInteractions = st.integer(1);
  }
  return s;
}

std::optional<OrgRow> findOrg(Store& db, const std::string& id) {
  if (id.empty()) return std::nullopt;
  Stmt st = db.prepare(std::string(kOrgSelect) + " WHERE id = ?");
  st.args(id);
  if (!st.step()) return std::nullopt;
  return readOrg(st);
}

Answer<Json> detail(Call& c, const std::string& id) {
  auto o = findOrg(c.db, canonicalUuid(id));
  if (!o) return refuse(404, "组织不存在");
  Stats s = stats(c, *o);
  org::Detail d;
  static_cast<org::Summary&>(d) = s.summary;
  d.tags = splitJsonList(o->tags);
  d.notes = o->notes;
  d.createdAt = o->createdAt;
  d.relationshipHealth = healthScore(s.summary.lastActivityAt, s.recentInteractions, c.now);
  d.keyContacts.emplace();
  {
    // Key contacts carry no contact details, so no masking is involved.
    Stmt st = c.db.prepare(
        "SELECT p.id, p.name, p.role, p.organization_role, p.relationship FROM people p WHERE " LINKED
        " ORDER BY p.relationship = 'strong' DESC, p.last_contact_at DESC, p.name LIMIT 20");
    st.args(o->id);
    while (st.step()) d.keyContacts->push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
  }
  d.recentActivities.emplace();
  {
    Stmt st = c.db.prepare(
        "SELECT i.id, p.name, i.title, i.notes, i.occurred_at FROM interactions i JOIN people p "
        "ON p.id = i.person_id WHERE " LINKED " ORDER BY i.occurred_at DESC LIMIT 10");
    st.args(o->id);
    while (st.step()) {
      d.recentActivities->push_back({st.text(0), st.text(1) + "：" + st.text(2), st.text(3), st.text(4)});
    }
  }
  d.pendingTasks.emplace();
  {
    Stmt st = c.db.prepare(
        "SELECT f.id, p.id, p.name, f.title, f.due_at FROM followups f JOIN people p ON p.id = f.person_id "
        "WHERE f.status = 'pending' AND " LINKED " ORDER BY f.due_at LIMIT 20");
    st.args(o->id);
    while (st.step()) d.pendingTasks->push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
  }
  return encode(d);
}

Answer<Json> list(Call& c, const Json&) {
  std::vector<OrgRow> rows;
  {
    Stmt st = c.db.prepare(std::string(kOrgSelect) + " ORDER BY updated_at DESC, name");
    while (st.step()) rows.push_back(readOrg(st));
  }
  Json out = Json::array();
  for (const auto& o : rows) out.push_back(encode(stats(c, o).summary));
  return out;
}

// Limits the service keeps on every write of an organization, after the
// record's own rule set has trimmed it (the rule set limits the notes).
constexpr std::size_t kMaxName = 100;
constexpr std::size_t kMaxField = 50;
constexpr std::size_t kMaxTags = 20;
constexpr std::size_t kMaxTag = 30;

Status checkLimits(const org::SaveInput& in) {
  auto refused = [](const char* message) { return fail(Error::plain(message)); };
  if (text::runeCount(in.name) > kMaxName) return refused("组织名称不能超过 100 个字");
  if (text::runeCount(in.organizationType) > kMaxField) return refused("组织类型不能超过 50 个字");
  if (text::runeCount(in.industry) > kMaxField) return refused("所属行业不能超过 50 个字");
  if (text::runeCount(in.region) > kMaxField) return refused("所在地区不能超过 50 个字");
  const auto& tags = in.tags ? *in.tags : std::vector<std::string>{};
  if (tags.size() > kMaxTags) return refused("组织标签不能超过 20 个");
  for (const auto& tag : tags) {
    if (text::runeCount(tag) > kMaxTag) return refused("单个组织标签不能超过 30 个字");
  }
  return ok();
}

// The one rule applied on every write path: the record's rule set, then the limits.
template <class In>
Status judgeOrganization(In& in) {
  if (auto st = org::NormalizeAndValidate(in); !st) return st;
  return checkLimits(in);
}

// Refuses a name another organization already has (both trimmed; the rule
// set trimmed `name`, older rows may not be).
Answer<void> nameFree(Store& db, const std::string& name, const std::string& exceptId) {
  Stmt st = db.prepare("SELECT id, name FROM organizations WHERE id <> ?");
  st.args(exceptId);
  while (st.step()) {
    if (text::trimView(st.text(1)) == name) return refuse(409, "已存在同名组织：" + name);
  }
  return {};
}

// Links the contacts without an organization whose trimmed company is `name`.
void linkContactsByCompany(Store& db, const std::string& orgId, const std::string& name) {
  std::vector<std::string> ids;
  {
    Stmt st = db.prepare("SELECT id, company FROM people WHERE organization_id IS NULL AND company <> ''");
    while (st.step()) {
      if (text::trimView(st.text(1)) == name) ids.push_back(st.text(0));
    }
  }
  for (const auto& id : ids) {
    db.prepare("UPDATE people SET organization_id = ? WHERE id = ?").args(orgId, id).run();
  }
}

Answer<Json> create(Call& c, const Json& body) {
  auto in = inputJudged<org::SaveInput>(body, judgeOrganization<org::SaveInput>);
  if (!in) return std::unexpected(in.error());
  const std::string id = newUuid();
  WriteTx tx(c.db);
  if (auto free = nameFree(c.db, in->name, id); !free) return std::unexpected(free.error());
  c.db.prepare(
          "INSERT INTO organizations(id, name, organization_type, industry, region, relationship_status, tags, "
          "notes, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .args(id, in->name, in->organizationType, in->industry, in->region, in->relationshipStatus,
            joinJsonList(in->tags.value_or(std::vector<std::string>{})), in->notes, c.me.userId, c.nowText,
            c.nowText)
      .run();
  linkContactsByCompany(c.db, id, in->name);
  tx.commit();
  return detail(c, id);
}

Answer<Json> update(Call& c, const Json& body) {
  auto in = inputJudged<org::UpdateInput>(body, judgeOrganization<org::UpdateInput>);
  if (!in) return std::unexpected(in.error());
  auto o = findOrg(c.db, canonicalUuid(in->id));
  if (!o) return refuse(404, "组织不存在");
  WriteTx tx(c.db);
  if (auto free = nameFree(c.db, in->name, o->id); !free) return std::unexpected(free.error());
  c.db.prepare(
          "UPDATE organizations SET name = ?, organization_type = ?, industry = ?, region = ?, "
          "relationship_status = ?, tags = ?, notes = ?, updated_at = ? WHERE id = ?")
      .args(in->name, in->organizationType, in->industry, in->region, in->relationshipStatus,
            joinJsonList(in->tags.value_or(std::vector<std::string>{})), in->notes, c.nowText, o->id)
      .run();
  // Contacts linked before keep their link; contacts of the new name join.
  linkContactsByCompany(c.db, o->id, in->name);
  tx.commit();
  return detail(c, o->id);
}

}  // namespace

std::optional<std::string> organizationForCompany(Store& db, std::string_view company) {
  const std::string_view name = text::trimView(company);
  if (name.empty()) return std::nullopt;
  Stmt st = db.prepare("SELECT id, name FROM organizations ORDER BY created_at, id");
  while (st.step()) {
    if (text::trimView(st.text(1)) == name) return st.text(0);
  }
  return std::nullopt;
}

void addOrganizationOperations(Operations& ops) {
  ops["organizations.list"] = list;
  ops["organizations.get"] = [](Call& c, const Json& body) -> Answer<Json> {
    auto in = input<IdInput>(body);
    if (!in) return std::unexpected(in.error());
    return detail(c, in->id);
  };
  ops["organizations.create"] = create;
  ops["organizations.update"] = update;
}

}  // namespace corvane::teamd
