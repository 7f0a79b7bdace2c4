#include "platform/exchange.h"

#include <exception>
#include <span>
#include <spanstream>
#include <utility>

#include "platform/failures.h"

namespace corvane::platform {

namespace {

bool unsafeHeaderValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string trimTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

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

namespace {

// The first JSON value of a body, provided it was read whole: after a read
// error only an object, array, text or literal that closed before the break
// counts (a number at the very end may have been cut short).
Result<Json> firstCompleteValue(const HttpResponse& response, std::string_view body) {
  auto value = parseFirstValue(body);
  if (value && response.bodyError && value->is_number()) {
    return fail(Error::plain("json: a number cut short by the broken answer").withId("json.decode"));
  }
  return value;
}

}  // namespace

std::string errorMessage(const HttpResponse& response) {
  std::string_view body = response.body;
  if (body.size() > kErrorBodyLimit) body = body.substr(0, kErrorBodyLimit);
  auto value = firstCompleteValue(response, body);
  if (!value || !value->is_object()) return {};
  auto it = value->find("error");
  if (it == value->end() || !it->is_string()) return {};
  return it->get<std::string>();
}

Result<std::string> requestBody(const Json& body) {
  try {
    return encodeBody(body);
  } catch (const std::exception& e) {
    return fail(failures::Failure(failures::kRequestInvalid, Error::plain(std::string("json: ") + e.what())));
  }
}

Result<Json> readAnswer(const HttpResponse& response) {
  // A whole first value is the answer even when the stream broke after it:
  // a saved record must not read as failed.
  auto value = firstCompleteValue(response, response.body);
  if (value) return value;
  if (response.bodyError) return fail(failures::ResponseRead(*response.bodyError));
  return fail(failures::ResponseRead(value.error()));
}

Exchange::Exchange(std::string baseURL, std::chrono::milliseconds timeout)
    : baseURL_(trimTrailingSlashes(std::move(baseURL))),
      http_(HttpOptions{.timeout = timeout, .errorBodyLimit = kErrorBodyLimit}) {}

Result<HttpResponse> Exchange::send(const Context& ctx, std::string_view method, std::string_view path,
                                    std::optional<std::string_view> token, std::optional<std::string> body,
                                    RefusalDecoder decodeRefusal) const {
  HttpRequest request;
  if (body) {
    request.body = std::move(body);
    request.headers.emplace_back("Content-Type", "application/json");
  }
  if (baseURL_.empty()) {
    return fail(failures::Failure(failures::kConfigInvalid, Error::plain("empty service address")));
  }
  if (token) {
    if (unsafeHeaderValue(*token)) {
      // No service can know such a token: it is refused as the service
      // refuses an unknown one, a 401 without message, so that both clients
      // report an expired session and the holder forgets the token.
      HttpResponse refused;
      refused.status = 401;
      return fail(decodeRefusal(refused));
    }
    request.headers.emplace_back("Authorization", "Bearer " + std::string(*token));
  }
  request.method = std::string(method);
  request.url.reserve(baseURL_.size() + path.size());
  request.url.append(baseURL_).append(path);

  auto response = http_.send(ctx, request);
  if (!response) {
    if (response.error().is(kErrBadRequestURL)) {
      return fail(failures::Failure(failures::kConfigInvalid, response.error()));
    }
    return fail(failures::Transport(response.error()));
  }
  if (response->status < 200 || response->status > 299) return fail(decodeRefusal(*response));
  return response;
}

}  // namespace corvane::platform
