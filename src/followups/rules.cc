/*
 * Both overloads run as a straight line of guards: trimming first, then checks that return at the
 * first failure, so the order of the ifs decides which message a caller gets. They write into the
 * caller's record as they go, so a refused input may come back already trimmed or with its owner
 * filled in.
 */
#include "followups/rules.h"

#include "core/text.h"

namespace corvane::followups {

namespace {
constexpr std::size_t kMaxTitle = 200;
constexpr std::size_t kMaxPlanNotes = 500;

// The parsed value is dropped; the field keeps the text the caller wrote, offset included.
bool isDateTime(std::string_view s) { return text::parseRFC3339(s).has_value(); }
}  // namespace

corvane::Status NormalizeAndValidate(CreateInput& in) {
  text::trimInPlace(in.personId);
  text::trimInPlace(in.title);
  text::trimInPlace(in.ownerName);
  text::trimInPlace(in.planNotes);
  if (in.personId.empty()) return fail(Error::plain("请选择跟进对象"));
  if (in.title.empty()) return fail(Error::plain("请填写行动事项"));
  // Runs after the trim and counts code points: 200 Chinese characters pass although they take 600
  // bytes in UTF-8.
  if (text::runeCount(in.title) > kMaxTitle) {
    return fail(Error::plain("行动事项不能超过200个字符"));
  }
  if (!isDateTime(in.dueAt)) return fail(Error::plain("计划时间无效"));
  if (in.ownerName.empty()) in.ownerName = kOwnerMe;
  if (text::runeCount(in.planNotes) > kMaxPlanNotes) {
    return fail(Error::plain("计划备注不能超过500个字符"));
  }
  return ok();
}

corvane::Status NormalizeAndValidate(CompleteInput& in) {
  text::trimInPlace(in.taskId);
  text::trimInPlace(in.content);
  text::trimInPlace(in.nextTitle);
  text::trimInPlace(in.nextOwnerName);
  if (in.taskId.empty()) return fail(Error::plain("待完成的跟进任务不存在"));
  if (!ValidMethod(in.method)) return fail(Error::plain("请选择跟进方式"));
  if (!isDateTime(in.followedUpAt)) return fail(Error::plain("跟进时间无效"));
  if (in.content.empty()) return fail(Error::plain("请填写沟通内容"));
  if (!ValidResult(in.resultStatus)) return fail(Error::plain("请选择跟进结果"));
  // Leftover next-step values are wiped before their own checks, so a bad nextDueAt cannot refuse
  // a completion that plans nothing further.
  if (!in.scheduleNext) {
    in.nextTitle.clear();
    in.nextDueAt.clear();
    in.nextOwnerName.clear();
    return ok();
  }
  if (in.nextTitle.empty()) return fail(Error::plain("请填写下一步行动事项"));
  if (!isDateTime(in.nextDueAt)) return fail(Error::plain("下一步计划时间无效"));
  if (in.nextOwnerName.empty()) in.nextOwnerName = kOwnerMe;
  return ok();
}

}  // namespace corvane::followups
