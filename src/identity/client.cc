/*
 * Turns each identity call into one HTTP exchange and its answer into a record or an Error. A
 * public method picks verb, path, token and body and hands them to requestJSON, which gets raw
 * JSON from exchange and decodes it into the record type. The platform sender receives
 * decodeAPIError as its classifier for failed statuses. Sign-in answers pass one more check,
 * withToken, before they reach the caller.
 */
#include "identity/client.h"

#include <utility>

#include "identity/errors.h"
#include "platform/failures.h"

namespace corvane::identity {

Error decodeAPIError(const platform::HttpResponse& response) {
  // Some statuses are settled by their number alone, before the body is parsed: a 500 with
  // {"error":"x"} becomes a coded service failure and the text x is not passed on.
  if (auto coded = failures::Status(response.status)) return *coded;

  // A body cut short by a read error reads as no message.
  const std::string message = platform::errorMessage(response);

  switch (response.status) {
    // Only the exact message text separates a wrong password from an expired session. An empty
    // body, an HTML page or another message all count as expired, so a change of wording in
    // ErrInvalidCredentials changes this result.
    case 401:
      if (message == ErrInvalidCredentials().text()) {
        return failures::Failure(failures::kCredentials, ErrInvalidCredentials());
      }
      return failures::Failure(failures::kSessionExpired, ErrSessionExpired());
    case 409:
      // Returned without a code so that callers can recognise it by identity. Other conflicts,
      // such as a user name already taken, fall through to the message below.
      if (message == ErrAlreadyInitialized().text()) return ErrAlreadyInitialized();
      break;
    case 403:
      return failures::Failure(failures::kForbidden, ErrForbidden());
    case 404:
      // A missing member and a missing route both answer 404. Only the exact member-not-found
      // message goes on to the caller as text; everything else is read as an endpoint the service
      // does not have.
      if (message != ErrMemberNotFound().text()) return failures::Failure(failures::kEndpointMissing);
      break;
    default:
      break;
  }
  if (!message.empty()) return Error::plain(message);
  return failures::Failure(failures::kRequestInvalid);
}

Client::Client(std::string baseURL, std::chrono::milliseconds timeout)
    : exchange_(std::move(baseURL), timeout) {}

// Called from the requestJSON template in the header; being defined here, it needs failures.h only
// in this source file.
Error Client::decodeFailure(const Error& err) { return failures::ResponseRead(err); }

Result<std::optional<Json>> Client::exchange(const Context& ctx, std::string_view method,
                                             std::string_view path, std::string_view token,
                                             const std::optional<Json>& body) const {
  std::optional<std::string> encoded;
  // The body is encoded before anything is sent, so a record that cannot be encoded returns its
  // error without a request.
  if (body) {
    auto text = platform::requestBody(*body);
    if (!text) return fail(text.error());
    encoded = std::move(*text);
  }
  // An empty token is turned into nullopt, which means no Authorization header at all instead of
  // one with an empty value.
  auto response = exchange_.send(ctx, method, path,
                                 token.empty() ? std::nullopt : std::optional(token),
                                 std::move(encoded), decodeAPIError);
  if (!response) return fail(response.error());
  // Must come before readAnswer, which reports an empty body as an invalid answer. The empty
  // optional tells requestJSON to return T{}; a JSON null differs from it, because it is a present
  // value that still gets decoded.
  if (response->status == 204) return std::optional<Json>{};
  auto json = platform::readAnswer(*response);
  if (!json) return fail(json.error());
  return std::optional<Json>{std::move(*json)};
}

// Inside the class the plain name SetupStatus means this method, so the record type needs its
// namespace in front.
Result<identity::SetupStatus> Client::SetupStatus(const Context& ctx) const {
  return requestJSON<identity::SetupStatus>(ctx, "GET", "/api/v1/setup/status", {}, std::nullopt);
}

namespace {

// A sign-in answer without a token signs nobody in: it is no valid answer.
Result<Session> withToken(Result<Session> session) {
  // A failed result skips the test and is returned with its error unchanged. A 204 is caught here
  // too, because it yields an empty Session.
  if (session && session->token.empty()) {
    return fail(failures::Failure(failures::kResponseInvalid,
                                  Error::plain("the sign-in answer carries no token")));
  }
  return session;
}

}  // namespace

// Like Login, it passes an empty token, as there is no session yet.
Result<Session> Client::Bootstrap(const Context& ctx, const BootstrapInput& input) const {
  return withToken(requestJSON<Session>(ctx, "POST", "/api/v1/setup/bootstrap", {}, encode(input)));
}

Result<Session> Client::Login(const Context& ctx, const LoginInput& input) const {
  return withToken(requestJSON<Session>(ctx, "POST", "/api/v1/auth/login", {}, encode(input)));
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
  // As in Logout, the decoded value is dropped and only success or failure counts; a 204 is
  // accepted as well.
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
