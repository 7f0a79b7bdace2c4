// Figures for corvane-teamd under hostile clients (prints; asserts nothing).
//
//   teamd_hostile
//
// Starts a real corvane-teamd (CORVANE_TEAMD_BINARY selects another build) on
// a temporary database and measures, each part bounded in time:
//   - latency of GET /api/v1/setup/status on a fresh connection while N
//     clients (N = 32, 200) hold connections open, half trickling a request
//     head that never ends and half kept alive after one request;
//   - peak resident memory of the service during a chunked-body flood and a
//     header-line flood (4 connections each, 256 MiB / 64 MiB offered);
//   - sign-in latency of one member while another member floods
//     password/change from 32 connections.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/raw_client.h"
#include "teamd_fixture.h"

using namespace corvane;
using namespace corvane::teamd::testing;
using corvane::testing::RawClient;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Fractional milliseconds as a double, so answers faster than 1 ms do not round to zero.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const std::string kStatus = "GET /api/v1/setup/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

void printLatencies(const char* what, std::vector<double> v, int failures) {
  std::sort(v.begin(), v.end());
  // Nearest-rank pick from the sorted samples: the index is p times the count, cut to a whole
  // number and capped at the last one. With 10 samples p50 reads index 5 and p95 reads 9.5 cut to
  // 9, the largest. The empty test also keeps size() - 1 from wrapping around.
  auto pct = [&](double p) { return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))]; };
  std::printf("%-58s n=%3zu  p50 %8.1f ms  p95 %8.1f ms  max %8.1f ms  failed %d\n", what, v.size(), pct(0.5), pct(0.95),
              v.empty() ? 0.0 : v.back(), failures);
}

// Opens the crowd first, keeps half of it trickling from a second thread, then times up to 20
// fresh connections one after another while the crowd stays connected.
void slowClients(Teamd& teamd, int n) {
  std::vector<std::unique_ptr<RawClient>> crowd;
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    crowd.push_back(std::make_unique<RawClient>(teamd.port()));
    // Even clients send only the request line, so their head stays open; odd ones send a complete
    // request whose answer is not read here.
    crowd.back()->send(i % 2 == 0 ? std::string("GET /api/v1/setup/status HTTP/1.1\r\n") : kStatus);
  }
  const double connectMs = ms(Clock::now() - t0);
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      // The step of 2 must match the i % 2 test above, so that just the unfinished heads grow.
      // This thread indexes crowd without a lock, so crowd must not change until trickle is
      // joined.
      for (std::size_t i = 0; i < crowd.size(); i += 2) crowd[i]->send("X", 5ms);
      std::this_thread::sleep_for(500ms);
    }
  });
  std::this_thread::sleep_for(500ms);
  std::vector<double> lat;
  int failed = 0;
  // The deadline is tested only before a sample starts; one begun just before it still runs to its
  // end.
  const auto until = Clock::now() + 40s;
  for (int i = 0; i < 20 && Clock::now() < until; ++i) {
    // The clock starts before the connection is made, so a slow accept counts towards the latency.
    const auto s = Clock::now();
    RawClient c(teamd.port());
    c.send(kStatus);
    if (c.read(30s).status == 200) lat.push_back(ms(Clock::now() - s));
    else ++failed;
    std::this_thread::sleep_for(50ms);
  }
  // The flag must be set before the join, or the trickle loop would never end; the join must come
  // before crowd goes out of scope.
  done = true;
  trickle.join();
  char what[96];
  std::snprintf(what, sizeof what, "setup/status with %d slow clients (connect %.0f ms)", n, connectMs);
  printLatencies(what, lat, failed);
}

// Four threads push `piece` after `head` while a watcher thread polls the service's resident
// memory, which gives the figures before, at the peak of and after the flood.
void flood(Teamd& teamd, const char* what, const std::string& head, const std::string& piece, std::size_t total) {
  const long before = corvane::testing::rssKiB(teamd.pid());
  std::atomic<long> peak{0};
  std::atomic<bool> done{false};
  std::thread watch([&] {
    while (!done) {
      // Only this thread writes peak, so the separate load and store lose no update. A spike that
      // rises and falls between two polls 20 ms apart can go unseen.
      peak = std::max(peak.load(), corvane::testing::rssKiB(teamd.pid()));
      std::this_thread::sleep_for(20ms);
    }
  });
  std::vector<std::thread> senders;
  std::atomic<std::size_t> accepted{0};
  const auto t0 = Clock::now();
  for (int c = 0; c < 4; ++c) {
    senders.emplace_back([&] {
      RawClient cli(teamd.port());
      cli.send(head);
      const auto until = Clock::now() + 20s;
      // Each connection offers a quarter of the total in whole pieces. For 256 MiB that is 64 MiB,
      // reached after 1024 chunks of 65,545 bytes.
      for (std::size_t sent = 0; sent < total / 4 && Clock::now() < until;) {
        const std::size_t n = cli.send(piece, 1000ms);
        // A short count ends this sender, and the bytes of the incomplete piece are not added to
        // accepted.
        if (n != piece.size()) break;
        sent += n;
        accepted += n;
      }
      // Neither the zero chunk nor the blank line that would end the request has been sent, so
      // this waits for whatever the service answers on its own.
      cli.read(2s);
    });
  }
  for (auto& t : senders) t.join();
  // The watcher stops only after the senders are joined, so the peak covers the whole flood.
  done = true;
  watch.join();
  std::this_thread::sleep_for(300ms);
  std::printf("%-58s RSS %6ld MiB before, peak %6ld MiB, %6ld MiB after; %6zu MiB taken in %.1f s\n", what,
              before / 1024, peak.load() / 1024, corvane::testing::rssKiB(teamd.pid()) / 1024, accepted.load() >> 20,
              std::chrono::duration<double>(Clock::now() - t0).count());
}

