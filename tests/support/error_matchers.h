// gmock matchers for a Result or Status that failed: with this exact text,
// with this failure code ("[CODE]"), or with an error of this identity
// anywhere in its chain. Each says what it got instead.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>

namespace corvane::testing {

MATCHER_P(FailsWithText, text, "fails with the text \"" + std::string(text) + "\"") {
  if (arg.has_value()) {
    *result_listener << "which succeeded";
    return false;
  }
  *result_listener << "which failed with \"" << arg.error().text() << "\"";
  return arg.error().text() == std::string_view(text);
}

MATCHER_P(FailsWithCode, code, "fails with the code " + std::string(code)) {
  if (arg.has_value()) {
    *result_listener << "which succeeded";
    return false;
  }
  *result_listener << "which failed with \"" << arg.error().text() << "\"";
  return arg.error().text() == "[" + std::string(code) + "]";
}

MATCHER_P(FailsWithId, id, "fails with an error of identity " + std::string(id)) {
  if (arg.has_value()) {
    *result_listener << "which succeeded";
    return false;
  }
  *result_listener << "which failed with \"" << arg.error().text() << "\"";
  return arg.error().is(id);
}

}  // namespace corvane::testing
