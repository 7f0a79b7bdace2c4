// The update's executable checks: the Mach-O universal-binary reader and the
// ELF reader, both given the input as the file.
#include <cstdint>

#include "fuzz_support.h"
#include "updater/executable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  fuzz::MemFile file(data, size);
  if (!file.ok()) return 0;
  (void)updater::verifyUniversalExecutable(file.path());
  (void)updater::verifyElfExecutable(file.path());
  return 0;
}
