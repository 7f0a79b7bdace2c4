/*
 * Walks a JSON body depth first and returns the refusal for the first string that breaks a rule.
 * Object keys are judged as names themselves, and each key also decides whether the strings under
 * it are names.
 */
#include "text_limits.h"

#include <string_view>

namespace corvane::teamd {

namespace {

bool isNameKey(std::string_view key) {
  // The size test keeps a bare "Name" out, while "displayName" counts.
  return key == "name" || key == "username" || (key.size() > 4 && key.ends_with("Name"));
}

// Characters of UTF-8 text (bytes that do not continue a sequence).
std::size_t characters(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx, so a three-byte Chinese character adds one.
  for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

std::optional<std::string> judgeString(const std::string& s, bool name) {
  // Tab and line breaks around a name are whitespace its rule set trims;
  // inside it they are refused like every other control character.
  const auto first = s.find_first_not_of(" \t\r\n");
  const auto last = s.find_last_not_of(" \t\r\n");
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool control = c < 0x20 || c == 0x7F;
    const bool spacing = c == '\t' || c == '\n' || c == '\r';
    // In a name of whitespace alone first is npos, so nothing counts as inside.
    const bool inside = first != std::string::npos && i > first && i < last;
    if (control && (!spacing || (name && inside))) {
      return std::string(name ? "名称不能包含控制字符" : "内容不能包含控制字符");
    }
  }
  const std::size_t limit = name ? kMaxNameChars : kMaxTextChars;
  // A text never has more characters than bytes, so the count is needed only past the limit in
  // bytes.
  if (s.size() > limit && characters(s) > limit) {
    return (name ? "名称不能超过 " : "每项内容不能超过 ") + std::to_string(limit) + " 个字符";
  }
  return std::nullopt;
}

std::optional<std::string> walk(const Json& j, bool name, int depth) {
  if (j.is_string()) return judgeString(j.get_ref<const std::string&>(), name);
  // Bounds the recursion on deeply nested input.
  if (depth > 64) return std::string("请求内容格式不正确");
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (auto bad = judgeString(key, true)) return bad;
      if (auto bad = walk(value, isNameKey(key), depth + 1)) return bad;
    }
  } else if (j.is_array()) {
    for (const auto& value : j) {
      // Elements inherit the array's key: strings in a list under "name" are names too.
      if (auto bad = walk(value, name, depth + 1)) return bad;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> textRefusal(const Json& body) { return walk(body, false, 0); }

}  // namespace corvane::teamd
