#include "platform/failures.h"

#include <curl/curl.h>

#include "platform/http.h"

#include <cerrno>
#include <initializer_list>

namespace corvane::failures {
namespace {

// True when any error in the chain satisfies `pred`.
template <class Pred>
bool anyInChain(const Error& err, Pred pred) {
  for (const Error* e = &err; e != nullptr; e = e->cause()) {
    if (pred(*e)) return true;
  }
  return false;
}

bool hasCurlCode(const Error& err, std::initializer_list<CURLcode> codes) {
  return anyInChain(err, [&](const Error& e) {
    for (CURLcode c : codes) {
      if (e.curlCode() == static_cast<int>(c)) return true;
    }
    return false;
  });
}

bool hasErrno(const Error& err, std::initializer_list<int> errnos) {
  return anyInChain(err, [&](const Error& e) {
    for (int n : errnos) {
      if (e.osErrno() == n) return true;
    }
    return false;
  });
}

// An error raised by the network layer itself (as opposed to a decoder).
bool isNetworkError(const Error& err) {
  return anyInChain(err, [](const Error& e) { return e.curlCode() != 0 || e.osErrno() != 0; });
}

}  // namespace

Error Failure(std::string_view code, std::optional<Error> cause) {
  return Error::failure(std::string(code), std::move(cause));
}

bool certificateError(const Error& err) {
  // Verification failures (unknown issuer, expired, not yet valid, wrong
  // usage, name mismatch) all surface from libcurl as PEER_FAILED_VERIFICATION;
  // the others are failures to load the trust roots or certificate material.
  return hasCurlCode(err, {CURLE_PEER_FAILED_VERIFICATION, CURLE_SSL_CACERT_BADFILE,
                           CURLE_SSL_CERTPROBLEM, CURLE_SSL_ISSUER_ERROR,
                           CURLE_SSL_INVALIDCERTSTATUS, CURLE_SSL_CRL_BADFILE});
}

Error Transport(const Error& err) {
  // Where the exchange failed and what the system said come before libcurl's
  // code: a reset in the middle of a TLS handshake is a lost connection, and
  // a TLS alert in the middle of a transfer is a TLS failure.
  std::string_view code = kNetworkFailed;
  if (err.is(kErrCanceled)) {
    code = kCancelled;
  } else if (err.is(platform::kErrNameLookup) ||
             hasCurlCode(err, {CURLE_COULDNT_RESOLVE_HOST, CURLE_COULDNT_RESOLVE_PROXY})) {
    code = kDnsFailed;
  } else if (err.is(kErrDeadlineExceeded)) {
    code = kTimeout;
  } else if (hasCurlCode(err, {CURLE_OPERATION_TIMEDOUT}) || hasErrno(err, {ETIMEDOUT})) {
    code = kTimeout;
  } else if (certificateError(err)) {
    code = kCertificate;
  } else if (err.is(platform::kErrTlsAlert)) {
    code = kTlsFailed;
  } else if (hasErrno(err, {ECONNREFUSED})) {
    code = kConnectionRefused;
  } else if (hasErrno(err, {ENETUNREACH, EHOSTUNREACH})) {
    code = kNetworkUnreachable;
  } else if (hasErrno(err, {ECONNRESET, ECONNABORTED, EPIPE})) {
    code = kConnectionInterrupted;
  } else if (hasCurlCode(err, {CURLE_SSL_CONNECT_ERROR, CURLE_SSL_CIPHER, CURLE_SSL_SHUTDOWN_FAILED,
                               CURLE_SSL_ENGINE_INITFAILED, CURLE_USE_SSL_FAILED})) {
    code = kTlsFailed;
  } else if (hasCurlCode(err, {CURLE_RECV_ERROR, CURLE_SEND_ERROR, CURLE_GOT_NOTHING,
                               CURLE_PARTIAL_FILE})) {
    code = kConnectionInterrupted;
  }
  return Failure(code, err);
}

std::optional<Error> Status(int httpStatus) {
  if (httpStatus == 429) return Failure(kRateLimited);
  if (httpStatus == 408 || httpStatus == 504) return Failure(kServiceTimeout);
  if (httpStatus >= 500) return Failure(kServiceFailed);
  if (httpStatus >= 300 && httpStatus <= 399) return Failure(kRedirectBlocked);
  if (httpStatus == 405) return Failure(kEndpointMissing);
  if (httpStatus == 413) return Failure(kRequestInvalid);
  return std::nullopt;
}

Error ResponseRead(const Error& err) {
  if (err.is(kErrCanceled) || err.is(kErrDeadlineExceeded) || isNetworkError(err) ||
      hasErrno(err, {ECONNRESET})) {
    return Transport(err);
  }
  return Failure(kResponseInvalid, err);
}

}  // namespace corvane::failures
