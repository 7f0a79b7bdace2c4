#include "business/client.h"

#include <exception>
#include <span>
#include <spanstream>
#include <utility>

#include "core/wire_messages.h"
#include "identity/errors.h"
#include "platform/failures.h"

namespace corvane::business {

namespace {

// The error answer body. Only `error` is read; a wrong type for it is a
// decoding problem like any other and leaves the message empty.
struct ErrorBody {
  std::string error;
};
CORVANE_RECORD(ErrorBody, error)

// Reads the first JSON value of `text`; whatever follows it is not looked
// at. An empty text, or one holding only white space, is an error.
Result<Json> parseFirstValue(std::string_view text) {
  // The common case, one value and nothing after it, parses directly from
  // memory; only a body with trailing data takes the slower stream path.
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_discarded()) return j;
  try {
    std::ispanstream in(std::span<const char>(text.data(), text.size()));
    Json first;
    in >> first;
    return first;
  } catch (const std::exception& e) {
    return fail(Error::plain(std::string("json: ") + e.what()).withId("json.decode"));
  }
}

std::string errorMessage(const platform::HttpResponse& response) {
  if (response.bodyError) return {};
  std::string_view body = response.body;
  if (body.size() > kErrorBodyLimit) body = body.substr(0, kErrorBodyLimit);
  auto value = parseFirstValue(body);
  if (!value) return {};
  auto decoded = decode<ErrorBody>(*value);
  if (!decoded) return {};
  return std::move(decoded->error);
}

bool unsafeHeaderValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string trimTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

Error decodeError(const platform::HttpResponse& response) {
  if (auto coded = failures::Status(response.status)) return *std::move(coded);

  std::string message = errorMessage(response);
  switch (response.status) {
    case 401:
      return failures::Failure(failures::kSessionExpired, identity::ErrSessionExpired());
    case 403:
      return failures::Failure(message == wire::kPasswordChangeRequired
                                   ? failures::kPasswordChangeRequired
                                   : failures::kForbidden);
    case 404:
      if (message.empty() || message == wire::kUnknownOperation) {
        return failures::Failure(failures::kEndpointMissing);
      }
      break;
    default:
      break;
  }
  if (!message.empty()) return Error::plain(std::move(message));
  return failures::Failure(failures::kRequestInvalid);
}

Client::Client(std::string baseURL, std::chrono::milliseconds timeout)
    : baseURL_(trimTrailingSlashes(std::move(baseURL))),
      http_(platform::HttpOptions{.timeout = timeout, .errorBodyLimit = kErrorBodyLimit}) {}

Result<platform::HttpResponse> Client::exchange(const Context& ctx, const std::string& token,
                                                std::string_view operation,
                                                const std::optional<Json>& input) const {
  platform::HttpRequest request;
  request.method = "POST";
  if (!input) {
    request.body = "{}";
  } else {
    try {
      request.body = encodeBody(*input);
    } catch (const std::exception& e) {
      return fail(failures::Failure(failures::kRequestInvalid,
                                    Error::plain(std::string("json: ") + e.what())));
    }
  }
  if (unsafeHeaderValue(token)) {
    return fail(failures::Failure(
        failures::kRequestInvalid,
        Error::plain("invalid header field value for \"Authorization\"")));
  }
  request.url.reserve(baseURL_.size() + kPathPrefix.size() + operation.size());
  request.url.append(baseURL_).append(kPathPrefix).append(operation);
  request.headers = {
      {"Content-Type", "application/json"},
      {"Authorization", "Bearer " + token},
  };

  auto response = http_.send(ctx, request);
  if (!response) {
    if (response.error().is(platform::kErrBadRequestURL)) {
      return fail(failures::Failure(failures::kConfigInvalid, response.error()));
    }
    return fail(failures::Transport(response.error()));
  }
  if (response->status < 200 || response->status > 299) return fail(decodeError(*response));
  return response;
}

Result<Json> parseAnswer(std::string_view body) {
  auto value = parseFirstValue(body);
  if (!value) return fail(failures::ResponseRead(value.error()));
  return value;
}

}  // namespace corvane::business
