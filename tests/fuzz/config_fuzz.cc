// The service address: the environment's text through validated(), and the
// configuration file (client.json) through loadFile().
#include <cstdint>

#include "fuzz_support.h"
#include "platform/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  auto address = platform::validated(fuzz::asText(data, size));
  if (address) {
    // A normalized address is a fixed point.
    auto again = platform::validated(*address);
    if (!again || *again != *address) __builtin_trap();
  }
  fuzz::MemFile file(data, size);
  if (file.ok()) (void)platform::loadFile(file.path());
  return 0;
}
