/*
 * Converts between the service's stored texts and its values: instants, day counts, random
 * identifiers and JSON lists.
 */
#include "util.h"

#include <chrono>

#include <sodium.h>

#include "core/json.h"

namespace corvane::teamd {

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string canonicalTime(std::string_view text) {
  auto ms = parseTime(text);
  return ms ? formatTime(*ms) : std::string();
}

int64_t daysBetween(int64_t fromMs, int64_t toMs) {
  // Division drops the started day: 47 hours give 1.
  return toMs <= fromMs ? 0 : (toMs - fromMs) / 86400000;
}

std::string newUuid() {
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  // Sets the version nibble to 4 and, below, the variant bits to 10: 0xAB becomes 0x4B here.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  return text::canonicalUUID(text::hex(b));
}

std::string joinJsonList(const std::vector<std::string>& items) {
  Json a = Json::array();
  for (const auto& s : items) a.push_back(s);
  // Invalid UTF-8 is replaced, where the default handler would throw.
  return a.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::string> splitJsonList(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  auto j = parseJson(text);
  // Malformed text yields an empty list, and elements that are not texts are skipped: ["a",1,"b"]
  // gives a and b.
  if (!j || !j->is_array()) return out;
  for (const auto& v : *j) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace corvane::teamd

