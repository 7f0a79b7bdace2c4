// Client failure codes: the coded failures that cross to the interface as
// "[CV_...]" and the three classification routines shared by both service
// clients.
#pragma once

#include <optional>
#include <string_view>

#include "core/error.h"

namespace corvane::failures {

// The code set (22 codes).
inline constexpr std::string_view kDnsFailed = "CV_DNS_FAILED";
inline constexpr std::string_view kTimeout = "CV_TIMEOUT";
inline constexpr std::string_view kCertificate = "CV_CERTIFICATE";
inline constexpr std::string_view kTlsFailed = "CV_TLS_FAILED";
inline constexpr std::string_view kConnectionRefused = "CV_CONNECTION_REFUSED";
inline constexpr std::string_view kNetworkUnreachable = "CV_NETWORK_UNREACHABLE";
inline constexpr std::string_view kConnectionInterrupted = "CV_CONNECTION_INTERRUPTED";
inline constexpr std::string_view kNetworkFailed = "CV_NETWORK_FAILED";
inline constexpr std::string_view kCancelled = "CV_CANCELLED";
inline constexpr std::string_view kRateLimited = "CV_RATE_LIMITED";
inline constexpr std::string_view kServiceFailed = "CV_SERVICE_FAILED";
inline constexpr std::string_view kServiceTimeout = "CV_SERVICE_TIMEOUT";
inline constexpr std::string_view kEndpointMissing = "CV_ENDPOINT_MISSING";
inline constexpr std::string_view kRedirectBlocked = "CV_REDIRECT_BLOCKED";
inline constexpr std::string_view kResponseInvalid = "CV_RESPONSE_INVALID";
inline constexpr std::string_view kRequestInvalid = "CV_REQUEST_INVALID";
inline constexpr std::string_view kConfigInvalid = "CV_CONFIG_INVALID";
inline constexpr std::string_view kCredentials = "CV_CREDENTIALS";
inline constexpr std::string_view kSessionExpired = "CV_SESSION_EXPIRED";
inline constexpr std::string_view kForbidden = "CV_FORBIDDEN";
inline constexpr std::string_view kPasswordChangeRequired = "CV_PASSWORD_CHANGE_REQUIRED";
inline constexpr std::string_view kCredentialStore = "CV_CREDENTIAL_STORE";

// A coded failure; its text is "[CODE]".
Error Failure(std::string_view code, std::optional<Error> cause = std::nullopt);

// Classifies an error from sending a request or receiving the response head.
// Always a Failure with `err` as cause.
Error Transport(const Error& err);
// Classifies a status before the body is read; none for statuses the service
// clients read the body of (2xx, 400, 401, 403, 404, 409, ...).
std::optional<Error> Status(int httpStatus);
// Classifies an error from reading or decoding a success body.
Error ResponseRead(const Error& err);
// True when the chain holds a certificate-verification failure.
bool certificateError(const Error& err);

}  // namespace corvane::failures
