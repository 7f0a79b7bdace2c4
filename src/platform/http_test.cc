/*
 * Runs HttpClient against servers inside the test process and checks which response, failure code
 * or error id comes back. Requests go through HttpClient::send, and transportCode() turns the
 * result into one string to compare with the codes in failures. FixtureServer speaks well-formed
 * HTTP and counts requests, so a test can show that nothing was sent; RawServer hands over a bare
 * descriptor for early closes, resets and malformed TLS. The getaddrinfo defined here stands in
 * for the C library's in the whole test binary. Proxy variables are process-wide too, and
 * ProxyEnvironment puts them back when its scope ends.
 */
#include "platform/http.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>

#include "platform/failures.h"
#include "support/certificate.h"
#include "support/error_matchers.h"
#include "support/fixture_server.h"

// Names under "slow-lookup.test" take 1.5 s to fail, as under a
// resolver that does not answer; every other name is resolved as usual.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
  using Fn = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  // RTLD_NEXT finds the next definition after this one in the lookup order. Calling getaddrinfo by
  // name would come straight back here and recurse. The static is initialised once, even when
  // several threads look up names together.
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  // The node may legally be null, and a string_view must not be built from a null pointer, so that
  // check comes first. The leading dot means that "team.slow-lookup.test" matches and a bare
  // "slow-lookup.test" does not.
  if (node != nullptr && std::string_view(node).ends_with(".slow-lookup.test")) {
    // 1500 ms lies well beyond the 300 ms and 200 ms limits used with these names, so those limits
    // run out while the lookup is still going on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return EAI_AGAIN;
  }
  return real(node, service, hints, res);
}

namespace corvane::platform {
namespace {

using std::chrono::milliseconds;
using testing::FailsWithId;
using testing::FixtureServer;
using testing::RawServer;
using testing::StopSignal;

constexpr std::size_t kMiB = 1u << 20;

// The nullopt body means no body at all, which is distinct from a body that is present but empty.
HttpRequest get(const std::string& url) { return HttpRequest{"GET", url, {}, std::nullopt}; }

// Gives both outcomes a printable form: an unexpected answer becomes for instance "status 200", so
// a comparison with a failure code fails with the status in its message.
std::string transportCode(const Result<HttpResponse>& r) {
  if (r.has_value()) return "status " + std::to_string(r->status);
  return failures::Transport(r.error()).code();
}

TEST(HttpTransportTest, ClassifiesConnectionFailures) {
  // Generous: a slow resolver must still report the name, not a time-out.
  HttpClient client(HttpOptions{.timeout = milliseconds(30000)});
  const Context ctx = Context::background();

  const auto refused =
      client.send(ctx, get("http://127.0.0.1:" + std::to_string(testing::closedPort()) + "/"));
  EXPECT_EQ(transportCode(refused), failures::kConnectionRefused);

  // The .invalid top-level domain is reserved and never resolves, so this fails in the lookup and
  // not in a connection.
  const auto dns = client.send(ctx, get("http://corvane-test-host.invalid/"));
  EXPECT_EQ(transportCode(dns), failures::kDnsFailed);

  // A listener that answers with nothing but closes the connection.
  RawServer silentClose([](int, const StopSignal&) {});
  EXPECT_EQ(transportCode(client.send(ctx, get(silentClose.url() + "/"))),
            failures::kConnectionInterrupted);

  // One that reads the whole request first, so the close is a clean end of
  // stream rather than a reset. libcurl keeps a handle's last system error
  // across transfers and sets none for an empty reply: the refused
  // connection above must not be lent to this one by the pooled handle.
  RawServer readThenClose([](int fd, const StopSignal&) {
    std::string head;
    char buf[512];
    // A GET without a body ends at the blank line, so the whole request has been consumed when the
    // loop stops. Closing with unread bytes would send a reset instead of a clean end of stream.
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, static_cast<std::size_t>(n));
    }
  });
  // The refusal is repeated because the silentClose exchange came in between: only a refusal
  // directly before the empty reply can show whether its system error is carried over.
  const auto refusedAgain =
      client.send(ctx, get("http://127.0.0.1:" + std::to_string(testing::closedPort()) + "/"));
  EXPECT_EQ(transportCode(refusedAgain), failures::kConnectionRefused);
  EXPECT_EQ(transportCode(client.send(ctx, get(readThenClose.url() + "/"))),
            failures::kConnectionInterrupted);
}

