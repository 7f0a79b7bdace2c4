// The interface files compiled into the executable.
//
// An EmbeddedAssets answers a request path relative to the interface root
// ("index.html", "assets/index-3f2a.js") with the file's bytes and content
// type. The bytes are owned by the assets object (for the built-in set: static
// storage) and live as long as it does. Implementations are immutable and
// safe to use from any number of threads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::shell {

struct Asset {
  std::string_view bytes;
  std::string_view contentType;
};

class EmbeddedAssets {
 public:
  virtual ~EmbeddedAssets() = default;
  // The file at `path` (no leading "/"), or none.
  virtual std::optional<Asset> find(std::string_view path) const = 0;
};

// Assets held in memory, keyed by path; used for tests and as the storage of
// generated asset tables.
class MapAssets : public EmbeddedAssets {
 public:
  void put(std::string path, std::string bytes, std::string contentType);
  std::optional<Asset> find(std::string_view path) const override;

 private:
  struct Entry {
    std::string bytes;
    std::string contentType;
  };
  std::map<std::string, Entry, std::less<>> files_;
};

// The set compiled into this binary. Empty unless the build embedded the
// interface (the build then links a generated definition instead of the
// empty default).
const EmbeddedAssets& builtInAssets();

}  // namespace corvane::shell
