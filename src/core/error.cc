/*
 * Builds error values and searches their cause chains, from the outermost error inward; a cause
 * becomes a shared const node, so copies share it.
 */
#include "core/error.h"

namespace corvane {

Error Error::plain(std::string text) {
  Error e;
  e.text_ = std::move(text);
  return e;
}

Error Error::sentinel(std::string id, std::string text) {
  Error e;
  e.id_ = std::move(id);
  e.text_ = std::move(text);
  return e;
}

// The text is built before `code` is moved from; the reverse order would read a moved-from string.
Error Error::failure(std::string code, std::optional<Error> cause) {
  Error e;
  e.text_ = "[" + code + "]";
  e.code_ = std::move(code);
  if (cause) e.cause_ = std::make_shared<const Error>(std::move(*cause));
  return e;
}

Error Error::wrap(std::string text, Error cause) {
  Error e;
  e.text_ = std::move(text);
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

// Errors without an identity are skipped, so an empty `id` matches nothing.
bool Error::is(std::string_view id) const {
  for (const Error* e = this; e != nullptr; e = e->cause_.get()) {
    if (!e->id_.empty() && e->id_ == id) return true;
  }
  return false;
}

// The pointer refers into this chain and must not outlive it; null when no error has a code.
const Error* Error::findCoded() const {
  for (const Error* e = this; e != nullptr; e = e->cause_.get()) {
    if (!e->code_.empty()) return e;
  }
  return nullptr;
}

}  // namespace corvane
