// projects.workspace, .options, .detail, .create, .update, .progress,
// .archive, .reactivate.
//
// Projects are shared by the whole team. A project's owner is a team member
// (`ownerPersonId` carries the member's user id); "我" in a name field is
// stored as the signed-in member's display name.
#include "access.h"
#include "graph.h"
#include "projects/records.h"
#include "projects/rules.h"
#include "util.h"

namespace corvane::teamd {

namespace {

namespace pj = corvane::projects;

// readDetail reads these 32 columns by position, so a column added, removed or moved here needs
// the same change in its field list. The LEFT JOINs keep a project whose organization, resource or
// owner row is absent, and coalesce turns the resulting NULLs into empty strings. The text ends
// after the joins because findProject appends a WHERE and workspace an ORDER BY.
const char* const kProjectSelect =
    "SELECT pr.id, pr.name, pr.goal, pr.notes, coalesce(pr.organization_id, ''), coalesce(o.name, ''), "
    "coalesce(o.organization_type, ''), coalesce(o.region, ''), coalesce(o.relationship_status, ''), "
    "coalesce(pr.source_resource_id, ''), coalesce(r.title, ''), coalesce(r.type, ''), coalesce(r.industry, ''), "
    "coalesce(r.region, ''), pr.owner_user_id, coalesce(u.display_name, ''), pr.stage, pr.status, "
    "pr.next_action_title, pr.next_action_at, pr.next_action_owner_name, pr.connector_name, pr.candidate_name, "
    "pr.relationship_label, pr.created_at, pr.updated_at, pr.archive_conclusion, pr.archive_reason, "
    "pr.final_result, pr.closed_at, pr.archive_owner_name, pr.archived_at "
    "FROM projects pr LEFT JOIN organizations o ON o.id = pr.organization_id "
    "LEFT JOIN resources r ON r.id = pr.source_resource_id LEFT JOIN users u ON u.id = pr.owner_user_id";

pj::Detail readDetail(const Stmt& st) {
  pj::Detail d;
  int i = 0;
  // Field n receives column n of kProjectSelect: column 14, pr.owner_user_id, lands in
  // ownerPersonId, for example. Two swapped entries would still compile, since all of them are
  // strings.
  for (std::string* f :
       {&d.id, &d.name, &d.goal, &d.notes, &d.organizationId, &d.organizationName, &d.organizationType,
        &d.organizationRegion, &d.organizationRelationship, &d.sourceResourceId, &d.sourceResourceTitle,
        &d.sourceResourceType, &d.sourceResourceIndustry, &d.sourceResourceRegion, &d.ownerPersonId, &d.ownerName,
        &d.stage, &d.status, &d.nextActionTitle, &d.nextActionAt, &d.nextActionOwnerName, &d.connectorName,
        &d.candidateName, &d.relationshipLabel, &d.createdAt, &d.updatedAt, &d.archiveConclusion, &d.archiveReason,
        &d.finalResult, &d.closedAt, &d.archiveOwnerName, &d.archivedAt}) {
    *f = st.text(i++);
  }
  // The initials are derived on each read instead of being stored, so they follow a changed name.
  d.ownerInitial = firstChar(d.ownerName);
  d.connectorInitial = firstChar(d.connectorName);
  d.candidateInitial = firstChar(d.candidateName);
  return d;
}

std::optional<pj::Detail> findProject(Call& c, const std::string& id) {
  // Callers pass the result of canonicalUuid unchecked; an empty id ends here without a query and
  // gets the same answer as an unknown one.
  if (id.empty()) return std::nullopt;
  Stmt st = c.db.prepare(std::string(kProjectSelect) + " WHERE pr.id = ?");
  st.args(id);
  if (!st.step()) return std::nullopt;
  return readDetail(st);
}

// Expects an id already in canonical form. update and progress also answer through here after
// their commit, so the caller sees the stored row and not an echo of the input.
Answer<Json> detail(Call& c, const std::string& id) {
  auto d = findProject(c, id);
  if (!d) return refuse(404, "项目不存在");
  // The list must exist before the push_backs below; a project without entries then answers with
  // an empty list.
  d->updates.emplace();
  // The planned next action leads the timeline as a pending entry.
  if (!d->nextActionTitle.empty() && d->archivedAt.empty()) {
    // This entry is built for the answer only and has no row in project_updates; its id is the
    // project's with "next-" in front. It is pushed before the query runs, so it stays first
    // whatever its time.
    d->updates->push_back({"next-" + d->id, d->nextActionTitle, "计划中的下一步行动", d->nextActionOwnerName, "",
                           "pending", d->nextActionAt});
  }
  Stmt st = c.db.prepare(
      "SELECT id, title, summary, actor_name, channel, status, occurred_at FROM project_updates WHERE project_id = ? "
      "ORDER BY occurred_at DESC, created_at DESC");
  // Entries with the same occurred_at are ordered by when they were recorded, the latest first.
  st.args(d->id);
  while (st.step()) {
    d->updates->push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6)});
  }
  return encode(*d);
}

