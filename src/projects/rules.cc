/*
 * Normalizes the project input records and checks them against the business rules. Each overload
 * trims first, because the emptiness, set and date checks that follow look at the exact text, then
 * stops at the first refusal. Creation replaces an unknown stage or status with a default, while
 * update and progress refuse it. Update and progress end with their own validateNextAction, which
 * either resets the next action or hands it to one shared check.
 */
#include "projects/rules.h"

#include <initializer_list>
#include <string>

#include "core/text.h"

namespace corvane::projects {
namespace {

// Takes pointers so that the trimming changes the record's own fields, not copies of them.
void trimAll(std::initializer_list<std::string*> fields) {
  for (std::string* f : fields) text::trimInPlace(*f);
}

// The limit itself is allowed: with max 160, a name of 160 code points passes and one of 161 is
// refused.
bool longer(const std::string& s, std::size_t max) { return text::runeCount(s) > max; }

bool isDateTime(const std::string& s) { return text::parseRFC3339(s).has_value(); }

Status refuse(const char* message) { return fail(Error::plain(message)); }

Status validateName(const std::string& name) {
  if (name.empty()) return refuse("请输入项目名称");
  if (longer(name, 160)) return refuse("项目名称不能超过 160 个字");
  return ok();
}

// One combined answer, so the caller's message cannot tell whether the stage or the status was
// wrong.
bool validStageAndStatus(const std::string& stage, const std::string& status) {
  return contains(kStages, stage) && contains(kStatuses, status);
}

void defaultToMe(std::string& name) {
  if (name.empty()) name = kMe;
}

// The part of both next-action checks that follows "a next action is wanted":
// a title, a valid time, and an owner defaulting to the signed-in member.
Status validateWantedNextAction(const std::string& title, const std::string& at,
                                std::string& owner) {
  if (title.empty()) return refuse("请输入下一步行动事项");
  if (longer(title, 200)) return refuse("下一步行动不能超过 200 个字");
  if (!isDateTime(at)) return refuse("请选择有效的下一步行动时间");
  // Filled only after title and time have passed, so a refused record keeps its empty owner.
  defaultToMe(owner);
  return ok();
}

}  // namespace

Status NormalizeAndValidate(CreateInput& in) {
  trimAll({&in.name, &in.organizationId, &in.sourceResourceId, &in.ownerPersonId, &in.stage,
           &in.status, &in.nextActionTitle, &in.nextActionAt, &in.nextActionOwnerName, &in.notes});
  if (auto s = validateName(in.name); !s) return s;
  // These defaults come after the name check; a record refused for its name still holds the stage
  // and status it was sent with.
  if (!contains(kStages, in.stage)) in.stage = kStageLead;
  if (!contains(kStatuses, in.status)) in.status = kStatusActive;
  defaultToMe(in.nextActionOwnerName);
  // An empty time is accepted here even when a next-action title is given; only text that is
  // present has to parse.
  if (!in.nextActionAt.empty() && !isDateTime(in.nextActionAt)) {
    return refuse("请选择有效的下一步行动时间");
  }
  if (longer(in.notes, 500)) return refuse("项目备注不能超过 500 个字");
  return ok();
}

void trim(UpdateInput& in) {
  trimAll({&in.projectId, &in.name, &in.organizationId, &in.sourceResourceId, &in.ownerPersonId,
           &in.goal, &in.stage, &in.status, &in.nextActionTitle, &in.nextActionAt,
           &in.nextActionOwnerName, &in.notes});
}

Status validateNextAction(UpdateInput& in) {
  // Expects trimmed fields: a title of one space would count as wanted. Giving just one of the two
  // also counts, so a title without a time is refused for its time.
  if (in.nextActionTitle.empty() && in.nextActionAt.empty()) {
    in.nextActionOwnerName = kMe;
    return ok();
  }
  return validateWantedNextAction(in.nextActionTitle, in.nextActionAt, in.nextActionOwnerName);
}

Status NormalizeAndValidate(UpdateInput& in) {
  trim(in);
  if (in.projectId.empty()) return refuse("项目编号不能为空");
  if (auto s = validateName(in.name); !s) return s;
  if (longer(in.goal, 500)) return refuse("项目目标不能超过 500 个字");
  if (longer(in.notes, 500)) return refuse("项目备注不能超过 500 个字");
  if (!validStageAndStatus(in.stage, in.status)) return refuse("请选择有效的项目阶段和状态");
  return validateNextAction(in);
}

void trim(ProgressInput& in) {
  trimAll({&in.projectId, &in.channel, &in.occurredAt, &in.actorName, &in.title, &in.summary,
           &in.stage, &in.status, &in.nextActionTitle, &in.nextActionAt, &in.nextActionOwnerName});
}

Status validateNextAction(ProgressInput& in) {
  // The flag alone decides. With it off, even an unparsable time is discarded rather than refused,
  // and any given owner is overwritten.
  if (!in.scheduleNext) {
    in.nextActionTitle.clear();
    in.nextActionAt.clear();
    in.nextActionOwnerName = kMe;
    return ok();
  }
  return validateWantedNextAction(in.nextActionTitle, in.nextActionAt, in.nextActionOwnerName);
}

Status NormalizeAndValidate(ProgressInput& in) {
  trim(in);
  if (in.projectId.empty()) return refuse("项目编号不能为空");
  const auto label = labelOf(kChannels, in.channel);
  if (!label) return refuse("请选择有效的进展方式");
  // From here on the record holds the label, even if a later rule refuses it; a second pass over
  // the same record would look up the label instead of the code.
  in.channel = *label;
  if (!isDateTime(in.occurredAt)) return refuse("请选择有效的进展时间");
  defaultToMe(in.actorName);
  if (in.title.empty()) return refuse("请输入进展标题");
  if (longer(in.title, 160)) return refuse("进展标题不能超过 160 个字");
  if (in.summary.empty()) return refuse("请输入进展内容");
  if (longer(in.summary, 1000)) return refuse("进展内容不能超过 1000 个字");
  if (!validStageAndStatus(in.stage, in.status)) return refuse("请选择有效的项目阶段和状态");
  return validateNextAction(in);
}

Status NormalizeAndValidate(ArchiveInput& in) {
  trimAll({&in.projectId, &in.conclusion, &in.reason, &in.finalResult, &in.closedAt,
           &in.ownerName});
  if (in.projectId.empty()) return refuse("项目编号不能为空");
  // There is no default for the conclusion: an empty or unknown one is refused.
  if (!contains(kConclusions, in.conclusion)) return refuse("请选择项目结论");
  if (in.reason.empty()) return refuse("请输入关闭说明");
  if (longer(in.reason, 500)) return refuse("关闭说明不能超过 500 个字");
  if (longer(in.finalResult, 1000)) return refuse("最终成果不能超过 1000 个字");
  if (!isDateTime(in.closedAt)) return refuse("请选择有效的关闭日期");
  defaultToMe(in.ownerName);
  return ok();
}

Status NormalizeAndValidate(ReactivateInput& in) {
  trimAll({&in.projectId, &in.actorName});
  if (in.projectId.empty()) return refuse("项目编号不能为空");
  defaultToMe(in.actorName);
  return ok();
}

}  // namespace corvane::projects
