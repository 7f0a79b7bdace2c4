#include "platform/config.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <idn2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/json.h"
#include "core/text.h"
#include "platform/userdirs.h"

#ifndef CORVANE_DEFAULT_API_URL
#error "CORVANE_DEFAULT_API_URL must be defined by the build"
#endif

namespace corvane::platform {
namespace {

constexpr std::string_view kMsgLocateDir = "无法定位服务器配置目录: ";
constexpr std::string_view kMsgReadFailed = "读取服务器配置失败: ";
constexpr std::string_view kMsgTooLarge = "服务器配置文件不可读取或超过 16 KB";
constexpr std::string_view kMsgFormat = "服务器配置格式错误: ";
constexpr std::string_view kMsgOneObject = "服务器配置只能包含一个 JSON 对象";
constexpr std::string_view kMsgNotFullURL = "服务器 apiURL 必须是完整的 HTTPS 地址";
constexpr std::string_view kMsgOnlyHost =
    "服务器 apiURL 只能包含协议、主机和可选端口，不可包含账号、路径或查询参数";
constexpr std::string_view kMsgNeedHttps = "远程服务器必须使用 HTTPS；HTTP 仅允许本机回环地址";
constexpr std::string_view kMsgPort = "服务器端口必须在 1 到 65535 之间";

Error message(std::string_view fixed, std::string_view detail = {}) {
  return Error::plain(std::string(fixed) + std::string(detail));
}

std::string errnoText(int err) {
  char buf[256];
  // GNU strerror_r: returns a pointer that may or may not be `buf`.
  const char* s = strerror_r(err, buf, sizeof buf);
  return s;
}

// --- White space -----------------------------------------------------------

// Length of the white-space character (ASCII or Unicode White_Space, UTF-8)
// starting at s[i], or 0.
std::size_t spaceAt(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t n = s.size() - i;
  const unsigned char c = b(0);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (n >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (n >= 3 && c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
  if (n >= 3 && c == 0xE2 && b(1) == 0x80 &&
      (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
    return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
  }
  if (n >= 3 && c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (n >= 3 && c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

std::string_view trimSpace(std::string_view s) {
  std::size_t len = 0;
  while (!s.empty() && (len = spaceAt(s, 0)) > 0) s.remove_prefix(len);
  // Trailing: scan forward, remembering where the last run of blanks began.
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t w = spaceAt(s, i);
    if (w > 0) {
      i += w;
    } else {
      ++i;
      end = i;
    }
  }
  return s.substr(0, end);
}

// --- Address ---------------------------------------------------------------

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct ParsedAddress {
  std::string scheme;  // lower case
  std::string host;    // without brackets or port
  bool bracketed = false;
  std::string port;  // digits only; empty when none given
  bool userInfo = false;
  bool query = false;
  bool fragment = false;
  std::string path;
};

// Host names are limited to letters, digits, "-", ".", "_", "~" and non-ASCII
// bytes (internationalized names): nothing that could change how the address
// is read once a path is appended to it.
bool validRegName(std::string_view h) {
  if (h.empty()) return false;
  for (char c : h) {
    const auto u = static_cast<unsigned char>(c);
    if (!(isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || u >= 0x80)) {
      return false;
    }
  }
  return true;
}

bool allDigits(std::string_view s) {
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Splits an absolute URL into its parts. nullopt when it is not one (no
// scheme, no "//" authority, an unreadable host or port, control characters).
std::optional<ParsedAddress> parseAddress(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return std::nullopt;
  }
  ParsedAddress p;
  if (auto hash = s.find('#'); hash != std::string_view::npos) {
    p.fragment = true;
    s = s.substr(0, hash);
  }
  // Scheme: a letter, then letters, digits, "+", "-", "." up to ":".
  if (s.empty() || !isAlpha(s[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < s.size() && (isAlpha(s[i]) || isDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) {
    ++i;
  }
  if (i >= s.size() || s[i] != ':') return std::nullopt;
  p.scheme = text::asciiLower(s.substr(0, i));
  s.remove_prefix(i + 1);
  if (auto q = s.find('?'); q != std::string_view::npos) {
    p.query = true;
    s = s.substr(0, q);
  }
  if (!s.starts_with("//")) return std::nullopt;  // opaque or host-less
  s.remove_prefix(2);
  const std::size_t slash = s.find('/');
  std::string_view authority = s.substr(0, slash);
  p.path = slash == std::string_view::npos ? std::string() : std::string(s.substr(slash));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    p.userInfo = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view portText;
  bool hasColon = false;
  if (authority.starts_with("[")) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    p.host = std::string(authority.substr(1, close - 1));
    p.bracketed = true;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      hasColon = true;
      portText = after.substr(1);
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, p.host.c_str(), &a6) != 1) return std::nullopt;
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      hasColon = true;
      portText = authority.substr(colon + 1);
      authority = authority.substr(0, colon);
    }
    if (!validRegName(authority)) return std::nullopt;
    p.host = std::string(authority);
  }
  if (hasColon && !allDigits(portText)) return std::nullopt;
  p.port = std::string(portText);
  if (p.host.empty()) return std::nullopt;
  return p;
}

bool isLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr a4{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) {
    return (ntohl(a4.s_addr) >> 24) == 127;
  }
  in6_addr a6{};
  if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
    // An IPv4 address written in IPv6 form (::ffff:127.x.y.z).
    return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
  }
  return false;
}

// The host name as the resolver will look it up, so that one service has
// one address (and one keychain item) however its name is written: ASCII
// names in lower case; internationalized names mapped as IDNA does (Unicode
// lower case, compatibility forms such as full-width letters folded) and
// written as A-labels ("xn--..."). A name that maps to anything but
// letters, digits, "-" and "." is refused: full-width "／", "：", "＠" and
// their kind would otherwise pass the check here and become delimiters in
// the resolver.
std::optional<std::string> canonicalHost(const std::string& host) {
  bool ascii = true;
  for (char c : host) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return text::asciiLower(host);
  uint8_t* mapped = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(host.c_str()), &mapped,
                                IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  if (rc != IDN2_OK || mapped == nullptr) {
    idn2_free(mapped);
    return std::nullopt;
  }
  std::string out(reinterpret_cast<const char*>(mapped));
  idn2_free(mapped);
  if (out.empty()) return std::nullopt;
  for (char c : out) {
    if (!((c >= 'a' && c <= 'z') || isDigit(c) || c == '-' || c == '.')) return std::nullopt;
  }
  return out;
}

bool validPort(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 5) return false;
  const int v = std::atoi(std::string(digits).c_str());
  return v >= 1 && v <= 65535;
}

// --- Configuration file ----------------------------------------------------

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offset just past the first JSON value in `s` (leading white space allowed),
// or npos when the text ends before that value does. The value itself is not
// checked here; the JSON parser does that.
std::size_t endOfFirstValue(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isJsonSpace(s[i])) ++i;
  if (i == s.size()) return std::string_view::npos;
  const char first = s[i];
  if (first == '{' || first == '[') {
    int depth = 0;
    bool inString = false;
    for (; i < s.size(); ++i) {
      const char c = s[i];
      if (inString) {
        if (c == '\\') {
          ++i;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return std::string_view::npos;
  }
  if (first == '"') {
    for (++i; i < s.size(); ++i) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '"') {
        return i + 1;
      }
    }
    return std::string_view::npos;
  }
  // A number or a literal: everything up to white space or a delimiter.
  while (i < s.size() && !isJsonSpace(s[i]) && std::strchr("{}[],:\"", s[i]) == nullptr) ++i;
  return i;
}

// Decodes the configuration record: one object (or null) whose only key is
// "apiURL" in any letter case, holding text or null.
Result<std::string> decodeConfig(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) return fail(message(kMsgFormat, parsed.error().text()));
  const Json& j = *parsed;
  std::string apiURL;
  if (j.is_null()) return apiURL;
  if (!j.is_object()) {
    return fail(message(kMsgFormat, std::string("json: cannot unmarshal ") + j.type_name() +
                                        " into Config"));
  }
  for (const auto& [key, value] : j.items()) {
    if (!text::equalFoldAscii(key, "apiURL")) {
      return fail(message(kMsgFormat, "json: unknown field \"" + key + "\""));
    }
    if (value.is_null()) continue;
    if (!value.is_string()) {
      return fail(message(kMsgFormat, std::string("json: cannot unmarshal ") + value.type_name() +
                                          " into Config.apiURL of type string"));
    }
    apiURL = value.get<std::string>();
  }
  return apiURL;
}

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string_view defaultApiURL() { return CORVANE_DEFAULT_API_URL; }

Result<std::string> validated(std::string_view raw) {
  const auto parsed = parseAddress(trimSpace(raw));
  if (!parsed) return fail(message(kMsgNotFullURL));
  const ParsedAddress& p = *parsed;
  if (p.userInfo || p.query || p.fragment || (!p.path.empty() && p.path != "/")) {
    return fail(message(kMsgOnlyHost));
  }
  const std::optional<std::string> canonical = p.bracketed ? text::asciiLower(p.host) : canonicalHost(p.host);
  if (!canonical) return fail(message(kMsgNotFullURL));
  const std::string& host = *canonical;
  if (!(p.scheme == "https" || (p.scheme == "http" && isLoopback(host)))) {
    return fail(message(kMsgNeedHttps));
  }
  if (!p.port.empty() && !validPort(p.port)) return fail(message(kMsgPort));
  std::string out = p.scheme + "://";
  out += p.bracketed ? "[" + host + "]" : host;
  if (!p.port.empty()) out += ":" + p.port;
  return out;
}

Result<std::string> loadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return validated(defaultApiURL());
    return fail(message(kMsgReadFailed, "open " + path + ": " + errnoText(err)));
  }
  FileCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size > static_cast<off_t>(kMaxConfigFileBytes)) {
    return fail(message(kMsgTooLarge));
  }
  // Read one byte past the limit so that a file that grew after fstat is
  // still refused.
  std::string text;
  text.resize(kMaxConfigFileBytes + 1);
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(message(kMsgFormat, "read " + path + ": " + errnoText(errno)));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxConfigFileBytes) return fail(message(kMsgTooLarge));
  text.resize(got);

  const std::size_t end = endOfFirstValue(text);
  const std::string_view first =
      end == std::string_view::npos ? std::string_view(text) : std::string_view(text).substr(0, end);
  auto apiURL = decodeConfig(first);
  if (!apiURL) return fail(apiURL.error());
  if (end != std::string_view::npos) {
    for (std::size_t i = end; i < text.size(); ++i) {
      if (!isJsonSpace(text[i])) return fail(message(kMsgOneObject));
    }
  }
  return validated(*apiURL);
}

Result<std::string> Load() {
  const char* envURL = std::getenv("CORVANE_API_URL");
  if (envURL != nullptr) {
    const std::string_view trimmed = trimSpace(envURL);
    if (!trimmed.empty()) return validated(trimmed);
  }
  std::string path;
  if (const char* file = std::getenv("CORVANE_CONFIG_FILE"); file != nullptr && *file != '\0') {
    path = file;
  } else {
    auto dir = userConfigDir();
    if (!dir) return fail(message(kMsgLocateDir, dir.error().text()));
    path = *dir + "/Corvane/client.json";
  }
  return loadFile(path);
}

}  // namespace corvane::platform
