/*
 * Decodes the JSON release manifest and decides whether its contents are acceptable. Decoding
 * checks only JSON types and reports a mismatch by exception, which decodeRelease() turns into an
 * error result; formats, ranges and the download path are left to validateRelease(), which must
 * run before a decoded release is used. Validation and version comparison share one strict version
 * parser.
 */
#include "updater/release.h"

#include <algorithm>
#include <charconv>

#include "core/json.h"

namespace corvane::updater {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Splits a version into its three parts; empty when it is not a version.
std::vector<std::string_view> versionParts(std::string_view v) {
  // The parts are views into v and are valid as long as its characters are. "1.2.10" gives 1, 2
  // and 10; "1.2." fails on its empty last part, "01.2.3" on the leading zero and "1.2" on the
  // count.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = v.find('.', start);
    std::string_view part = v.substr(start, dot == std::string_view::npos ? v.npos : dot - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(), isDigit)) return {};
    if (part.size() > 1 && part.front() == '0') return {};
    parts.push_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return {};
  return parts;
}

// Folds A to Z by hand, independent of the locale: "SHA256" matches "sha256", while bytes outside
// that range must be equal.
bool equalsFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Thrown from any depth of the decoding and caught in decodeRelease(), so the readers need no
// error results of their own.
[[noreturn]] void wrongType(std::string_view key, std::string_view want) {
  throw DecodeError("cannot decode field \"" + std::string(key) + "\": want " + std::string(want));
}

// Null leaves out as it was; a null entry in the notes list therefore becomes an empty note.
void readString(const Json& j, std::string_view key, std::string& out) {
  if (j.is_null()) return;
  if (!j.is_string()) wrongType(key, "string");
  out = j.get<std::string>();
}

// Writes into the existing image, so fields absent from this object keep their values.
void readImage(const Json& j, ReleaseImage& img) {
  if (j.is_null()) return;
  if (!j.is_object()) wrongType("mac", "object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Json& v = it.value();
    if (equalsFold(it.key(), "url")) {
      readString(v, "mac.url", img.url);
    } else if (equalsFold(it.key(), "sha256")) {
      readString(v, "mac.sha256", img.sha256);
    } else if (equalsFold(it.key(), "size")) {
      if (v.is_null()) continue;
      if (v.is_number_unsigned()) {
        // The bound is tested before the cast: 9223372036854775808 is one above INT64_MAX and is
        // refused here. A negative size such as -5 takes the signed branch, decodes, and is
        // rejected later by validateRelease().
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) wrongType("mac.size", "int64");
        img.size = static_cast<std::int64_t>(v.get<std::uint64_t>());
      } else if (v.is_number_integer()) {
        img.size = v.get<std::int64_t>();
      } else {
        wrongType("mac.size", "integer");
      }
    }
  }
}

}  // namespace

bool isVersion(std::string_view v) { return !versionParts(v).empty(); }

bool isChecksum(std::string_view v) {
  return v.size() == 64 && std::all_of(v.begin(), v.end(), [](char c) {
           return isDigit(c) || (c >= 'a' && c <= 'f');
         });
}

// Compares parts as numbers, the first difference deciding: 1.10.0 is newer than 1.9.3 because 10
// > 9, though as text it would sort lower. Equal versions give false, so the installed version is
// not offered again.
bool newer(std::string_view a, std::string_view b) {
  auto pa = versionParts(a);
  auto pb = versionParts(b);
  if (pa.empty() || pb.empty()) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint32_t x = 0, y = 0;
    auto rx = std::from_chars(pa[i].data(), pa[i].data() + pa[i].size(), x);
    auto ry = std::from_chars(pb[i].data(), pb[i].data() + pb[i].size(), y);
    if (rx.ec != std::errc() || ry.ec != std::errc()) return false;
    if (x != y) return x > y;
  }
  return false;
}

// For version 1.4.0 and a checksum starting 0123456789ab the result is
// /downloads/corvane-1.4.0-darwin-universal-0123456789ab.dmg.
std::string trustedImagePath(std::string_view version, std::string_view sha256) {
  return "/downloads/corvane-" + std::string(version) + "-darwin-universal-" +
         std::string(sha256.substr(0, 12)) + ".dmg";
}

Result<void> validateRelease(const Release& r) {
  // Comes first because the path below is built from version and checksum, which must be
  // well-formed by then.
  if (!isVersion(r.version) || !isChecksum(r.mac.sha256) || r.mac.size < 1 ||
      r.mac.size > kMaxImageSize) {
    return fail(Error::plain("更新清单格式无效"));
  }
  // The whole path must be equal, since fetch() appends it directly to the origin; a manifest
  // cannot choose another location.
  if (r.mac.url != trustedImagePath(r.version, r.mac.sha256)) {
    return fail(Error::plain("更新下载地址不属于受信任发布路径"));
  }
  if (r.notes.size() > kMaxNotes) return fail(Error::plain("更新说明过长"));
  for (const auto& n : r.notes) {
    // The limit counts bytes, not characters: at three UTF-8 bytes each, 666 Chinese characters
    // fit into 2000.
    if (n.size() > kMaxNoteBytes) return fail(Error::plain("更新说明过长"));
  }
  return ok();
}

Result<Release> decodeRelease(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) return fail(parsed.error());
  const Json& j = *parsed;
  Release r;
  try {
    // A null document decodes to an empty release, which validateRelease() then refuses for its
    // empty version.
    if (j.is_null()) return r;
    if (!j.is_object()) wrongType("release", "object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      const Json& v = it.value();
      if (equalsFold(it.key(), "version")) {
        readString(v, "version", r.version);
      } else if (equalsFold(it.key(), "notes")) {
        if (v.is_null()) {
          r.notes.clear();
          continue;
        }
        if (!v.is_array()) wrongType("notes", "array");
        // Collected in a separate list and then moved in whole, so a repeated key replaces the
        // earlier notes and does not add to them.
        std::vector<std::string> notes;
        for (const auto& n : v) {
          std::string s;
          readString(n, "notes", s);
          notes.push_back(std::move(s));
        }
        r.notes = std::move(notes);
      } else if (equalsFold(it.key(), "mac")) {
        readImage(v, r.mac);
      }
    }
  } catch (const std::exception& e) {
    return fail(Error::plain(std::string("json: ") + e.what()).withId("json.decode"));
  }
  return r;
}

}  // namespace corvane::updater
