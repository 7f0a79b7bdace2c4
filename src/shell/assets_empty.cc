// The built-in asset set of a binary built without the interface.
#include "shell/assets.h"

namespace corvane::shell {

const EmbeddedAssets& builtInAssets() {
  static const MapAssets empty;
  return empty;
}

}  // namespace corvane::shell
