/*
 * Cleans and checks the input for saving a resource and for planning an introduction. Both
 * overloads trim every text field first, then apply defaults and rules in order, returning at the
 * first refusal. Saving also passes its tags through normalizeTags.
 */
#include "resources/rules.h"

#include <algorithm>

#include "core/text.h"

namespace corvane::resources {
namespace {

constexpr std::size_t kMaxTags = 8;
constexpr std::size_t kMaxTagLength = 24;

bool longer(const std::string& s, std::size_t max) { return text::runeCount(s) > max; }

Status refuse(const char* message) { return fail(Error::plain(message)); }

}  // namespace

std::vector<std::string> normalizeTags(const std::vector<std::string>& tags) {
  std::vector<std::string> kept;
  for (const std::string& raw : tags) {
    // Counts kept tags, not entries read, so blanks, overlong tags and repeats use up no place.
    if (kept.size() == kMaxTags) break;
    std::string tag = text::trim(raw);
    if (tag.empty() || longer(tag, kMaxTagLength)) continue;
    // A linear search is enough, as kept never holds more than eight tags.
    if (std::find(kept.begin(), kept.end(), tag) != kept.end()) continue;
    kept.push_back(std::move(tag));
  }
  return kept;
}

Status NormalizeAndValidate(SaveInput& in) {
  for (std::string* f : {&in.type, &in.title, &in.description, &in.industry, &in.region,
                         &in.status, &in.ownerPersonId}) {
    text::trimInPlace(*f);
  }
  // Set before the required fields are checked, so a record refused for its title already carries
  // these defaults.
  if (!contains(kTypes, in.type)) in.type = kTypeDemand;
  if (!contains(kStatuses, in.status)) in.status = kStatusActive;
  if (in.title.empty()) return refuse("请输入资源标题");
  if (longer(in.title, 120)) return refuse("资源标题不能超过 120 个字");
  if (in.description.empty()) return refuse("请输入详细说明");
  if (longer(in.description, 500)) return refuse("详细说明不能超过 500 个字");
  // Reached only when every rule has passed; a refused record keeps its tags as sent.
  in.tags = normalizeTags(in.tags.value_or(std::vector<std::string>{}));
  return ok();
}

Status NormalizeAndValidate(IntroductionInput& in) {
  for (std::string* f : {&in.resourceId, &in.candidatePersonId, &in.contactMethod, &in.purpose,
                         &in.title, &in.scheduledAt, &in.ownerName, &in.notes}) {
    text::trimInPlace(*f);
  }
  if (in.resourceId.empty() || in.candidatePersonId.empty()) {
    return refuse("请选择资源和对接候选人");
  }
  if (!contains(kContactMethods, in.contactMethod)) return refuse("请选择有效的联系方式");
  if (in.title.empty()) return refuse("请输入对接标题");
  if (longer(in.title, 200)) return refuse("对接标题不能超过 200 个字");
  if (!text::parseRFC3339(in.scheduledAt)) return refuse("请选择有效的计划时间");
  // Runs before the notes check, so a refusal there leaves the owner already filled.
  if (in.ownerName.empty()) in.ownerName = kMe;
  if (longer(in.notes, 500)) return refuse("对接备注不能超过 500 个字");
  return ok();
}

}  // namespace corvane::resources