TEST(HttpTransportTest, TimeOutsAndCancellation) {
  FixtureServer srv;
  srv.on("GET", "/stall", [&](const httplib::Request&, httplib::Response& res) {
    srv.stall();
    res.status = 200;
  });
  const std::string url = srv.url() + "/stall";

  // The client's own whole-exchange limit.
  HttpClient quick(HttpOptions{.timeout = milliseconds(300)});
  const auto own = quick.send(Context::background(), get(url));
  ASSERT_FALSE(own.has_value());
  EXPECT_EQ(transportCode(own), failures::kTimeout);

  // The caller's deadline, reported with its own identity.
  HttpClient patient(HttpOptions{.timeout = milliseconds(60000)});
  // The client's own limit is 60 s here, so the 300 ms deadline of the Context is what ends the
  // exchange.
  const auto late = patient.send(Context::background().withTimeout(milliseconds(300)), get(url));
  // The same failure is checked in two ways: the error keeps the id of the expired deadline, and
  // it is still classified as a time-out.
  ASSERT_THAT(late, FailsWithId(kErrDeadlineExceeded));
  EXPECT_EQ(transportCode(late), failures::kTimeout);

  // Cancellation while the server stalls.
  const Context cancellable = Context::background().withCancel();
  std::thread canceller([&] {
    // The pause gives send() time to get under way, so that the cancellation interrupts a running
    // exchange instead of being found at the start.
    std::this_thread::sleep_for(milliseconds(200));
    cancellable.cancel();
  });
  const auto cancelled = patient.send(cancellable, get(url));
  // Joined before the assertion, because a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable terminates the process.
  canceller.join();
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_EQ(transportCode(cancelled), failures::kCancelled);

  // Cancelled and past its deadline: cancellation wins, nothing is sent.
  const std::size_t before = srv.requestCount();
  const Context both = Context::background().withTimeout(milliseconds(1)).withCancel();
  // 5 ms outlasts the 1 ms deadline, so the deadline has passed before cancel() is called and both
  // conditions hold when send() starts.
  std::this_thread::sleep_for(milliseconds(5));
  both.cancel();
  EXPECT_EQ(transportCode(patient.send(both, get(url))), failures::kCancelled);
  EXPECT_EQ(srv.requestCount(), before);
}

TEST(HttpTransportTest, VerifiesCertificates) {
  FixtureServer tls(FixtureServer::Scheme::kHttps);
  tls.on("GET", "/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("fine", "text/plain");
  });
  const Context ctx = Context::background();

  HttpClient systemRoots(HttpOptions{.timeout = milliseconds(5000)});
  const auto untrusted = systemRoots.send(ctx, get(tls.url() + "/ok"));
  EXPECT_EQ(transportCode(untrusted), failures::kCertificate);
  // The certificate is rejected during the handshake, before any HTTP request is written, so the
  // server has none to count.
  EXPECT_EQ(tls.requestCount(), 0u);

  // The same server is fine once its certificate is trusted.
  HttpClient trusting(HttpOptions{.timeout = milliseconds(5000), .caFile = tls.caFile()});
  const auto trusted = trusting.send(ctx, get(tls.url() + "/ok"));
  ASSERT_TRUE(trusted.has_value()) << trusted.error().text();
  EXPECT_EQ(trusted->status, 200);
  EXPECT_EQ(trusted->body, "fine");

  // TLS spoken to a plain HTTP server.
  FixtureServer plain;
  // The URL is put together by hand to pair the https scheme with the port of a server that speaks
  // plain HTTP.
  const std::string httpsToPlain = "https://127.0.0.1:" + std::to_string(plain.port()) + "/";
  EXPECT_EQ(transportCode(trusting.send(ctx, get(httpsToPlain))), failures::kTlsFailed);
}