// metrics: active = projects in progress, followUp / risk = those in
// progress with that status, completed = archived with conclusion "completed".
Answer<Json> workspace(Call& c, const std::string& wanted) {
  // One pass over all projects fills both lists and the metrics; an empty archivedAt is what marks
  // a project as in progress. An id in `wanted` that is empty, unknown or archived is not refused:
  // the selection falls back to the first project in progress.
  pj::Workspace w;
  w.projects.emplace();
  w.archivedProjects.emplace();
  Stmt st = c.db.prepare(std::string(kProjectSelect) + " ORDER BY pr.updated_at DESC, pr.id");
  while (st.step()) {
    pj::Detail d = readDetail(st);
    if (d.archivedAt.empty()) {
      w.projects->push_back({d.id, d.name, d.organizationName, d.sourceResourceId, d.sourceResourceTitle,
                             d.sourceResourceType, d.sourceResourceIndustry, d.ownerName, d.ownerInitial, d.stage,
                             d.status, d.nextActionTitle, d.nextActionAt, d.nextActionOwnerName, d.connectorName,
                             d.connectorInitial, d.candidateName, d.candidateInitial, d.relationshipLabel});
      // followUp and risk are subsets of active, not separate groups: three projects in progress,
      // one of them in follow-up and one at risk, give active 3, followUp 1, risk 1.
      ++w.metrics.active;
      if (d.status == pj::kStatusFollowUp) ++w.metrics.followUp;
      if (d.status == pj::kStatusRisk) ++w.metrics.risk;
      if (d.id == wanted) w.selectedProjectId = d.id;
    } else {
      w.archivedProjects->push_back({d.id, d.name, d.organizationName, d.ownerName, d.archiveConclusion,
                                     d.archiveReason, d.finalResult, d.closedAt, d.archiveOwnerName, d.archivedAt});
      if (d.archiveConclusion == pj::kConclusionCompleted) ++w.metrics.completed;
    }
  }
  // The query orders by updated_at descending, so the front is the most recently changed project
  // in progress. With none in progress the selection stays empty, even if archived ones exist.
  if (w.selectedProjectId.empty() && !w.projects->empty()) w.selectedProjectId = w.projects->front().id;
  w.demo = demoOnly(c.db);
  return encode(w);
}

// The checked references of a project, with ids as read back from the database. nullopt means that
// the project names no organization or resource; ownerId is filled whenever links() succeeds.
struct Links {
  std::optional<std::string> organizationId, resourceId;
  std::string ownerId;
};

// Checks the referenced organization, resource and owner. A new owner must
// be an active member; `currentOwnerId` (the owner already stored) is kept
// even when that account was disabled since, so that a project can always be
// saved again unchanged.
Answer<Links> links(Call& c, const std::string& orgId, const std::string& resourceId, const std::string& ownerId,
                    const std::string& currentOwnerId = "") {
  Links l;
  if (!orgId.empty()) {
    Stmt st = c.db.prepare("SELECT id FROM organizations WHERE id = ?");
    st.args(canonicalUuid(orgId));
    if (!st.step()) return refuse(400, "组织不存在");
    l.organizationId = st.text(0);
  }
  if (!resourceId.empty()) {
    Stmt st = c.db.prepare("SELECT id FROM resources WHERE id = ?");
    st.args(canonicalUuid(resourceId));
    if (!st.step()) return refuse(400, "资源不存在");
    l.resourceId = st.text(0);
  }
  // An empty owner id means the signed-in member, in update as well as in create.
  l.ownerId = c.me.userId;
  if (!ownerId.empty()) {
    const std::string wanted = canonicalUuid(ownerId);
    // With a disabled member stored as owner, saving that same id passes through the second
    // alternative, while switching to another disabled member is refused. create leaves
    // currentOwnerId empty, so only active members match there.
    Stmt st = c.db.prepare("SELECT id FROM users WHERE id = ? AND (status = 'active' OR id = ?)");
    st.args(wanted, currentOwnerId);
    if (!st.step()) return refuse(400, "负责人不存在");
    l.ownerId = st.text(0);
  }
  return l;
}

