/*
 * Finds an operation by name, turns the argument text into optional JSON, runs the handler and
 * returns its result as a tree or as text. An entry holds one of two handler kinds, and the invoke
 * functions convert when the caller wants the other form. Both forms share one guarded call path,
 * so an exception thrown by a handler comes back as an error.
 */
#include "app/operations.h"

#include <exception>

namespace corvane::app {

namespace {

// The result is a view into `s` and is valid only as long as the text behind it.
std::string_view trimBlanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

std::string unknownOperationText(std::string_view name) {
  return "未知的操作：" + std::string(name);
}

void OperationTable::add(std::string name, Handler handler) {
  // The whole Entry is replaced, so re-registering a name with the other handler kind leaves no
  // old handler behind for the dispatch to prefer.
  handlers_.insert_or_assign(std::move(name), Entry{std::move(handler), nullptr});
}

void OperationTable::addText(std::string name, TextHandler handler) {
  handlers_.insert_or_assign(std::move(name), Entry{nullptr, std::move(handler)});
}

bool OperationTable::contains(std::string_view name) const {
  return handlers_.find(name) != handlers_.end();
}

std::vector<std::string> OperationTable::names() const {
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [name, _] : handlers_) out.push_back(name);
  return out;
}

Result<std::optional<Json>> OperationTable::argument(std::string_view argText) {
  const std::string_view text = trimBlanks(argText);
  // No argument and JSON null stay distinct here: blanks give nullopt, the text `null` gives a
  // Json holding null.
  if (text.empty()) return std::optional<Json>{};
  auto parsed = parseJson(text);
  if (!parsed) {
    return fail(Error::wrap("参数不是有效的 JSON：" + parsed.error().text(), parsed.error()));
  }
  return std::optional<Json>(std::move(*parsed));
}

// Runs `call(entry)` for the operation `name`. Handlers return errors as
// values; the catch is the last line so that a fault inside one (an
// allocation failure, a JSON library exception) never crosses into a shell.
template <class R, class F>
Result<R> OperationTable::run(std::string_view name, F&& call) const {
  // The map's transparent comparator allows this lookup by string_view without building a
  // std::string.
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return fail(Error::plain(unknownOperationText(name)));
  try {
    return call(it->second);
  } catch (const std::exception& e) {
    return fail(Error::plain(std::string("操作执行失败：") + e.what()));
  } catch (...) {
    return fail(Error::plain("操作执行失败"));
  }
}

Result<Json> OperationTable::invoke(std::string_view name, std::string_view argText) const {
  // An unknown name is reported before the argument is looked at, so the
  // caller learns the more fundamental mistake first.
  if (!contains(name)) return fail(Error::plain(unknownOperationText(name)));
  auto arg = argument(argText);
  if (!arg) return fail(std::move(arg.error()));
  return invoke(name, *arg);
}

Result<Json> OperationTable::invoke(std::string_view name, const std::optional<Json>& arg) const {
  return run<Json>(name, [&](const Entry& e) -> Result<Json> {
    if (e.tree) return e.tree(arg);
    auto text = e.text(arg);
    if (!text) return fail(std::move(text.error()));
    // Parsed inside the callable, so an exception from this conversion is caught by run as well.
    return parseJson(*text);
  });
}

Result<std::string> OperationTable::invokeText(std::string_view name, std::string_view argText) const {
  if (!contains(name)) return fail(Error::plain(unknownOperationText(name)));
  auto arg = argument(argText);
  if (!arg) return fail(std::move(arg.error()));
  return run<std::string>(name, [&](const Entry& e) -> Result<std::string> {
    // Text passes through unparsed, so a text handler must already produce valid, escaped JSON.
    if (e.text) return e.text(*arg);
    auto value = e.tree(*arg);
    if (!value) return fail(std::move(value.error()));
    return dumpEscaped(*value);
  });
}

Result<std::string> idArgument(const std::optional<Json>& arg) {
  if (!arg || arg->is_null()) return std::string();
  // Numbers are refused, not converted: 7 gives an error whose text ends in `number`.
  if (!arg->is_string()) {
    return fail(Error::plain(std::string("参数格式不正确：标识必须是文本，收到的是 ") +
                             arg->type_name()));
  }
  return arg->get<std::string>();
}

}  // namespace corvane::app