TEST(HttpTransportTest, RedirectsAreReturnedNotFollowed) {
  // Declared before origin, whose handler refers to it: locals are destroyed in reverse order, so
  // target outlives that handler. Being a separate server, it would count a request if the
  // redirect were followed.
  FixtureServer target;
  FixtureServer origin;
  origin.on("POST", "/api/v1/auth/login", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", target.url() + "/stolen");
  });
  HttpClient client;
  const auto r = client.send(Context::background(),
                             {"POST", origin.url() + "/api/v1/auth/login",
                              {{"Content-Type", "application/json"}}, "{\"password\":\"x\"}\n"});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->status, 302);
  // The server sent "Location" and the lookup asks for "location", so this also needs header names
  // to match without regard to case.
  EXPECT_EQ(findHeader(r->headers, "location"), target.url() + "/stolen");
  EXPECT_EQ(target.requestCount(), 0u);
}

TEST(HttpTransportTest, ErrorBodiesAreCutAtTheLimit) {
  FixtureServer srv;
  const std::string big(3 * kMiB, 'x');
  srv.on("GET", "/huge-error", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 400;
    res.set_content(big, "text/html");
  });
  srv.on("GET", "/exact-error", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    // Exactly 1,048,576 bytes, the boundary case: a body that just fits must come back whole and
    // without an error.
    res.set_content(big.substr(0, kMiB), "text/html");
  });
  srv.on("GET", "/huge-success", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/json");
  });
  HttpClient client;
  const Context ctx = Context::background();

  const auto cut = client.send(ctx, get(srv.url() + "/huge-error"));
  ASSERT_TRUE(cut.has_value()) << cut.error().text();
  EXPECT_EQ(cut->status, 400);
  // Of the 3,145,728 bytes sent, 1,048,576 are kept. Cutting is not a failure, so the result still
  // has its status and bodyError stays empty.
  EXPECT_EQ(cut->body.size(), kMiB);
  EXPECT_FALSE(cut->bodyError.has_value());

  const auto exact = client.send(ctx, get(srv.url() + "/exact-error"));
  ASSERT_TRUE(exact.has_value()) << exact.error().text();
  EXPECT_EQ(exact->body.size(), kMiB);
  EXPECT_FALSE(exact->bodyError.has_value());

  const auto whole = client.send(ctx, get(srv.url() + "/huge-success"));
  ASSERT_TRUE(whole.has_value()) << whole.error().text();
  // The limit applies to error statuses only: the same 3 MiB under a 200 arrive complete.
  EXPECT_EQ(whole->body, big);

  // The connection stopped mid-body is not reused by mistake.
  const auto after = client.send(ctx, get(srv.url() + "/exact-error"));
  ASSERT_TRUE(after.has_value()) << after.error().text();
  EXPECT_EQ(after->status, 404);
}

