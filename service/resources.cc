// resources.get, resources.create, resources.introduction.
#include "access.h"
#include "matching.h"
#include "resources/rules.h"
#include "tasks.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace rs = corvane::resources;

constexpr std::size_t kCandidateLimit = 10;

Answer<Json> workspace(Call& c, const std::string& wanted) {
  std::vector<ResourceRow> rows;
  {
    Stmt st = c.db.prepare(std::string(kResourceSelect) + " ORDER BY updated_at DESC, id");
    while (st.step()) rows.push_back(readResource(st));
  }
  rs::Workspace w;
  w.resources.emplace();
  const ResourceRow* selected = nullptr;
  for (const auto& r : rows) {
    w.resources->push_back({r.id, r.type, r.title, r.description, r.industry, r.region, r.status, r.ownerRef(),
                            r.ownerName, r.updatedAt, splitJsonList(r.tags)});
    if (r.id == wanted) selected = &r;
  }
  if (!wanted.empty() && !selected) return refuse(404, "资源不存在");
  // Without a wish, the most recently changed resource is selected.
  if (!selected && !rows.empty()) selected = &rows.front();
  w.candidates.emplace();
  if (selected) {
    w.selectedResourceId = selected->id;
    RelationGraph graph(c.db, c.me);
    *w.candidates = matchCandidates(c, *selected, graph, kCandidateLimit);
    if (!w.candidates->empty()) w.selectedCandidateId = w.candidates->front().id;
  }
  w.demo = demoOnly(c.db);
  return encode(w);
}

Answer<Json> create(Call& c, const Json& body) {
  auto in = inputJudged<rs::SaveInput>(body, rs::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  // The responsible person is one of the team's contacts (what the screen
  // offers) or an active member; empty means the signed-in member.
  std::string ownerUser = c.me.userId;
  std::optional<std::string> ownerPerson;
  if (!in->ownerPersonId.empty()) {
    const std::string wanted = canonicalUuid(in->ownerPersonId);
    if (auto person = findPerson(c.db, wanted)) {
      ownerPerson = person->id;
    } else {
      Stmt st = c.db.prepare("SELECT 1 FROM users WHERE id = ? AND status = 'active'");
      st.args(wanted);
      if (wanted.empty() || !st.step()) return refuse(400, "负责人不存在");
      ownerUser = wanted;
    }
  }
  const std::string id = newUuid();
  WriteTx tx(c.db);
  c.db.prepare(
          "INSERT INTO resources(id, type, title, description, industry, region, status, owner_user_id, "
          "owner_person_id, tags, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .args(id, in->type, in->title, in->description, in->industry, in->region, in->status, ownerUser, ownerPerson,
            joinJsonList(in->tags.value_or(std::vector<std::string>{})), c.me.userId, c.nowText, c.nowText)
      .run();
  tx.commit();
  return workspace(c, id);
}

// Free text the record's rule set leaves open still has a ceiling here: the
// purpose is a short label (the interface sends one of its own).
constexpr std::size_t kPurposeLimit = 50;
// The follow-up task's plan notes hold at most what a task's own notes may.
constexpr std::size_t kTaskNotesLimit = 500;

Answer<Json> introduce(Call& c, const Json& body) {
  auto in = inputJudged<rs::IntroductionInput>(body, rs::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  if (codePoints(in->purpose) > kPurposeLimit) return refuse(400, "对接目的不能超过 50 个字");
  const std::string resourceId = canonicalUuid(in->resourceId);
  {
    Stmt st = c.db.prepare("SELECT 1 FROM resources WHERE id = ?");
    st.args(resourceId);
    if (resourceId.empty() || !st.step()) return refuse(404, "资源不存在");
  }
  auto person = findPerson(c.db, canonicalUuid(in->candidatePersonId));
  if (!person) return refuse(404, "联系人不存在");
  const std::string id = newUuid();
  // The task carries purpose and notes together; the introduction keeps both
  // whole.
  std::string plan = in->purpose;
  if (!in->notes.empty()) plan += plan.empty() ? in->notes : "\n" + in->notes;
  plan = prefixChars(plan, kTaskNotesLimit);
  WriteTx tx(c.db);
  // The introduction becomes a follow-up task of the member who plans it.
  const std::string taskId = insertTask(c, person->id, in->title, canonicalTime(in->scheduledAt), in->ownerName, plan);
  c.db.prepare(
          "INSERT INTO introductions(id, resource_id, candidate_id, user_id, contact_method, purpose, title, "
          "scheduled_at, owner_name, notes, followup_id, status, created_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'planned', ?)")
      .args(id, resourceId, person->id, c.me.userId, in->contactMethod, in->purpose, in->title,
            canonicalTime(in->scheduledAt), in->ownerName, in->notes, taskId, c.nowText)
      .run();
  tx.commit();
  return encode(rs::IntroductionResult{id, taskId, "planned", c.nowText});
}

}  // namespace

void addResourceOperations(Operations& ops) {
  ops["resources.get"] = [](Call& c, const Json& body) -> Answer<Json> {
    auto in = input<IdInput>(body);
    if (!in) return std::unexpected(in.error());
    if (in->id.empty()) return workspace(c, "");
    const std::string id = canonicalUuid(in->id);
    if (id.empty()) return refuse(404, "资源不存在");
    return workspace(c, id);
  };
  ops["resources.create"] = create;
  ops["resources.introduction"] = introduce;
}

}  // namespace corvane::teamd
