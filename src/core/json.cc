#include "core/json_text.h"
#include "core/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The first byte at or after p that cannot be copied as it is into a
// string's text: a quote, a backslash, "<", ">", "&", a control character
// or a byte >= 0x80; `end` if none.
const char* skipVerbatim(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compare: bytes >= 0x80 are negative, so below 0x20 as well.
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
    special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
    special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmplt_epi8(v, space)));
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p != end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') return p;
  }
  return p;
}

}  // namespace

void writeString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  const char* p = begin;
  const char* plain = begin;  // start of the run of bytes copied as they are
  for (;;) {
    p = skipVerbatim(p, end);
    // Well-formed multi-byte sequences are copied too, except U+2028 and
    // U+2029, which JavaScript source does not allow raw.
    while (p != end && static_cast<unsigned char>(*p) >= 0x80) {
      const std::size_t n = text::wellFormedLength(p, end);
      if (n == 3 && static_cast<unsigned char>(p[0]) == 0xE2 && static_cast<unsigned char>(p[1]) == 0x80 &&
          (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
        out.append(plain, p);
        out += static_cast<unsigned char>(p[2]) == 0xA8 ? "\\u2028" : "\\u2029";
        p += 3;
        plain = p;
      } else if (n == 0) {
        out.append(plain, p);
        out += "\xEF\xBF\xBD";
        p += 1;
        plain = p;
      } else {
        p += n;
      }
    }
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') continue;
    out.append(plain, p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++p;
    plain = p;
  }
  out.append(plain, p);
  out += '"';
}

void writeJson(std::string& out, const Json& j) { out += dumpEscaped(j); }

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