// Holds display names, not ids, and is stored with the project as a snapshot: a contact renamed
// later does not change it. Three empty strings mean that there is no core relationship.
struct Connection {
  std::string connector, candidate, label;
};

// The core relationship of a project from a resource: the candidate of the
// latest introduction planned for that resource, the person just before the
// candidate on the member's shortest path (the connector), and the label of
// their link. A candidate the member reaches directly has nobody in between,
// so there is no core relationship to show.
Connection connection(Call& c, const std::optional<std::string>& resourceId) {
  Connection out;
  if (!resourceId) return out;
  Stmt st = c.db.prepare(
      "SELECT candidate_id FROM introductions WHERE resource_id = ? ORDER BY created_at DESC, id LIMIT 1");
  st.args(*resourceId);
  if (!st.step()) return out;
  const std::string candidate = st.text(0);
  // The graph is built for the signed-in member, so the names stored depend on who saves the
  // project. It is built only once an introduction has been found.
  RelationGraph graph(c.db, c.me);
  auto path = graph.pathTo(candidate);
  // A path of nodes A, B, C has size 3: the candidate is C, the connector is nodes[1], B, and the
  // last label belongs to the link between them. A direct path has two nodes and stops here; the
  // check also keeps size() - 2 from wrapping around on a shorter one.
  if (!path || path->nodes.size() < 3) return out;
  out.candidate = path->nodes.back().name;
  out.connector = path->nodes[path->nodes.size() - 2].name;
  out.label = path->labels.back();
  return out;
}

// Opens no transaction of its own: each caller holds a WriteTx, so that the timeline entry and the
// project change are committed together. occurredAt is when the event took place, while created_at
// records when it was entered.
void addUpdate(Call& c, const std::string& projectId, const std::string& title, const std::string& summary,
               const std::string& actor, const std::string& channel, const std::string& occurredAt) {
  c.db.prepare(
          "INSERT INTO project_updates(id, project_id, title, summary, actor_name, channel, status, occurred_at, "
          "created_at) VALUES (?, ?, ?, ?, ?, ?, 'done', ?, ?)")
      .args(newUuid(), projectId, title, summary, actor, channel, occurredAt, c.nowText)
      .run();
}

// A new project's next action obeys the rules of an edit: a time needs a
// title, a title needs a valid time and is at most 200 characters. Otherwise
// a project could be created that its own edit form cannot save again.
Status createRules(pj::CreateInput& in) {
  if (auto s = pj::NormalizeAndValidate(in); !s) return s;
  // The next-action fields are copied into an UpdateInput so that create and update share one
  // check.
  pj::UpdateInput next;
  next.nextActionTitle = in.nextActionTitle;
  next.nextActionAt = in.nextActionAt;
  next.nextActionOwnerName = in.nextActionOwnerName;
  if (auto s = pj::validateNextAction(next); !s) return s;
  // The check works on the temporary record, so the owner name it leaves there has to be copied
  // back; title and time stay as they were in the input.
  in.nextActionOwnerName = next.nextActionOwnerName;
  return ok();
}

Answer<Json> create(Call& c, const Json& body) {
  auto in = inputJudged<pj::CreateInput>(body, createRules);
  if (!in) return std::unexpected(in.error());
  auto l = links(c, in->organizationId, in->sourceResourceId, in->ownerPersonId);
  if (!l) return std::unexpected(l.error());
  // Input, references and the connection are settled before the transaction opens, so a refusal
  // writes nothing.
  const Connection conn = connection(c, l->resourceId);
  const std::string id = newUuid();
  WriteTx tx(c.db);
  // The arguments follow the column list by position. owner_user_id may be another member, while
  // created_by is always the signed-in one.
  c.db.prepare(
          "INSERT INTO projects(id, name, notes, organization_id, source_resource_id, owner_user_id, stage, status, "
          "next_action_title, next_action_at, next_action_owner_name, connector_name, candidate_name, "
          "relationship_label, created_by, created_at, updated_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .args(id, in->name, in->notes, l->organizationId, l->resourceId, l->ownerId, in->stage, in->status,
            in->nextActionTitle, canonicalTime(in->nextActionAt), resolveMe(c, in->nextActionOwnerName),
            conn.connector, conn.candidate, conn.label, c.me.userId, c.nowText, c.nowText)
      .run();
  addUpdate(c, id, "创建项目", in->name, c.me.displayName, "", c.nowText);
  tx.commit();
  // Reads after the commit and passes the new id, so the new project comes back selected.
  return workspace(c, id);
}

