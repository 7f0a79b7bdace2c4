/*
 * Turns kind and mode codes into labels and treats a code as valid exactly when its label is
 * non-empty, so a code added here needs a non-empty label.
 */
#include "engagement/records.h"

namespace corvane::engagement {

bool ValidKind(std::string_view kind) { return !kindLabel(kind).empty(); }
bool ValidMode(std::string_view mode) { return !modeLabel(mode).empty(); }

std::string_view kindLabel(std::string_view kind) {
  if (kind == kKindNote) return "备忘";
  if (kind == kKindContact) return "已联系";
  return {};
}

std::string_view modeLabel(std::string_view mode) {
  if (mode == kModeInherit) return "继承默认";
  if (mode == kModeCustom) return "单独设置";
  if (mode == kModePaused) return "暂停提醒";
  return {};
}

}  // namespace corvane::engagement
