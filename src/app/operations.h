// The bound operation table: every operation the interface may call, by name.
//
// Both shells (the window and the loopback browser shell) dispatch through
// this table, so the interface sees identical behaviour in each. An operation
// takes at most one JSON argument (absent when the interface passed none) and
// yields one JSON result (null when it has none) or an Error whose text is
// exactly what the interface receives as the rejection reason. An operation
// with a big answer (a list of thousands of records) may give its result as
// JSON text instead of a tree (addText); the shells take every result as text
// (invokeText), so such an answer is never built as a tree.
// Thread-safe after construction: invoke() may run on many threads at once;
// add() must not run concurrently with invoke().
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
  // A handler whose result is JSON text in the form dumpEscaped writes.
  using TextHandler = std::function<Result<std::string>(const std::optional<Json>& arg)>;

  // Registers `handler` under `name`, replacing an earlier one of that name.
  void add(std::string name, Handler handler);
  void addText(std::string name, TextHandler handler);
  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;

  // Parses `argText` (empty or only blanks: no argument) and runs the
  // operation. Malformed JSON and unknown names are errors with a clear
  // Chinese text; no exception escapes.
  Result<Json> invoke(std::string_view name, std::string_view argText) const;
  // Text overloads, so a std::string or literal argument is always taken as
  // text to parse (a Json can be built from a string too).
  Result<Json> invoke(std::string_view name, const std::string& argText) const {
    return invoke(name, std::string_view(argText));
  }
  Result<Json> invoke(std::string_view name, const char* argText) const {
    return invoke(name, std::string_view(argText));
  }
  // Runs the operation with an argument already parsed (none: no argument).
  Result<Json> invoke(std::string_view name, const std::optional<Json>& arg) const;

  // As invoke, with the result as JSON text: dumpEscaped of the result, or
  // the text handler's own text as it is.
  Result<std::string> invokeText(std::string_view name, std::string_view argText) const;

 private:
  struct Entry {
    Handler tree;
    TextHandler text;  // set for an operation added with addText
  };
  // The argument of a call: nullopt when the text is empty or blank.
  static Result<std::optional<Json>> argument(std::string_view argText);
  template <class R, class F>
  Result<R> run(std::string_view name, F&& call) const;

  std::map<std::string, Entry, std::less<>> handlers_;
};

// Text of the error for an operation name the table does not hold.
std::string unknownOperationText(std::string_view name);

// Argument decoding for handlers. Both turn a JSON value of the wrong type
// into an error with a Chinese text, never an exception.

// The argument as record T; no argument (or JSON null) gives the empty record.
template <class T>
Result<T> recordArgument(const std::optional<Json>& arg) {
  if (!arg || arg->is_null()) return T{};
  auto decoded = decode<T>(*arg);
  if (!decoded) return fail(Error::wrap("参数格式不正确：" + decoded.error().text(), decoded.error()));
  return decoded;
}

// The argument as an identifier text; no argument (or JSON null) gives the
// empty identifier, which is still sent.
Result<std::string> idArgument(const std::optional<Json>& arg);

}  // namespace corvane::app