Answer<Json> update(Call& c, const Json& body) {
  auto in = inputJudged<pj::UpdateInput>(body, pj::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  auto d = findProject(c, canonicalUuid(in->projectId));
  if (!d) return refuse(404, "项目不存在");
  if (!d->archivedAt.empty()) return refuse(409, "项目已归档，请先重新激活");
  // Passing the stored owner lets a project keep an owner whose account has been disabled.
  auto l = links(c, in->organizationId, in->sourceResourceId, in->ownerPersonId, d->ownerPersonId);
  if (!l) return std::unexpected(l.error());
  Connection conn{d->connectorName, d->candidateName, d->relationshipLabel};
  // The stored connection is kept while the resource stays the same, so an ordinary edit does not
  // recompute it from the current member's graph. No resource compares as "" on both sides.
  // Removing the resource makes connection() return empty strings, which clears the three columns.
  if (l->resourceId.value_or("") != d->sourceResourceId) conn = connection(c, l->resourceId);
  // Without a title there is no next action, so its time and owner are emptied too and no stale
  // values stay behind.
  const bool noNext = in->nextActionTitle.empty();
  WriteTx tx(c.db);
  c.db.prepare(
          "UPDATE projects SET name = ?, goal = ?, notes = ?, organization_id = ?, source_resource_id = ?, "
          "owner_user_id = ?, stage = ?, status = ?, next_action_title = ?, next_action_at = ?, "
          "next_action_owner_name = ?, connector_name = ?, candidate_name = ?, relationship_label = ?, "
          "updated_at = ? WHERE id = ?")
      .args(in->name, in->goal, in->notes, l->organizationId, l->resourceId, l->ownerId, in->stage, in->status,
            in->nextActionTitle, noNext ? std::string() : canonicalTime(in->nextActionAt),
            noNext ? std::string() : resolveMe(c, in->nextActionOwnerName), conn.connector, conn.candidate,
            conn.label, c.nowText, d->id)
      .run();
  // Unlike the other changes to a project, an edit adds no timeline entry.
  tx.commit();
  return detail(c, d->id);
}

Answer<Json> progress(Call& c, const Json& body) {
  auto in = inputJudged<pj::ProgressInput>(body, pj::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  auto d = findProject(c, canonicalUuid(in->projectId));
  if (!d) return refuse(404, "项目不存在");
  if (!d->archivedAt.empty()) return refuse(409, "项目已归档，请先重新激活");
  WriteTx tx(c.db);
  // The entry describes what has already happened, at the time given in the input; what comes next
  // is stored on the project row below.
  addUpdate(c, d->id, in->title, in->summary, resolveMe(c, in->actorName), in->channel,
            canonicalTime(in->occurredAt));
  if (in->scheduleNext) {
    c.db.prepare(
            "UPDATE projects SET stage = ?, status = ?, next_action_title = ?, next_action_at = ?, "
            "next_action_owner_name = ?, updated_at = ? WHERE id = ?")
        .args(in->stage, in->status, in->nextActionTitle, canonicalTime(in->nextActionAt),
              resolveMe(c, in->nextActionOwnerName), c.nowText, d->id)
        .run();
  } else {
    // Without scheduleNext only stage and status change: a next action planned earlier stays in
    // place and keeps leading the timeline.
    c.db.prepare("UPDATE projects SET stage = ?, status = ?, updated_at = ? WHERE id = ?")
        .args(in->stage, in->status, c.nowText, d->id)
        .run();
  }
  tx.commit();
  return detail(c, d->id);
}

// Archiving clears the planned next action (the archive form promises it) and
// keeps every timeline entry.
Answer<Json> archive(Call& c, const Json& body) {
  auto in = inputJudged<pj::ArchiveInput>(body, pj::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  auto d = findProject(c, canonicalUuid(in->projectId));
  if (!d) return refuse(404, "项目不存在");
  if (!d->archivedAt.empty()) return refuse(409, "项目已归档");
  // Resolved once, because the project row and the timeline entry must carry the same name.
  const std::string owner = resolveMe(c, in->ownerName);
  WriteTx tx(c.db);
  // closed_at comes from the form, whereas archived_at is the current time and is the mark that
  // the other operations test. Stage and status are left as they were.
  c.db.prepare(
          "UPDATE projects SET archive_conclusion = ?, archive_reason = ?, final_result = ?, closed_at = ?, "
          "archive_owner_name = ?, archived_at = ?, updated_at = ?, next_action_title = '', next_action_at = '', "
          "next_action_owner_name = '' WHERE id = ?")
      .args(in->conclusion, in->reason, in->finalResult, canonicalTime(in->closedAt), owner, c.nowText, c.nowText,
            d->id)
      .run();
  // A conclusion without a label would leave the title ending after the colon instead of failing.
  addUpdate(c, d->id, "归档项目：" + std::string(pj::labelOf(pj::kConclusions, in->conclusion).value_or("")),
            in->reason, owner, "", c.nowText);
  tx.commit();
  // An archived project cannot be selected, so no id is passed and the workspace picks its
  // default.
  return workspace(c, "");
}

Answer<Json> reactivate(Call& c, const Json& body) {
  auto in = inputJudged<pj::ReactivateInput>(body, pj::NormalizeAndValidate);
  if (!in) return std::unexpected(in.error());
  auto d = findProject(c, canonicalUuid(in->projectId));
  if (!d) return refuse(404, "项目不存在");
  if (d->archivedAt.empty()) return refuse(409, "项目未归档");
  WriteTx tx(c.db);
  // Emptying archived_at puts the project back among those in progress. The status becomes
  // 'active' whatever it was before archiving, while the stage is kept. The next action cleared by
  // archive() is not restored.
  c.db.prepare(
          "UPDATE projects SET archive_conclusion = '', archive_reason = '', final_result = '', closed_at = '', "
          "archive_owner_name = '', archived_at = '', status = 'active', updated_at = ? WHERE id = ?")
      .args(c.nowText, d->id)
      .run();
  // The entry written on archiving remains, so the timeline shows both events.
  addUpdate(c, d->id, "重新激活项目", "", resolveMe(c, in->actorName), "", c.nowText);
  tx.commit();
  return workspace(c, d->id);
}

Answer<Json> options(Call& c, const Json&) {
  pj::CreateOptions o;
  o.organizations.emplace();
  o.resources.emplace();
  o.people.emplace();
  {
    Stmt st = c.db.prepare("SELECT id, name FROM organizations ORDER BY name, id");
    while (st.step()) o.organizations->push_back({st.text(0), st.text(1)});
  }
  {
    // Closed resources are not offered for choice, but links() checks only that a resource exists,
    // so a project whose resource was closed later can still be saved.
    Stmt st = c.db.prepare("SELECT id, title, type FROM resources WHERE status <> 'closed' ORDER BY updated_at DESC");
    while (st.step()) o.resources->push_back({st.text(0), st.text(1), st.text(2)});
  }
  {
    // Owners are team members: the signed-in one first.
    Stmt st = c.db.prepare(
        "SELECT id, display_name FROM users WHERE status = 'active' ORDER BY id <> ?, created_at, username");
    // `id <> ?` is 0 for the signed-in member and 1 for the others, which sorts that member to the
    // front.
    st.args(c.me.userId);
    while (st.step()) o.people->push_back({st.text(0), st.text(1)});
  }
  return encode(o);
}

}  // namespace

void addProjectOperations(Operations& ops) {
  ops["projects.workspace"] = [](Call& c, const Json& body) -> Answer<Json> {
    auto in = input<IdInput>(body);
    if (!in) return std::unexpected(in.error());
    // The id only suggests a selection here, so one that matches no project still yields a
    // workspace; projects.detail answers 404 in that case.
    return workspace(c, canonicalUuid(in->id));
  };
  ops["projects.options"] = options;
  ops["projects.detail"] = [](Call& c, const Json& body) -> Answer<Json> {
    auto in = input<IdInput>(body);
    if (!in) return std::unexpected(in.error());
    return detail(c, canonicalUuid(in->id));
  };
  ops["projects.create"] = create;
  ops["projects.update"] = update;
  ops["projects.progress"] = progress;
  ops["projects.archive"] = archive;
  ops["projects.reactivate"] = reactivate;
}

}  // namespace corvane::teamd
