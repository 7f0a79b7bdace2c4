#include "core/json.h"

namespace corvane {

namespace json_detail {

void typeMismatch(std::string_view key, std::string_view want, const Json& got) {
  std::string msg = "cannot unmarshal ";
  msg += got.type_name();
  msg += " into ";
  msg += want;
  if (!key.empty()) {
    msg += " (";
    msg += key;
    msg += ")";
  }
  throw DecodeError(msg);
}

}  // namespace json_detail

Result<Json> parseJson(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return fail(Error::plain(std::string("json: ") + e.what()).withId("json.decode"));
  }
}

std::string dumpEscaped(const Json& j) {
  const std::string raw = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size() + 16);
  // '<', '>' and '&' never occur in JSON syntax outside strings, so escaping
  // every occurrence escapes exactly those inside strings.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' &&
               (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string encodeBody(const Json& j) { return dumpEscaped(j) + "\n"; }

}  // namespace corvane
