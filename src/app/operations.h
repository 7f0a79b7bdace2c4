// The bound operation table: every operation the interface may call, by name.
//
// Both shells (the window and the loopback browser shell) dispatch through
// this table, so the interface sees identical behaviour in each. An operation
// takes at most one JSON argument (absent when the interface passed none) and
// yields one JSON result (null when it has none) or an Error whose text is
// exactly what the interface receives as the rejection reason.
// Thread-safe after construction: invoke() may run on many threads at once.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"

namespace corvane::app {

class OperationTable {
 public:
  using Handler = std::function<Result<Json>(const std::optional<Json>& arg)>;

  void add(std::string name, Handler handler);
  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;

  // Parses `argText` (empty or only blanks: no argument) and runs the
  // operation. Malformed JSON and unknown names are errors with a clear
  // Chinese text; no exception escapes.
  Result<Json> invoke(std::string_view name, std::string_view argText) const;
  Result<Json> invoke(std::string_view name, const std::optional<Json>& arg) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace corvane::app
