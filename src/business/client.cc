/*
 * Posts business operations to the team service and turns its refusals into errors. The client
 * builds body and path, then gives the transport decodeError to explain a refusal; parseAnswer
 * reads the first JSON value of an answer.
 */
#include "business/client.h"

#include <utility>

#include "core/wire_messages.h"
#include "identity/errors.h"
#include "platform/failures.h"

namespace corvane::business {

Error decodeError(const platform::HttpResponse& response) {
  // A status with a failure of its own is settled here, so the service's message cannot override
  // it.
  if (auto coded = failures::Status(response.status)) return *std::move(coded);

  std::string message = platform::errorMessage(response);
  switch (response.status) {
    case 401:
      return failures::Failure(failures::kSessionExpired, identity::ErrSessionExpired());
    case 403:
      return failures::Failure(message == wire::kPasswordChangeRequired
                                   ? failures::kPasswordChangeRequired
                                   : failures::kForbidden);
    case 404:
      // With no message or the unknown-operation one, the endpoint itself is missing. Any other
      // 404 text leaves the switch and becomes the error as it stands.
      if (message.empty() || message == wire::kUnknownOperation) {
        return failures::Failure(failures::kEndpointMissing);
      }
      break;
    default:
      break;
  }
  if (!message.empty()) return Error::plain(std::move(message));
  // Reached only when the service gave no message.
  return failures::Failure(failures::kRequestInvalid);
}

Client::Client(std::string baseURL, std::chrono::milliseconds timeout)
    : exchange_(std::move(baseURL), timeout) {}

Result<platform::HttpResponse> Client::exchange(const Context& ctx, const std::string& token,
                                                std::string_view operation,
                                                const std::optional<Json>& input) const {
  // Operations without input still send an empty object, not an empty body.
  std::string body = "{}";
  if (input) {
    auto text = platform::requestBody(*input);
    if (!text) return fail(std::move(text.error()));
    body = std::move(*text);
  }
  std::string path;
  path.reserve(kPathPrefix.size() + operation.size());
  path.append(kPathPrefix).append(operation);
  return exchange_.send(ctx, "POST", path, std::string_view(token), std::move(body), decodeError);
}

Result<Json> parseAnswer(std::string_view body) {
  auto value = platform::parseFirstValue(body);
  if (!value) return fail(failures::ResponseRead(value.error()));
  return value;
}

}  // namespace corvane::business
