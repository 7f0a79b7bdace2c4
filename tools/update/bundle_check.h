// The checks of a signed image and a signed bundle shared by codesign and spctl.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "minisign.h"

namespace corvane::tools {

// The image's signature over its archive, by one of `keys`.
Result<void> verifyImage(const std::string& image, const std::vector<PublicKey>& keys);

// The bundle's manifest signature by one of `keys`, the manifest's team (and
// identifier, when not empty) and the exact match of the tree.
Result<void> verifyBundle(const std::string& bundle, const std::vector<PublicKey>& keys,
                          const std::string& team, const std::string& identifier);

}  // namespace corvane::tools