TEST(HttpTransportTest, SendsExactlyTheGivenHeadersAndBody) {
  FixtureServer srv;
  srv.fallback([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  HttpClient client;
  const Context ctx = Context::background();
  // A binary body, larger than libcurl's "Expect: 100-continue" threshold.
  std::string body = std::string("{\"a\":\"\0\xff\"}", 11) + std::string(2 * kMiB, 'y') + "\n";

  ASSERT_TRUE(client.send(ctx, get(srv.url() + "/api/v1/auth/me")).has_value());
  ASSERT_TRUE(client.send(ctx, {"POST", srv.url() + "/api/v1/business/people.create",
                                {{"Content-Type", "application/json"},
                                 {"Authorization", "Bearer tok"}},
                                body})
                  .has_value());
  ASSERT_TRUE(client.send(ctx, {"POST", srv.url() + "/api/v1/auth/logout",
                                {{"Authorization", "Bearer tok"}}, std::nullopt})
                  .has_value());
  ASSERT_TRUE(client.send(ctx, {"PATCH", srv.url() + "/api/v1/team/members/role",
                                {{"Content-Type", "application/json"}}, "{}\n"})
                  .has_value());
  ASSERT_TRUE(client.send(ctx, {"DELETE", srv.url() + "/x", {}, std::nullopt}).has_value());

  const auto reqs = srv.requests();
  ASSERT_EQ(reqs.size(), 5u);
  // Header names are case-insensitive, so they are lowered before comparison. Being a set, the
  // result shows which names were sent but not whether one was sent twice.
  const auto names = [](const testing::RecordedRequest& r) {
    std::set<std::string> out;
    for (const auto& [k, v] : r.headers) {
      std::string lower = k;
      // std::tolower is undefined for negative values other than EOF, which a plain char above
      // 0x7f can be; hence the cast to unsigned char.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.insert(lower);
    }
    return out;
  };
  using Names = std::set<std::string>;

  EXPECT_EQ(reqs[0].method, "GET");
  // The exact set matters: libcurl adds an Accept header of its own unless told not to, and that
  // would show up here.
  EXPECT_EQ(names(reqs[0]), (Names{"host"}));

  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].path, "/api/v1/business/people.create");
  // The absence of "expect" is the point of the large body: no 100-continue handshake is announced
  // even for more than 2 MiB.
  EXPECT_EQ(names(reqs[1]), (Names{"host", "content-type", "authorization", "content-length"}));
  EXPECT_EQ(reqs[1].header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[1].header("Authorization"), "Bearer tok");
  // Both sides are compared by length and bytes, so the embedded NUL does not end the comparison
  // early.
  EXPECT_EQ(reqs[1].body, body);

  EXPECT_EQ(reqs[2].method, "POST");
  // No content-type appears although this is a POST; libcurl would otherwise label a form post by
  // itself.
  EXPECT_EQ(names(reqs[2]), (Names{"host", "authorization", "content-length"}));
  // A POST without a body must still state a length of zero, so that the server does not have to
  // guess whether one follows.
  EXPECT_EQ(reqs[2].header("Content-Length"), "0");
  EXPECT_EQ(reqs[2].body, "");

  EXPECT_EQ(reqs[3].method, "PATCH");
  EXPECT_EQ(reqs[3].body, "{}\n");
  EXPECT_EQ(reqs[4].method, "DELETE");
}

TEST(HttpTransportTest, RefusesRequestsThatCannotBeBuilt) {
  FixtureServer srv;
  HttpClient client;
  const Context ctx = Context::background();
  // In order: empty, no scheme, a path only, two schemes other than http and https, and an IPv6
  // literal whose bracket is never closed.
  for (const std::string url : {"", "not a url", "/api/v1/auth/me", "ftp://127.0.0.1/x",
                                "file:///etc/passwd", "http://[::1/x"}) {
    SCOPED_TRACE(url);
    const auto r = client.send(ctx, get(url));
    EXPECT_THAT(r, FailsWithId(kErrBadRequestURL));
  }
  // A header value that would smuggle in another header, or a bad method.
  const auto smuggled = client.send(
      ctx, {"GET", srv.url() + "/", {{"Authorization", "Bearer a\r\nX-Admin: 1"}}, std::nullopt});
  EXPECT_THAT(smuggled, FailsWithId(kErrBadRequest));
  const auto method = client.send(ctx, {"GET /x HTTP/1.1\r\n", srv.url() + "/", {}, std::nullopt});
  EXPECT_THAT(method, FailsWithId(kErrBadRequest));
  // The last two requests named this server, so a count of zero shows that they were refused
  // before anything was sent.
  EXPECT_EQ(srv.requestCount(), 0u);
}

