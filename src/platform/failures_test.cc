/*
 * Checks how failures are turned into coded errors from three inputs: an HTTP status number, a
 * transport error carrying a libcurl result and an OS errno, and an error met while reading a
 * response. The status and transport tests walk tables of cases, while transportError builds the
 * inputs that imitate a failed transfer, so no network is needed. Between them the cases fix the
 * codes, the user-visible text and whether the original error stays reachable as the cause.
 */
#include "platform/failures.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/context.h"

namespace corvane::failures {
namespace {

TEST(FailureTest, TextIsOnlyTheCodeAndTheCauseStaysVisible) {
  const Error cause = Error::sentinel("identity.forbidden", "没有团队成员管理权限");
  const Error f = Failure(kForbidden, cause);
  EXPECT_EQ(f.text(), "[CV_FORBIDDEN]");
  EXPECT_EQ(f.code(), "CV_FORBIDDEN");
  ASSERT_NE(f.cause(), nullptr);
  EXPECT_EQ(f.cause()->text(), "没有团队成员管理权限");
  // The identity was given to the cause, while f has its own code, so this match has to come
  // through the wrapped error.
  EXPECT_TRUE(f.is("identity.forbidden"));

  const Error bare = Failure(kTimeout);
  EXPECT_EQ(bare.text(), "[CV_TIMEOUT]");
  EXPECT_EQ(bare.cause(), nullptr);
}

// The rows sit on the range edges: 299 is no failure, 300 and 399 are blocked redirects, 400 is
// again no failure. An empty result for 401 or 422 is not success; it means the number alone
// settles nothing. 504 must be told apart from the general 5xx case, since 503 and 599 give
// kServiceFailed but 504 gives kServiceTimeout.
TEST(StatusTest, ClassifiesBeforeTheBodyIsRead) {
  const struct {
    int status;
    std::string_view code;  // empty: no failure
  } cases[] = {
      {200, ""},
      {204, ""},
      {299, ""},
      {300, kRedirectBlocked},
      {302, kRedirectBlocked},
      {399, kRedirectBlocked},
      {400, ""},
      {401, ""},
      {403, ""},
      {404, ""},
      {405, kEndpointMissing},
      {408, kServiceTimeout},
      {409, ""},
      {413, kRequestInvalid},
      {422, ""},
      {429, kRateLimited},
      {500, kServiceFailed},
      {502, kServiceFailed},
      {503, kServiceFailed},
      {504, kServiceTimeout},
      {599, kServiceFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const auto got = Status(c.status);
    if (c.code.empty()) {
      // The streamed text is evaluated only when the expectation fails, so an empty result is not
      // dereferenced here.
      EXPECT_FALSE(got.has_value()) << got->text();
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->code(), c.code);
      EXPECT_EQ(got->cause(), nullptr);
    }
  }
}

// The text holds just the libcurl number, for example "curl: (7)" for CURLE_COULDNT_CONNECT, so a
// refused connection can be recognised only from the errno attached beside it.
Error transportError(CURLcode code, int osErrno = 0) {
  return Error::plain("curl: (" + std::to_string(code) + ")").withTransport(code, osErrno);
}

// A cancelled or expired context wins over the libcurl code: a cancellation wrapped in result 28
// is kCancelled, not kTimeout. CURLE_COULDNT_CONNECT alone decides little; its errno selects
// time-out, refused or unreachable, and EACCES falls through to kNetworkFailed.
TEST(TransportTest, RulesApplyInOrder) {
  const struct {
    const char* name;
    Error err;
    std::string_view code;
  } cases[] = {
      {"cancelled", canceledError(), kCancelled},
      {"cancelled during a curl time-out", Error::wrap("curl: (28)", canceledError()).withTransport(CURLE_OPERATION_TIMEDOUT, 0), kCancelled},
      {"cancelled while resolving", Error::wrap("curl: (6)", canceledError()).withTransport(CURLE_COULDNT_RESOLVE_HOST, 0), kCancelled},
      {"dns", transportError(CURLE_COULDNT_RESOLVE_HOST), kDnsFailed},
      {"dns proxy", transportError(CURLE_COULDNT_RESOLVE_PROXY), kDnsFailed},
      {"deadline", deadlineExceededError(), kTimeout},
      {"deadline in a transfer", Error::wrap("curl: (42)", deadlineExceededError()).withTransport(CURLE_ABORTED_BY_CALLBACK, 0), kTimeout},
      {"curl time-out", transportError(CURLE_OPERATION_TIMEDOUT), kTimeout},
      {"connect time-out", transportError(CURLE_COULDNT_CONNECT, ETIMEDOUT), kTimeout},
      {"certificate", transportError(CURLE_PEER_FAILED_VERIFICATION), kCertificate},
      {"roots unreadable", transportError(CURLE_SSL_CACERT_BADFILE), kCertificate},
      {"tls handshake", transportError(CURLE_SSL_CONNECT_ERROR), kTlsFailed},
      {"refused", transportError(CURLE_COULDNT_CONNECT, ECONNREFUSED), kConnectionRefused},
      {"net unreachable", transportError(CURLE_COULDNT_CONNECT, ENETUNREACH), kNetworkUnreachable},
      {"host unreachable", transportError(CURLE_COULDNT_CONNECT, EHOSTUNREACH), kNetworkUnreachable},
      {"reset", transportError(CURLE_RECV_ERROR, ECONNRESET), kConnectionInterrupted},
      {"aborted", transportError(CURLE_SEND_ERROR, ECONNABORTED), kConnectionInterrupted},
      {"broken pipe", transportError(CURLE_SEND_ERROR, EPIPE), kConnectionInterrupted},
      {"nothing", transportError(CURLE_GOT_NOTHING), kConnectionInterrupted},
      {"short body", transportError(CURLE_PARTIAL_FILE), kConnectionInterrupted},
      {"wrapped reset", Error::wrap("outer", transportError(CURLE_RECV_ERROR, ECONNRESET)), kConnectionInterrupted},
      {"other curl", transportError(CURLE_COULDNT_CONNECT, EACCES), kNetworkFailed},
      {"no details", Error::plain("something"), kNetworkFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Error got = Transport(c.err);
    EXPECT_EQ(got.code(), c.code);
    EXPECT_EQ(got.text(), "[" + std::string(c.code) + "]");
    ASSERT_NE(got.cause(), nullptr);
    // The cause is compared with the error passed in, so for the wrapped reset it must read like
    // the outer error, not the inner one.
    EXPECT_EQ(got.cause()->text(), c.err.text());
  }
}

TEST(ResponseReadTest, NetworkTroubleIsTransportOtherwiseInvalid) {
  // This error has neither transport details nor a context error behind it, which is what
  // separates kResponseInvalid from the network cases below.
  const Error decode = Error::plain("json: unexpected end of input").withId("json.decode");
  const Error invalid = ResponseRead(decode);
  EXPECT_EQ(invalid.code(), kResponseInvalid);
  EXPECT_TRUE(invalid.is("json.decode"));

  EXPECT_EQ(ResponseRead(canceledError()).code(), kCancelled);
  EXPECT_EQ(ResponseRead(deadlineExceededError()).code(), kTimeout);
  EXPECT_EQ(ResponseRead(transportError(CURLE_PARTIAL_FILE)).code(), kConnectionInterrupted);
  EXPECT_EQ(ResponseRead(transportError(CURLE_RECV_ERROR, ECONNRESET)).code(), kConnectionInterrupted);
  EXPECT_EQ(ResponseRead(transportError(CURLE_OPERATION_TIMEDOUT)).code(), kTimeout);
}

}  // namespace
}  // namespace corvane::failures
