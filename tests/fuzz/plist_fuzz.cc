// The property-list reader behind the PlistBuddy stand-in: the input is the
// Info.plist text; the key asked for is the one the updater asks, or, when
// the input starts with a line "key=NAME", that name.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  std::string_view text = fuzz::asText(data, size);
  std::string key = "CFBundleShortVersionString";
  if (text.starts_with("key=")) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return 0;
    key = std::string(text.substr(4, end - 4));
    text.remove_prefix(end + 1);
  }
  (void)tools::plistValue(std::string(text), key);
  return 0;
}