TEST(HttpTransportTest, BrokenBodyAfterTheHeadIsABodyError) {
  // Promises 100 bytes, sends 10, then resets the connection.
  RawServer srv([](int fd, const StopSignal&) {
    char buf[4096];
    (void)::recv(fd, buf, sizeof buf, 0);
    testing::writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    // Lingering switched on with zero seconds makes the closing of the socket send a reset instead
    // of an orderly end of stream.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  });
  HttpClient client;
  const auto r = client.send(Context::background(), get(srv.url() + "/"));
  // The head arrived in full, so the result counts as a response with its status; the broken
  // transfer is reported in bodyError and not as the error of send().
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->status, 200);
  ASSERT_TRUE(r->bodyError.has_value());
  EXPECT_EQ(failures::ResponseRead(*r->bodyError).code(), failures::kConnectionInterrupted);
}

TEST(HttpTransportTest, StreamsSuccessBodies) {
  FixtureServer srv;
  // 5,242,887 bytes: more than the limit for error bodies, and not a whole number of MiB.
  const std::string big(5 * kMiB + 7, 'z');
  srv.on("GET", "/image", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/octet-stream");
  });
  srv.on("GET", "/missing", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content(R"({"error":"不存在"})", "application/json");
  });
  HttpClient client;
  const Context ctx = Context::background();

  std::size_t received = 0;
  // The receiver gets the body piece by piece and returns true to go on. The pieces may have any
  // size, so only their sum is compared.
  const auto whole = client.send(ctx, get(srv.url() + "/image"), [&](std::string_view chunk) {
    received += chunk.size();
    return true;
  });
  ASSERT_TRUE(whole.has_value()) << whole.error().text();
  EXPECT_EQ(received, big.size());
  // Bytes handed to the receiver are not also collected in the response.
  EXPECT_TRUE(whole->body.empty());
  EXPECT_FALSE(whole->bodyError.has_value());

  const auto stopped = client.send(ctx, get(srv.url() + "/image"),
                                   [](std::string_view) { return false; });
  ASSERT_TRUE(stopped.has_value()) << stopped.error().text();
  ASSERT_TRUE(stopped->bodyError.has_value());
  // Returning false ends the transfer after the head was read, so the status is kept and the stop
  // appears as a body error with its own id.
  EXPECT_TRUE(stopped->bodyError->is(kErrReceiverStopped));

  bool called = false;
  const auto refusal = client.send(ctx, get(srv.url() + "/missing"), [&](std::string_view) {
    called = true;
    return true;
  });
  ASSERT_TRUE(refusal.has_value()) << refusal.error().text();
  // An error answer bypasses the receiver: a caller writing an image somewhere never gets the
  // error text mixed in, and finds it in the response body.
  EXPECT_FALSE(called);
  EXPECT_EQ(refusal->body, R"({"error":"不存在"})");
}

TEST(HttpTransportTest, ConcurrentRequestsReuseConnections) {
  FixtureServer srv;
  srv.on("POST", "/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.body, "text/plain");
  });
  HttpClient client;
  const Context ctx = Context::background();

  // Sequential requests share one connection.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(client.send(ctx, {"POST", srv.url() + "/echo", {}, "x"}).has_value());
  }
  std::set<int> ports;
  // A new connection from the client gets a new source port, so four requests from a single port
  // mean that one connection carried them all.
  for (const auto& r : srv.requests()) ports.insert(r.remotePort);
  EXPECT_EQ(ports.size(), 1u);

  // Many threads at once each get their own answer.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run. The captures by
    // reference stay valid because the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // Texts such as "3-7" are unique among the 80 requests, so an answer delivered to the
        // wrong thread is noticed.
        const std::string body = std::to_string(t) + "-" + std::to_string(i);
        const auto r = client.send(ctx, {"POST", srv.url() + "/echo", {}, body});
        // A failed request counts as a mismatch too, and the short circuit keeps the body of a
        // failed result from being touched.
        if (!r || r->body != body) mismatches.fetch_add(1);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// A TLS server on a raw socket that does `act` with the accepted connection
// once its handshake is done (or, for `handshake == false`, instead of it).
struct TlsFault {
  const char* name;
  // When false, act gets an SSL object on which no handshake has been run, and works on the
  // descriptor alone.
  bool handshake;
  // A plain function pointer, so only lambdas without captures can fill it; whatever they need
  // comes in as arguments.
  void (*act)(int fd, SSL* ssl);
  // A view that owns nothing: the text behind it must outlive the table.
  std::string_view want;
};

