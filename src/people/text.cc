#include "people/text.h"

namespace corvane::text {

namespace {

// Decodes one UTF-8 sequence at the start of `s`. Returns the code point and
// its length, or nullopt (length 1 implied) when the bytes are not a valid,
// shortest-form encoding of a scalar value.
struct Decoded {
  char32_t cp;
  std::size_t len;
};

std::optional<Decoded> decodeFront(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, len};
}

// Decodes the last UTF-8 sequence of `s` (at most four bytes back).
std::optional<Decoded> decodeBack(std::string_view s) {
  for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
    const auto b = static_cast<unsigned char>(s[s.size() - len]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    auto d = decodeFront(s.substr(s.size() - len));
    if (d && d->len == len) return d;
    return std::nullopt;
  }
  return std::nullopt;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isHyphenated(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
    } else if (!isHex(s[i])) {
      return false;
    }
  }
  return true;
}

bool equalFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool isWhiteSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimView(std::string_view s) {
  while (!s.empty()) {
    auto d = decodeFront(s);
    if (!d || !isWhiteSpace(d->cp)) break;
    s.remove_prefix(d->len);
  }
  while (!s.empty()) {
    auto d = decodeBack(s);
    if (!d || !isWhiteSpace(d->cp)) break;
    s.remove_suffix(d->len);
  }
  return s;
}

std::string trim(std::string_view s) { return std::string(trimView(s)); }

void trimInPlace(std::string& s) {
  const std::string_view t = trimView(s);
  if (t.size() == s.size()) return;
  s = std::string(t);
}

std::size_t runeCount(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    auto d = decodeFront(s);
    s.remove_prefix(d ? d->len : 1);
    ++n;
  }
  return n;
}

bool isUUID(std::string_view s) {
  switch (s.size()) {
    case 36:
      return isHyphenated(s);
    case 38:
      return isHyphenated(s.substr(1, 36));
    case 45:
      return equalFoldAscii(s.substr(0, 9), "urn:uuid:") && isHyphenated(s.substr(9));
    case 32:
      for (char c : s) {
        if (!isHex(c)) return false;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace corvane::text
