// Decoding of the team service's answers: success bodies into each record the
// client reads (the first byte picks the record), and refusal bodies of every
// status into errors. Records read straight from text (the lists) are read
// both ways, and the harness stops on any disagreement with the tree.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "business/client.h"
#include "core/json_reader.h"
#include "fuzz_support.h"
#include "identity/records.h"

namespace {

using namespace corvane;

void require(bool holds) {
  if (!holds) std::abort();
}

// Both results alike: the same records, or failures with the same text
// (which names the key).
template <class T>
void requireAlike(const Result<T>& a, const Result<T>& b) {
  require(a.has_value() == b.has_value());
  if (a && b) {
    require(encodeText(*a) == encodeText(*b));
  } else if (!a && !b) {
    require(a.error().text() == b.error().text());
    const Error* ca = a.error().cause();
    const Error* cb = b.error().cause();
    require((ca == nullptr) == (cb == nullptr));
    if (ca != nullptr) require(ca->text() == cb->text());
  }
}

// When the reader takes the text, the tree takes it too, with equal records.
template <class T>
void requireReaderAgrees(std::string_view text, TextValues which, const Result<T>& tree) {
  T direct{};
  if (json_detail::readText(text, direct, which)) {
    require(tree.has_value());
    require(encodeText(direct) == encodeText(*tree));
  }
}

template <class T>
void decodeAs(std::string_view body) {
  if constexpr (json_detail::has_text_reading<T>::value) {
    Result<T> tree = [&]() -> Result<T> {
      auto value = business::parseAnswer(body);
      if (!value) return fail(std::move(value.error()));
      auto out = decode<T>(*value);
      if (!out) return fail(failures::ResponseRead(out.error()));
      return out;
    }();
    requireAlike(business::decodeAnswer<T>(body), tree);
    requireReaderAgrees(body, TextValues::kFirst, tree);
    const Result<T> one = decodeJson<T>(body);
    requireAlike(decodeText<T>(body), one);
    requireReaderAgrees(body, TextValues::kExactlyOne, one);
  } else {
    (void)business::decodeAnswer<T>(body);
  }
}

template <class T>
void decodeListAs(std::string_view body) {
  decodeAs<std::optional<std::vector<T>>>(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t pick = data[0];
  const std::string_view body = fuzz::asText(data + 1, size - 1);
  switch (pick % 24) {
    case 0: decodeAs<people::Person>(body); break;
    case 1: decodeListAs<people::Person>(body); break;
    case 2: decodeListAs<organizations::Summary>(body); break;
    case 3: decodeAs<organizations::Detail>(body); break;
    case 4: decodeAs<contactaccess::Summary>(body); break;
    case 5: decodeAs<contactaccess::Workspace>(body); break;
    case 6: decodeAs<contactaccess::Record>(body); break;
    case 7: decodeListAs<followups::Task>(body); break;
    case 8: decodeAs<followups::CompletionResult>(body); break;
    case 9: decodeAs<engagement::Preferences>(body); break;
    case 10: decodeAs<engagement::Cadence>(body); break;
    case 11: decodeAs<engagement::RecordResult>(body); break;
    case 12: decodeAs<projects::Workspace>(body); break;
    case 13: decodeAs<projects::CreateOptions>(body); break;
    case 14: decodeAs<projects::Detail>(body); break;
    case 15: decodeAs<resources::Workspace>(body); break;
    case 16: decodeAs<resources::IntroductionResult>(body); break;
    case 17: decodeAs<network::NetworkWorkspace>(body); break;
    case 18: decodeAs<network::PersonalRelationship>(body); break;
    case 19: decodeAs<overview::ViewModel>(body); break;
    case 20: decodeAs<identity::Session>(body); break;
    case 21: decodeAs<identity::Principal>(body); break;
    case 22: decodeListAs<identity::TeamMember>(body); break;
    default: {
      // A refusal: the status comes from the next byte.
      if (body.empty()) return 0;
      platform::HttpResponse response;
      response.status = 300 + static_cast<unsigned char>(body[0]) % 300;
      response.body = std::string(body.substr(1));
      (void)business::decodeError(response);
      break;
    }
  }
  return 0;
}
