// Client of the team service's identity interface: setup status, first
// workspace, sign-in and sign-out, the current user, member administration
// and password changes.
//
// Every method takes the caller's Context first (cancelling it aborts the
// request), then the session token where the endpoint needs one, then the
// body record. Every failure is an Error value that is one of:
//   - a coded failure "[CV_...]" (failures.h), e.g. a transport error, a
//     redirect, a 401 ("[CV_SESSION_EXPIRED]" wrapping ErrSessionExpired, or
//     "[CV_CREDENTIALS]" wrapping ErrInvalidCredentials), a 403;
//   - ErrAlreadyInitialized itself, for a second first-workspace creation;
//   - a plain error carrying the service's own message.
// Nothing is retried or cached; the only state is the base address and the
// HTTP client. Redirects are never followed. Thread-safe: one Client may serve
// any number of concurrent calls.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "core/json.h"
#include "identity/records.h"
#include "platform/exchange.h"
#include "platform/http.h"

namespace corvane::identity {

// Overall limit of one identity request: connection, request, head and body.
inline constexpr std::chrono::milliseconds kRequestTimeout{15000};
// Error bodies are read up to this many bytes; the rest is ignored.
using platform::kErrorBodyLimit;

// Turns a non-2xx answer into the error the caller sees (see the file
// comment). Only the first kErrorBodyLimit bytes of the body are looked at;
// a body that is not an error object counts as an empty message.
Error decodeAPIError(const platform::HttpResponse& response);

class Client {
 public:
  // `baseURL` is the service address; trailing "/" are removed. An empty or
  // unusable address is not rejected here: every call then fails with
  // "[CV_CONFIG_INVALID]". `timeout` is the per-request limit.
  explicit Client(std::string baseURL, std::chrono::milliseconds timeout = kRequestTimeout);

  const std::string& baseURL() const { return exchange_.baseURL(); }

  Result<identity::SetupStatus> SetupStatus(const Context& ctx) const;
  Result<Session> Bootstrap(const Context& ctx, const BootstrapInput& input) const;
  Result<Session> Login(const Context& ctx, const LoginInput& input) const;
  Result<Principal> Me(const Context& ctx, std::string_view token) const;
  Status Logout(const Context& ctx, std::string_view token) const;
  // A JSON null answer stays absent.
  Result<std::optional<std::vector<TeamMember>>> ListMembers(const Context& ctx,
                                                             std::string_view token) const;
  Result<TeamMember> CreateMember(const Context& ctx, std::string_view token,
                                  const CreateMemberInput& input) const;
  Result<TeamMember> UpdateMemberRole(const Context& ctx, std::string_view token,
                                      const UpdateMemberRoleInput& input) const;
  Result<TeamMember> UpdateMemberStatus(const Context& ctx, std::string_view token,
                                        const UpdateMemberStatusInput& input) const;
  Status ResetMemberPassword(const Context& ctx, std::string_view token,
                             const ResetMemberPasswordInput& input) const;
  Status ChangePassword(const Context& ctx, std::string_view token,
                        const ChangePasswordInput& input) const;

  // The generic exchange behind every endpoint (platform::Exchange). Sends
  // `method` to baseURL + `path` with the bearer token when `token` is not
  // empty and the encoded body when there is one. On 2xx: 204 gives the empty T; otherwise the first
  // JSON value of the body is decoded into T (unknown keys dropped, anything
  // after that value ignored; an empty or broken body is
  // "[CV_RESPONSE_INVALID]"). Any other status goes through decodeAPIError.
  template <class T>
  Result<T> requestJSON(const Context& ctx, std::string_view method, std::string_view path,
                        std::string_view token, const std::optional<Json>& body) const {
    auto json = exchange(ctx, method, path, token, body);
    if (!json) return fail(json.error());
    if (!*json) return T{};
    auto out = decode<T>(**json);
    if (!out) return fail(decodeFailure(out.error()));
    return out;
  }

 private:
  // Sends the request and classifies the answer; on success holds the first
  // JSON value of the body, or none for 204.
  Result<std::optional<Json>> exchange(const Context& ctx, std::string_view method,
                                       std::string_view path, std::string_view token,
                                       const std::optional<Json>& body) const;
  static Error decodeFailure(const Error& err);

  platform::Exchange exchange_;
};

}  // namespace corvane::identity
