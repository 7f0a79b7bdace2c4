#include "core/json_reader.h"

#include "core/text.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::json_detail {

namespace {

// The first byte at or after p that ends a plain run inside a string: a
// quote, a backslash, a control character or a byte >= 0x80; `end` if none.
const char* skipPlain(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compare: bytes >= 0x80 are negative, so below 0x20 as well.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmplt_epi8(v, space));
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return p;
    ++p;
  }
  return p;
}

// Skips the well-formed UTF-8 sequences starting at p (p[0] >= 0x80); the
// first byte after them, or nullptr when a sequence is malformed.
const char* skipMultibyte(const char* p, const char* end) {
  while (p != end && static_cast<unsigned char>(*p) >= 0x80) {
    const std::size_t n = text::wellFormedLength(p, end);
    if (n == 0) return nullptr;
    p += n;
  }
  return p;
}

// The end of the run of a string without escapes that starts at p: its
// closing quote or its first backslash; nullptr when a control character, a
// malformed sequence or the end of the text comes first.
const char* plainRunEnd(const char* p, const char* end) {
  for (;;) {
    p = skipPlain(p, end);
    if (p == end) return nullptr;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') return p;
    if (c < 0x80) return nullptr;  // a control character
    p = skipMultibyte(p, end);
    if (p == nullptr) return nullptr;
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p (p + 4 <= end checked by the caller).
int hex4(const char* p) {
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hexDigit(p[i]);
    if (d < 0) return -1;
    v = (v << 4) | d;
  }
  return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TextReader::skipByteOrderMark() {
  if (p_ == end_ || static_cast<unsigned char>(*p_) != 0xEF) return true;
  if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF) {
    return false;
  }
  p_ += 3;
  return true;
}

bool TextReader::literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
    return false;
  }
  p_ += word.size();
  return true;
}

bool TextReader::readString(std::string& out) {
  const char* const start = p_ + 1;  // after the opening quote
  const char* const q = plainRunEnd(start, end_);
  if (q == nullptr) return false;
  out.assign(start, q);
  if (*q == '\\') return readEscaped(q, out);
  p_ = q + 1;
  return true;
}

// Continues a string from its first backslash at `from`, appending to `out`.
bool TextReader::readEscaped(const char* from, std::string& out) {
  const char* q = from;
  for (;;) {
    const char* run = q;
    q = skipPlain(q, end_);
    if (q == end_) return false;
    const unsigned char c = static_cast<unsigned char>(*q);
    if (c >= 0x80) {
      q = skipMultibyte(q, end_);
      if (q == nullptr) return false;
      out.append(run, q);
      continue;
    }
    out.append(run, q);
    if (c == '"') {
      p_ = q + 1;
      return true;
    }
    if (c != '\\') return false;
    if (end_ - q < 2) return false;
    switch (q[1]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (end_ - q < 6) return false;
        const int hi = hex4(q + 2);
        if (hi < 0) return false;
        if (hi >= 0xDC00 && hi <= 0xDFFF) return false;  // a lone low surrogate
        if (hi >= 0xD800 && hi <= 0xDBFF) {
          if (end_ - q < 12 || q[6] != '\\' || q[7] != 'u') return false;
          const int lo = hex4(q + 8);
          if (lo < 0xDC00 || lo > 0xDFFF) return false;
          text::appendRune(out, 0x10000 + ((static_cast<char32_t>(hi) - 0xD800) << 10) +
                                       (static_cast<char32_t>(lo) - 0xDC00));
          q += 12;
          continue;
        }
        text::appendRune(out, static_cast<char32_t>(hi));
        q += 6;
        continue;
      }
      default:
        return false;
    }
    q += 2;
  }
}

bool TextReader::skipString() {
  std::string_view ignored;
  return readKey(ignored);
}

bool TextReader::readKey(std::string_view& key) {
  const char* const start = p_ + 1;
  const char* const q = plainRunEnd(start, end_);
  if (q == nullptr) return false;
  if (*q == '"') {
    key = std::string_view(start, static_cast<std::size_t>(q - start));
    p_ = q + 1;
    return true;
  }
  key_.assign(start, q);
  if (!readEscaped(q, key_)) return false;
  key = key_;
  return true;
}

bool TextReader::readNumber(std::optional<Integer>& integer, double& real) {
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  const char* q = p_;
  const char* const begin = q;
  const bool negative = q != end_ && *q == '-';
  if (negative) ++q;
  if (q == end_ || !isDigit(*q)) return false;
  if (*q == '0') {
    ++q;
  } else {
    while (q != end_ && isDigit(*q)) ++q;
  }
  bool integral = true;
  if (q != end_ && *q == '.') {
    integral = false;
    ++q;
    if (q == end_ || !isDigit(*q)) return false;
    while (q != end_ && isDigit(*q)) ++q;
  }
  if (q != end_ && (*q == 'e' || *q == 'E')) {
    integral = false;
    ++q;
    if (q != end_ && (*q == '+' || *q == '-')) ++q;
    if (q == end_ || !isDigit(*q)) return false;
    while (q != end_ && isDigit(*q)) ++q;
  }
  const char* const end = q;
  p_ = q;
  integer.reset();
  if (integral) {
    Integer v{negative, 0, 0};
    const auto [ptr, ec] = negative ? std::from_chars(begin, end, v.signedValue)
                                    : std::from_chars(begin, end, v.unsignedValue);
    if (ec == std::errc{} && ptr == end) {
      integer = v;
      return true;
    }
    // Outside 64 bits the tree parser keeps the number as a double.
  }
  const auto [ptr, ec] = std::from_chars(begin, end, real);
  return ec == std::errc{} && ptr == end;
}

bool TextReader::skipValue() {
  // One bit per open container (1: object, 0: array); deeper text is left
  // to the tree parser.
  std::uint64_t objects = 0;
  int depth = 0;
  for (;;) {
    // At a value.
    switch (peek()) {
      case '{':
        ++p_;
        skipBlanks();
        if (consume('}')) break;
        if (depth == 64) return false;
        objects = (objects << 1) | 1;
        ++depth;
        if (peek() != '"' || !skipString()) return false;
        skipBlanks();
        if (!consume(':')) return false;
        skipBlanks();
        continue;
      case '[':
        ++p_;
        skipBlanks();
        if (consume(']')) break;
        if (depth == 64) return false;
        objects <<= 1;
        ++depth;
        continue;
      case '"':
        if (!skipString()) return false;
        break;
      case 't':
        if (!literal("true")) return false;
        break;
      case 'f':
        if (!literal("false")) return false;
        break;
      case 'n':
        if (!literal("null")) return false;
        break;
      default: {
        std::optional<Integer> integer;
        double real = 0;
        if (!readNumber(integer, real)) return false;
      }
    }
    // After a complete value: close containers or move to the next item.
    for (;;) {
      if (depth == 0) return true;
      skipBlanks();
      const bool inObject = (objects & 1) != 0;
      if (consume(',')) {
        skipBlanks();
        if (inObject) {
          if (peek() != '"' || !skipString()) return false;
          skipBlanks();
          if (!consume(':')) return false;
          skipBlanks();
        }
        break;  // to the next value
      }
      if (!consume(inObject ? '}' : ']')) return false;
      objects >>= 1;
      --depth;
    }
  }
}

}  // namespace corvane::json_detail
