// The release manifest (release.json) as the update check reads it.
#include <cstdint>

#include "fuzz_support.h"
#include "updater/release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  auto release = updater::decodeRelease(fuzz::asText(data, size));
  if (!release) return 0;
  if (updater::validateRelease(*release)) {
    // An accepted release names exactly the one trusted path.
    if (release->mac.url != updater::trustedImagePath(release->version, release->mac.sha256)) {
      __builtin_trap();
    }
  }
  (void)updater::newer(release->version, "0.3.1");
  (void)updater::newer("0.3.1", release->version);
  return 0;
}
