/*
 * Keeps files in a map by path and answers lookups with views.
 */
#include "shell/assets.h"

namespace corvane::shell {

void MapAssets::put(std::string path, std::string bytes, std::string contentType) {
  files_.insert_or_assign(std::move(path), Entry{std::move(bytes), std::move(contentType)});
}

std::optional<Asset> MapAssets::find(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  // The views point into the map's strings; replacing that path invalidates them.
  return Asset{it->second.bytes, it->second.contentType};
}

}  // namespace corvane::shell