// Consumes the request through its blank line so that the fault which follows falls after the
// request was sent. It returns quietly when the connection ends or fails first.
void readRequestHead(SSL* ssl) {
  char buf[4096];
  std::string got;
  while (got.find("\r\n\r\n") == std::string::npos) {
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

// Sends nothing itself: it only sets the option that turns the later closing of the descriptor
// into a reset.
void resetNow(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

TEST(HttpTransportTest, ClassifiesFailuresByWhereTheyHappen) {
  const testing::SelfSignedCertificate cert;
  const TlsFault faults[] = {
      {"reset during the TLS handshake", false,
       [](int fd, SSL*) {
         char hello[8192];
         pollfd p{fd, POLLIN, 0};
         // Waiting for the client's first bytes places the reset inside the handshake. The 5 s
         // bound keeps the server thread from hanging if the client never speaks.
         if (::poll(&p, 1, 5000) > 0) (void)::read(fd, hello, sizeof hello);
         resetNow(fd);
       },
       failures::kConnectionInterrupted},
      {"plain text answered to a TLS client", false,
       [](int fd, SSL*) {
         // Read the greeting first: closing with it unread would reset.
         char hello[8192];
         pollfd p{fd, POLLIN, 0};
         if (::poll(&p, 1, 5000) > 0) (void)::read(fd, hello, sizeof hello);
         const std::string_view answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
         (void)::write(fd, answer.data(), answer.size());
         // Keeps the connection open while the client reads the plain text, so that it fails on
         // the content and not on a close.
         std::this_thread::sleep_for(milliseconds(300));
       },
       failures::kTlsFailed},
      {"corrupt record during the transfer (the client answers with an alert)", true,
       [](int fd, SSL* ssl) {
         readRequestHead(ssl);
         // The last of the five leading bytes, 48, equals the number of filler bytes after them.
         // The record goes straight to the descriptor, past the SSL object, so it was never
         // encrypted with the session's keys and the client cannot authenticate it.
         unsigned char record[5 + 48] = {0x17, 0x03, 0x03, 0x00, 48};
         // The cast keeps the low eight bits: i = 5 gives 185, and i = 7 gives 259, stored as 3.
         for (std::size_t i = 5; i < sizeof record; ++i) record[i] = static_cast<unsigned char>(i * 37);
         (void)::write(fd, record, sizeof record);
         std::this_thread::sleep_for(milliseconds(300));
       },
       failures::kTlsFailed},
      {"reset during the transfer", true,
       [](int fd, SSL* ssl) {
         readRequestHead(ssl);
         const std::string_view head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart";
         SSL_write(ssl, head.data(), static_cast<int>(head.size()));
         resetNow(fd);
       },
       failures::kConnectionInterrupted},
      {"reset before the answer", true,
       [](int fd, SSL* ssl) {
         readRequestHead(ssl);
         resetNow(fd);
       },
       failures::kConnectionInterrupted},
  };
  for (const TlsFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Server and client are built anew for each row, so no pooled connection or leftover handle
    // state passes from one fault to the next.
    RawServer server([&](int fd, const StopSignal&) {
      SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_file(ctx, cert.certFile().c_str(), SSL_FILETYPE_PEM);
      SSL_CTX_use_PrivateKey_file(ctx, cert.keyFile().c_str(), SSL_FILETYPE_PEM);
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      // Without a handshake, act runs at once and SSL_accept is skipped. With one, act runs only
      // if the handshake succeeded.
      if (!fault.handshake || SSL_accept(ssl) == 1) fault.act(fd, ssl);
      // SSL_free sends no closing alert and, after SSL_set_fd, leaves the descriptor open, so the
      // way the connection ends is decided by act and the later close.
      SSL_free(ssl);
      SSL_CTX_free(ctx);
    });
    HttpClient client(HttpOptions{.timeout = milliseconds(10000), .caFile = cert.certFile()});
    const auto r = client.send(Context::background(),
                               get("https://127.0.0.1:" + std::to_string(server.port()) + "/"));
    ASSERT_FALSE(r.has_value()) << "status " << r->status;
    EXPECT_EQ(transportCode(r), fault.want) << r.error().text();
  }

  // Out of time while the name is still being looked up is the lookup's
  // failure; out of time on a connection to an address is a time-out.
  HttpClient quick(HttpOptions{.timeout = milliseconds(300)});
  const auto lookup = quick.send(Context::background(), get("http://team.slow-lookup.test/"));
  ASSERT_FALSE(lookup.has_value());
  EXPECT_EQ(transportCode(lookup), failures::kDnsFailed) << lookup.error().text();
  // Here the Context's 200 ms run out before the client's 300 ms, so the same classification is
  // checked for the caller's deadline.
  const auto deadline = quick.send(Context::background().withTimeout(milliseconds(200)),
                                   get("http://team.slow-lookup.test/"));
  ASSERT_FALSE(deadline.has_value());
  EXPECT_EQ(transportCode(deadline), failures::kDnsFailed) << deadline.error().text();
  // Accepts and stays silent for up to 5 s, far beyond the client's 300 ms, so the limit expires
  // on an established connection.
  RawServer silent([](int, const StopSignal& stop) { stop.wait(milliseconds(5000)); });
  const auto slow = quick.send(Context::background(), get(silent.url() + "/"));
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(transportCode(slow), failures::kTimeout) << slow.error().text();
}

// Sets proxy variables for one scope and restores what was there before.
class ProxyEnvironment {
 public:
  // All seven names are saved and cleared first, then five are set. no_proxy and NO_PROXY stay
  // unset, so an exemption inherited from the environment cannot be what keeps loopback requests
  // direct.
  explicit ProxyEnvironment(const std::string& proxy) {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      // The value is copied because the pointer from getenv may not survive the changes below.
      // nullopt records "not set", which differs from set to an empty text.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::unsetenv(name);
    }
    // HTTP_PROXY in capitals is left out because libcurl deliberately ignores it and reads only
    // the lower-case form for http.
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
      ::setenv(name, proxy.c_str(), 1);
    }
  }
  // Variables that were set get their old value back, even an empty one; those that were absent
  // are removed again.
  ~ProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                                           "all_proxy",  "no_proxy",    "NO_PROXY"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HttpTransportTest, LoopbackRequestsNeverGoThroughAProxy) {
  // The proxy logs whatever reaches it.
  FixtureServer proxy;
  proxy.fallback([](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    // The two servers answer with different texts, so the body alone tells which of them handled a
    // request.
    res.set_content("via proxy", "text/plain");
  });
  FixtureServer service;
  service.on("POST", "/api/v1/auth/login", [](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content("direct", "text/plain");
  });
  // Must stand before the requests, and is declared before the client so that the variables are
  // restored only after the client is gone.
  ProxyEnvironment env(proxy.url());
  HttpClient client(HttpOptions{.timeout = milliseconds(10000)});
  const std::string port = std::to_string(service.port());
  // The mixed-case spelling checks that the host name is recognised as loopback whatever its case.
  for (const std::string host : {"127.0.0.1", "localhost", "LocalHost"}) {
    SCOPED_TRACE(host);
    HttpRequest login{"POST", "http://" + host + ":" + port + "/api/v1/auth/login",
                      {{"Authorization", "Bearer tok-secret"}}, R"({"password":"pw"})"};
    const auto r = client.send(Context::background(), login);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->body, "direct");
  }
  EXPECT_EQ(proxy.requestCount(), 0u);
  EXPECT_EQ(service.requestCount(), 3u);

  // Any other host still uses the platform's proxy.
  const auto remote = client.send(Context::background(), get("http://team.corvane.test/x"));
  ASSERT_TRUE(remote.has_value()) << remote.error().text();
  EXPECT_EQ(remote->body, "via proxy");
  EXPECT_EQ(proxy.requestCount(), 1u);
}

}  // namespace
}  // namespace corvane::platform
