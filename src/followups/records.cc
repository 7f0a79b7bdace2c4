/*
 * Maps follow-up method and result codes to labels and derives validity from them: a code without
 * a label is refused. Quick records of kind "contact" use ValidMethod too, so a method added here
 * is also accepted there.
 */
#include "followups/records.h"

namespace corvane::followups {

bool ValidMethod(std::string_view method) { return !methodLabel(method).empty(); }
bool ValidResult(std::string_view result) { return !resultLabel(result).empty(); }

std::string_view methodLabel(std::string_view method) {
  if (method == kMethodPhone) return "电话";
  if (method == kMethodWechat) return "微信";
  if (method == kMethodVisit) return "拜访";
  if (method == kMethodMeeting) return "会议";
  if (method == kMethodOther) return "其他";
  return {};
}

std::string_view resultLabel(std::string_view result) {
  if (result == kResultProgressed) return "进展顺利";
  if (result == kResultContinue) return "需要继续推进";
  if (result == kResultPaused) return "暂缓";
  if (result == kResultInvalid) return "无效";
  return {};
}

}  // namespace corvane::followups
