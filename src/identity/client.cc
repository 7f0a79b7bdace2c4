#include "identity/client.h"

#include <sstream>
#include <utility>

#include "identity/errors.h"
#include "platform/failures.h"

namespace corvane::identity {
namespace {

constexpr std::string_view kDecodeId = "json.decode";

std::string trimTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Reads the first JSON value of `text`; whatever follows it is not looked at.
// An empty text is an error.
Result<Json> parseFirstValue(std::string_view text) {
  try {
    std::istringstream in{std::string(text)};
    Json j;
    in >> j;
    return j;
  } catch (const std::exception& e) {
    return fail(Error::plain(std::string("json: ") + e.what()).withId(std::string(kDecodeId)));
  }
}

// The `error` text of an error body, or empty when the body is not an object
// whose `error` is a text.
std::string errorMessage(std::string_view body) {
  auto j = parseFirstValue(body.substr(0, kErrorBodyLimit));
  if (!j || !j->is_object()) return {};
  auto it = j->find("error");
  if (it == j->end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

Result<std::optional<std::string>> encodeBody(const std::optional<Json>& body) {
  if (!body) return std::optional<std::string>{};
  try {
    return std::optional<std::string>{corvane::encodeBody(*body)};
  } catch (const std::exception& e) {
    return fail(failures::Failure(failures::kRequestInvalid,
                                  Error::plain(std::string("json: ") + e.what())));
  }
}

Error decodeAPIError(const platform::HttpResponse& response) {
  if (auto coded = failures::Status(response.status)) return *coded;

  // A body cut short by a read error reads as no message.
  const std::string message = response.bodyError ? std::string() : errorMessage(response.body);

  switch (response.status) {
    case 401:
      if (message == ErrInvalidCredentials().text()) {
        return failures::Failure(failures::kCredentials, ErrInvalidCredentials());
      }
      return failures::Failure(failures::kSessionExpired, ErrSessionExpired());
    case 409:
      if (message == ErrAlreadyInitialized().text()) return ErrAlreadyInitialized();
      break;
    case 403:
      return failures::Failure(failures::kForbidden, ErrForbidden());
    case 404:
      if (message != ErrMemberNotFound().text()) return failures::Failure(failures::kEndpointMissing);
      break;
    default:
      break;
  }
  if (!message.empty()) return Error::plain(message);
  return failures::Failure(failures::kRequestInvalid);
}

Client::Client(std::string baseURL, std::chrono::milliseconds timeout)
    : baseURL_(trimTrailingSlashes(std::move(baseURL))),
      http_(platform::HttpOptions{timeout, kErrorBodyLimit}) {}

Error Client::decodeFailure(const Error& err) { return failures::ResponseRead(err); }

Result<std::optional<Json>> Client::exchange(const Context& ctx, std::string_view method,
                                             std::string_view path, std::string_view token,
                                             const std::optional<Json>& body) const {
  auto encoded = encodeBody(body);
  if (!encoded) return fail(encoded.error());

  if (baseURL_.empty()) {
    return fail(failures::Failure(failures::kConfigInvalid,
                                  Error::plain("identity client: empty service address")));
  }
  platform::HttpRequest request;
  request.method = std::string(method);
  request.url = baseURL_ + std::string(path);
  request.body = std::move(*encoded);
  if (request.body) request.headers.emplace_back("Content-Type", "application/json");
  if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + std::string(token));

  auto response = http_.send(ctx, request);
  if (!response) {
    if (response.error().is(platform::kErrBadRequestURL)) {
      return fail(failures::Failure(failures::kConfigInvalid, response.error()));
    }
    return fail(failures::Transport(response.error()));
  }

  if (response->status < 200 || response->status > 299) return fail(decodeAPIError(*response));
  if (response->status == 204) return std::optional<Json>{};
  if (response->bodyError) return fail(failures::ResponseRead(*response->bodyError));
  auto json = parseFirstValue(response->body);
  if (!json) return fail(failures::ResponseRead(json.error()));
  return std::optional<Json>{std::move(*json)};
}

Result<identity::SetupStatus> Client::SetupStatus(const Context& ctx) const {
  return requestJSON<identity::SetupStatus>(ctx, "GET", "/api/v1/setup/status", {}, std::nullopt);
}

Result<Session> Client::Bootstrap(const Context& ctx, const BootstrapInput& input) const {
  return requestJSON<Session>(ctx, "POST", "/api/v1/setup/bootstrap", {}, encode(input));
}

Result<Session> Client::Login(const Context& ctx, const LoginInput& input) const {
  return requestJSON<Session>(ctx, "POST", "/api/v1/auth/login", {}, encode(input));
}

Result<Principal> Client::Me(const Context& ctx, std::string_view token) const {
  return requestJSON<Principal>(ctx, "GET", "/api/v1/auth/me", token, std::nullopt);
}

Status Client::Logout(const Context& ctx, std::string_view token) const {
  // The answer carries nothing, but a 200 must still hold one JSON value.
  auto r = requestJSON<Json>(ctx, "POST", "/api/v1/auth/logout", token, std::nullopt);
  if (!r) return fail(r.error());
  return ok();
}

Result<std::optional<std::vector<TeamMember>>> Client::ListMembers(const Context& ctx,
                                                                   std::string_view token) const {
  return requestJSON<std::optional<std::vector<TeamMember>>>(ctx, "GET", "/api/v1/team/members",
                                                             token, std::nullopt);
}

Result<TeamMember> Client::CreateMember(const Context& ctx, std::string_view token,
                                        const CreateMemberInput& input) const {
  return requestJSON<TeamMember>(ctx, "POST", "/api/v1/team/members", token, encode(input));
}

Result<TeamMember> Client::UpdateMemberRole(const Context& ctx, std::string_view token,
                                            const UpdateMemberRoleInput& input) const {
  return requestJSON<TeamMember>(ctx, "PATCH", "/api/v1/team/members/role", token, encode(input));
}

Result<TeamMember> Client::UpdateMemberStatus(const Context& ctx, std::string_view token,
                                              const UpdateMemberStatusInput& input) const {
  return requestJSON<TeamMember>(ctx, "PATCH", "/api/v1/team/members/status", token,
                                 encode(input));
}

Status Client::ResetMemberPassword(const Context& ctx, std::string_view token,
                                   const ResetMemberPasswordInput& input) const {
  auto r = requestJSON<Json>(ctx, "POST", "/api/v1/team/members/password/reset", token,
                             encode(input));
  if (!r) return fail(r.error());
  return ok();
}

Status Client::ChangePassword(const Context& ctx, std::string_view token,
                              const ChangePasswordInput& input) const {
  auto r = requestJSON<Json>(ctx, "POST", "/api/v1/auth/password/change", token, encode(input));
  if (!r) return fail(r.error());
  return ok();
}

}  // namespace corvane::identity