void signInDuringPasswordFlood(Teamd& teamd) {
  const std::string admin = bootstrap(teamd);
  createMember(teamd, admin, "flooder", "flooder-pass-1");
  createMember(teamd, admin, "realuser", "realuser-pass-1");
  const std::string flooder = login(teamd, "flooder", "flooder-pass-1");
  std::atomic<bool> done{false};
  std::atomic<int> answers{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < 32; ++i) {
    flood.emplace_back([&, i] {
      httplib::Client cli("127.0.0.1", teamd.port());
      cli.set_keep_alive(true);
      cli.set_read_timeout(60);
      // All 32 connections carry the same token, so the load comes from a single account.
      httplib::Headers h{{"Authorization", "Bearer " + flooder}};
      for (int n = 0; !done; ++n) {
        // Each guess differs, so no two requests carry the same password: connection 3 sends
        // guess-300004 as its fifth, and numbers stay apart while n is below 100000.
        cli.Post("/api/v1/auth/password/change", h,
                 encodeBody(Json{{"currentPassword", "guess-" + std::to_string(i * 100000 + n)}, {"newPassword", "whatever-new-1"}}),
                 "application/json");
        ++answers;
      }
    });
  }
  std::this_thread::sleep_for(500ms);
  std::vector<double> lat;
  int failed = 0;
  const auto until = Clock::now() + 60s;
  for (int i = 0; i < 10 && Clock::now() < until; ++i) {
    const auto s = Clock::now();
    if (!login(teamd, "realuser", "realuser-pass-1").empty()) lat.push_back(ms(Clock::now() - s));
    else ++failed;
  }
  done = true;
  for (auto& t : flood) t.join();
  printLatencies("sign-in while a member floods password/change (32 conns)", lat, failed);
  std::printf("%-58s %d answers\n", "  password/change answers during that time", answers.load());
}

}  // namespace

int main() {
  std::printf("corvane-teamd under hostile clients (%u hardware threads)\n", std::thread::hardware_concurrency());
  {
    // Each part has its own directory and service, so load from one does not colour the next. The
    // directory is declared first and therefore destroyed after the service that uses it.
    TempDir dir;
    Teamd teamd(dir.path() / "first.db");
    // The first sign-ins with unknown names: the first used to make the stand-in hash.
    for (int i = 0; i < 3; ++i) {
      const auto s = Clock::now();
      teamd.request("POST", "/api/v1/auth/login", Json{{"username", "nobody" + std::to_string(i)}, {"password", "whatever-1"}});
      std::printf("sign-in with an unknown name #%d%-29s %8.1f ms\n", i + 1, "", ms(Clock::now() - s));
    }
  }
  for (int n : {32, 200}) {
    TempDir dir;
    Teamd teamd(dir.path() / "slow.db");
    if (!teamd.running()) return 1;
    slowClients(teamd, n);
  }
  {
    TempDir dir;
    Teamd teamd(dir.path() / "flood.db");
    // Chunk lengths are hexadecimal: 10000 is 0x10000, or 65,536 bytes, and must equal the payload
    // length that follows.
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    flood(teamd, "chunked flood to auth/login (4 x 64 MiB)",
          "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", chunk,
          std::size_t{256} << 20);
    std::string lines;
    // 1024 differently named header lines, about 63 KiB a piece. The head passed below has no
    // blank line, so these lines continue it.
    for (int i = 0; i < 1024; ++i) lines += "X-Pad-" + std::to_string(i) + ": " + std::string(50, 'p') + "\r\n";
    flood(teamd, "header-line flood (4 x 16 MiB)", "GET /api/v1/setup/status HTTP/1.1\r\nHost: 127.0.0.1\r\n", lines,
          std::size_t{64} << 20);
  }
  {
    TempDir dir;
    Teamd teamd(dir.path() / "hash.db");
    signInDuringPasswordFlood(teamd);
  }
  return 0;
}
