# Writes a C++ source that embeds every file under DIST (the built interface)
# into the executable with .incbin, plus an index of (path, bytes, type).
# Usage: cmake -DDIST=<dir> -DOUT=<file.cc> -P embed_assets.cmake
# The output is rewritten only when a file name or content changed, so the
# compiler reruns exactly when the interface changed.
if(NOT DIST OR NOT OUT)
  message(FATAL_ERROR "DIST and OUT are required")
endif()

set(entries "")
set(blobs "")
set(stamp "")
set(i 0)
if(EXISTS "${DIST}/index.html")
  file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
  list(SORT files)
  foreach(rel IN LISTS files)
    set(abs "${DIST}/${rel}")
    file(SHA256 "${abs}" sum)
    string(APPEND stamp "${rel}:${sum}\n")
    get_filename_component(ext "${rel}" EXT)
    string(TOLOWER "${ext}" ext)
    set(type "application/octet-stream")
    if(ext MATCHES "\\.html$")
      set(type "text/html; charset=utf-8")
    elseif(ext MATCHES "\\.js$")
      set(type "text/javascript; charset=utf-8")
    elseif(ext MATCHES "\\.css$")
      set(type "text/css; charset=utf-8")
    elseif(ext MATCHES "\\.svg$")
      set(type "image/svg+xml")
    elseif(ext MATCHES "\\.png$")
      set(type "image/png")
    elseif(ext MATCHES "\\.woff2$")
      set(type "font/woff2")
    elseif(ext MATCHES "\\.json$")
      set(type "application/json")
    endif()
    string(APPEND blobs
      "asm(\".section .rodata\\n.balign 16\\n.global corvane_asset_${i}\\ncorvane_asset_${i}:\\n"
      ".incbin \\\"${abs}\\\"\\n.global corvane_asset_${i}_end\\ncorvane_asset_${i}_end:\\n.byte 0\\n.previous\");\n"
      "extern \"C\" const char corvane_asset_${i}[];\nextern \"C\" const char corvane_asset_${i}_end[];\n")
    string(APPEND entries
      "    {\"${rel}\", corvane_asset_${i}, corvane_asset_${i}_end, \"${type}\"},\n")
    math(EXPR i "${i} + 1")
  endforeach()
endif()

string(SHA256 digest "${stamp}")
set(content "// Generated from the built interface; do not edit. Content digest: ${digest}
#include \"shell/assets.h\"

#include <cstddef>
#include <string_view>

${blobs}
namespace corvane::shell {
namespace {

// The digest is code, not a comment, so that a compiler cache keyed on the
// preprocessed source sees every change of an embedded file's content.
[[maybe_unused]] constexpr char kContentDigest[] = \"${digest}\";

struct Entry {
  std::string_view path;
  const char* begin;
  const char* end;
  std::string_view contentType;
};

const Entry kEntries[] = {
${entries}    {\"\", nullptr, nullptr, \"\"},
};

class GeneratedAssets : public EmbeddedAssets {
 public:
  std::optional<Asset> find(std::string_view path) const override {
    for (const Entry& e : kEntries) {
      if (e.begin != nullptr && e.path == path) {
        return Asset{std::string_view(e.begin, static_cast<std::size_t>(e.end - e.begin)), e.contentType};
      }
    }
    return std::nullopt;
  }
};

}  // namespace

const EmbeddedAssets& builtInAssets() {
  static const GeneratedAssets assets;
  return assets;
}

}  // namespace corvane::shell
")

set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
