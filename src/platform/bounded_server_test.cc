/*
 * Drives a BoundedServer over real loopback sockets, so each limit is judged by what a client
 * sees: the status, the body and whether the connection closes. Each test calls start(), which
 * binds a free port and serves on a second thread, and then talks to port_. Mostly it writes raw
 * bytes, because a normal HTTP client would not send endless heads, half-finished bodies or
 * pipelined requests. TearDown() stops the server before joining that thread.
 */
#include "platform/bounded_server.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/certificate.h"
#include "support/raw_client.h"

namespace corvane::platform {
namespace {

using ::testing::HasSubstr;
using corvane::testing::RawAnswer;
using corvane::testing::RawClient;
using namespace std::chrono_literals;

// A server with small limits and short times, so each bound shows quickly.
class BoundedServerTest : public ::testing::Test {
 protected:
  // Limits, TLS and handlers are all set before the listener thread exists, since the server must
  // be configured before it serves. Binding comes first too, so port_ is known before a test
  // connects.
  void start(ServerLimits limits, const corvane::testing::SelfSignedCertificate* tls = nullptr) {
    server_ = std::make_unique<BoundedServer>(limits);
    if (tls != nullptr) {
      ASSERT_TRUE(server_->useTls(tls->certFile(), tls->keyFile()).has_value());
    }
    // Puts the status in the body, so a test that reads "refused 431" knows the refusal went
    // through the error handler.
    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
      res.set_content("refused " + std::to_string(res.status), "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    });
    server_->Get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("n=" + std::string(req.matches[1]), "text/plain");
    });
    server_->Post("/size", [this](const httplib::Request& req, httplib::Response& res) {
      if (server_->bodyTooLarge(req)) {
        res.status = 413;
        return;
      }
      res.set_content(std::to_string(req.body.size()), "text/plain");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }
  // With 8 threads, more than three quarters busy means at least 7 connections, and from there
  // idleTimeBusy applies.
  static ServerLimits small() {
    ServerLimits l;
    l.maxHeadBytes = 4096;
    l.maxHeadLines = 20;
    l.maxBodyBytes = 100'000;
    l.headTime = 400ms;
    l.requestTime = 800ms;
    l.idleTime = 400ms;
    l.idleTimeBusy = 100ms;
    l.maxRequestsPerConnection = 3;
    l.threads = 8;
    return l;
  }
  // listen_after_bind() blocks until the server stops, so stop() must come before join(). The
  // joinable() check covers a test that has already joined the listener and a start() that ended
  // before creating it.
  void TearDown() override {
    if (server_) server_->stop();
    if (listener_.joinable()) listener_.join();
  }
  // Each header line in extra must bring its own CRLF; the last CRLF added here ends the head.
  static std::string get(int n, const std::string& extra = "") {
    return "GET /n/" + std::to_string(n) + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
  }

  std::unique_ptr<BoundedServer> server_;
  std::thread listener_;
  int port_ = 0;
};

TEST_F(BoundedServerTest, OversizedHeadsAre431AndClose) {
  start(small());
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"too many lines", get(1, [] {
         std::string s;
         // With the request line and Host this makes 32 lines against a limit of 20, yet only
         // about 400 bytes, so the line limit alone can refuse it.
         for (int i = 0; i < 30; ++i) s += "X-Pad-" + std::to_string(i) + ": a\r\n";
         // The next two cases never send a line end, so the byte limit has to act in the middle of
         // a line.
         return s;
       }())},
      {"one endless header line", "GET /n/1 HTTP/1.1\r\nX-Long: " + std::string(10'000, 'a')},
      {"endless request line", "GET /" + std::string(10'000, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient cli(port_);
    cli.send(c.data);
    RawAnswer a = cli.read();
    EXPECT_EQ(a.status, 431);
    EXPECT_EQ(a.body, "refused 431");
    EXPECT_TRUE(cli.closedByPeer());
  }
  // A head just inside both limits is served.
  std::string fine;
  // 17 padding lines, the request line and Host make 19 lines and about 1,900 bytes.
  for (int i = 0; i < 17; ++i) fine += "X-Pad-" + std::to_string(i) + ": " + std::string(100, 'b') + "\r\n";
  RawClient cli(port_);
  cli.send(get(2, fine));
  EXPECT_EQ(cli.read().body, "n=2");
}

TEST_F(BoundedServerTest, BodiesOverTheLimitAre413AsSoonAsPassed) {
  start(small());
  {
    SCOPED_TRACE("chunked, never ending");
    RawClient cli(port_);
    cli.send("POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "2000\r\n" + std::string(0x2000, 'z') + "\r\n";
    // The wire limit is 100,000 + 65,536 = 165,536 bytes. Each chunk takes 8,200 with its framing,
    // so the 21st passes it. No final chunk is sent, so the 413 cannot depend on reaching the end
    // of the body.
    for (int i = 0; i < 40; ++i) cli.send(chunk, 300ms);  // 320 KiB, and the body goes on
    RawAnswer a = cli.read();
    EXPECT_EQ(a.status, 413);
    EXPECT_TRUE(cli.closedByPeer());
  }
  {
    SCOPED_TRACE("chunked, decoded size just over the limit");
    RawClient cli(port_);
    std::string body = "POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 0x186a1 is 100,001. The framing allowance lets this body through the wire limit, so it is
    // the handler's bodyTooLarge() that refuses the one extra byte.
    body += "186a1\r\n" + std::string(100'001, 'z') + "\r\n0\r\n\r\n";
    cli.send(body);
    EXPECT_EQ(cli.read().status, 413);
  }
  {
    SCOPED_TRACE("sized over the limit, body never sent");
    RawClient cli(port_);
    cli.send("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 1500000000\r\n\r\n");
    EXPECT_EQ(cli.read().status, 413);
  }
  {
    SCOPED_TRACE("neither length nor chunks: an empty body, not one read until the connection closes");
    RawClient cli(port_);
    // The second request follows directly, so a server reading the body until close would swallow
    // it.
    cli.send("POST /size HTTP/1.1\r\nHost: x\r\n\r\n" + get(4));
    EXPECT_EQ(cli.read(1s).body, "0");
    EXPECT_EQ(cli.read(1s).body, "n=4");
  }
  {
    SCOPED_TRACE("chunked within the limit, then another request on the same connection");
    RawClient cli(port_);
    cli.send("POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
             "3e8\r\n" + std::string(1000, 'z') + "\r\n0\r\n\r\n" + get(3));
    EXPECT_EQ(cli.read().body, "1000");
    EXPECT_EQ(cli.read().body, "n=3");
  }
}

TEST_F(BoundedServerTest, SlowRequestsAre408AndIdleConnectionsClose) {
  start(small());
  {
    SCOPED_TRACE("head trickled byte by byte");
    RawClient cli(port_);
    const std::string head = get(1, "X-Slow: " + std::string(200, 's') + "\r\n");
    const auto t0 = std::chrono::steady_clock::now();
    // The head is 240 bytes, so at 10 ms each it needs at least 2.4 s against a headTime of 400
    // ms. No single gap is long, so a timeout per read would not catch it.
    for (std::size_t i = 0; i < head.size() && std::chrono::steady_clock::now() - t0 < 3s; ++i) {
      if (cli.send(head.substr(i, 1)) != 1) break;
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(cli.read().status, 408);
    EXPECT_TRUE(cli.closedByPeer());
  }
  {
    SCOPED_TRACE("body never finished");
    RawClient cli(port_);
    // The head is complete and 3 of 100 body bytes arrive, which leaves requestTime to end the
    // wait.
    cli.send("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc");
    EXPECT_EQ(cli.read().status, 408);
  }
  {
    SCOPED_TRACE("kept-alive connection left idle");
    RawClient cli(port_);
    cli.send(get(1));
    EXPECT_EQ(cli.read().body, "n=1");
    EXPECT_TRUE(cli.closedByPeer(2s));
  }
}

TEST_F(BoundedServerTest, PipelinedRequestsAreAnsweredInOrderUpToThePerConnectionCount) {
  start(small());
  RawClient cli(port_);
  // One send carries four requests while the limit is 3, so the fourth must get no answer.
  cli.send(get(1) + get(2) + get(3) + get(4));
  RawAnswer a1 = cli.read(), a2 = cli.read(), a3 = cli.read();
  EXPECT_EQ(a1.body, "n=1");
  EXPECT_EQ(a2.body, "n=2");
  EXPECT_EQ(a3.body, "n=3");
  EXPECT_THAT(a3.head, HasSubstr("Connection: close"));
  EXPECT_EQ(cli.read(1s).status, 0);
  EXPECT_TRUE(cli.closedByPeer());
}

TEST_F(BoundedServerTest, BusyServerShortensIdleTimeSoNewClientsAreServed) {
  ServerLimits l = small();
  l.idleTime = 10s;  // longer than the test: only the busy rule can free the workers
  start(l);
  std::vector<std::unique_ptr<RawClient>> idle;
  // Reading each answer before the next connection opens shows that every client got a worker. The
  // vector keeps the clients open, so only the server can free a worker for the ninth.
  for (int i = 0; i < l.threads; ++i) {
    idle.push_back(std::make_unique<RawClient>(port_));
    idle.back()->send(get(i));
    ASSERT_EQ(idle.back()->read().status, 200);
  }
  RawClient fresh(port_);
  fresh.send(get(99));
  EXPECT_EQ(fresh.read(3s).body, "n=99");
}

TEST_F(BoundedServerTest, StopEndsKeptAliveConnectionsWithoutReadingMore) {
  ServerLimits l = small();
  // Long enough that the close must come from stop() and not from the idle limit.
  l.idleTime = 10s;
  start(l);
  RawClient cli(port_);
  cli.send(get(1));
  ASSERT_EQ(cli.read().body, "n=1");
  server_->stop();
  listener_.join();  // returns only once every connection has closed
  cli.send(get(2));
  EXPECT_EQ(cli.read(1s).status, 0);
}

TEST_F(BoundedServerTest, TlsConnectionsKeepTheSameBounds) {
  corvane::testing::SelfSignedCertificate cert;
  start(small(), &cert);
  httplib::SSLClient cli("127.0.0.1", port_);
  cli.enable_server_certificate_verification(false);
  cli.set_keep_alive(true);
  // Three requests use up a connection's count, so the oversized head below travels on a new one.
  for (int i = 1; i <= 3; ++i) {
    auto res = cli.Get("/n/" + std::to_string(i));
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->body, "n=" + std::to_string(i));
  }
  httplib::Headers many;
  for (int i = 0; i < 30; ++i) many.emplace("X-Pad-" + std::to_string(i), "a");
  auto refused = cli.Get("/n/9", many);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 431);
  // A client that connects and never starts the handshake is let go.
  RawClient silent(port_);
  EXPECT_TRUE(silent.closedByPeer(2s));
}

}  // namespace
}  // namespace corvane::platform
