// Load figures for corvane-teamd (prints; asserts nothing).
//
//   teamd_load [PEOPLE] [SECONDS]
//
// Starts a real corvane-teamd on a temporary database, fills it with PEOPLE
// people through people.create (default 10000) by a member, then measures
// people.list by the admin (every answer discloses the member's contact
// details, so each one also writes its audit row) with 1 and 16 concurrent
// clients for SECONDS each (default 5), and the start-up time on the filled
// database.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "teamd_fixture.h"

using namespace corvane;
using namespace corvane::teamd::testing;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  std::vector<double> latencies;
  std::size_t failures = 0;
  double seconds = 0;
};

// Takes the figures by value because it sorts them. The rate counts successful requests only,
// divided by the measured wall time.
void print(const char* what, Figures f) {
  std::sort(f.latencies.begin(), f.latencies.end());
  auto pct = [&](double p) {
    if (f.latencies.empty()) return 0.0;
    // With 50 samples p99 gives 49.5, cut to index 49, the slowest one; the cap keeps the index
    // inside the vector.
    return f.latencies[std::min(f.latencies.size() - 1, static_cast<std::size_t>(p * static_cast<double>(f.latencies.size())))];
  };
  std::printf("%-34s %8zu req  %9.1f req/s  p50 %8.2f ms  p95 %8.2f ms  p99 %8.2f ms  failures %zu\n", what,
              f.latencies.size(), static_cast<double>(f.latencies.size()) / f.seconds, pct(0.50), pct(0.95), pct(0.99),
              f.failures);
}

// Runs `clients` threads, each posting `op` with `body()` in a loop for `seconds`
// (or until `total` requests were made when total > 0).
template <class BodyFn>
Figures run(int port, const std::string& token, const std::string& op, int clients, double seconds, std::size_t total,
            BodyFn body) {
  Figures f;
  std::mutex mu;
  std::atomic<std::size_t> issued{0};
  const auto start = Clock::now();
  // Only used when total is 0; the callers that pass a total give 0 seconds.
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      cli.set_read_timeout(120);
      httplib::Headers h{{"Authorization", "Bearer " + token}};
      // Samples stay local to the thread and are merged under mu at the end, so clients do not
      // wait for each other's lock between requests.
      std::vector<double> mine;
      std::size_t failed = 0;
      // With a total, each pass draws a ticket. For 5000 requests and 4 clients, tickets 0 to 4999
      // are sent, then each client draws one more and stops. A failed request has used its ticket
      // and is not repeated.
      while (total > 0 ? issued.fetch_add(1) < total : Clock::now() < end) {
        const auto t0 = Clock::now();
        // body() is called from every client thread at once, so it must be thread-safe. It runs
        // after t0, so building the body is part of the latency.
        auto res = cli.Post("/api/v1/business/" + op, h, body(), "application/json");
        if (res && res->status == 200) {
          mine.push_back(ms(Clock::now() - t0));
        } else {
          ++failed;
        }
      }
      std::lock_guard<std::mutex> lock(mu);
      f.latencies.insert(f.latencies.end(), mine.begin(), mine.end());
      f.failures += failed;
    });
  }
  for (auto& t : threads) t.join();
  // Measured after the joins rather than taken from `seconds`, because requests begun before the
  // end still finish after it.
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t people = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 10000;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
  TempDir dir;
  // The path outlives the first service, so the start-up runs below open the database it filled.
  const auto db = dir.path() / "load.db";
  std::string token;
  {
    Teamd teamd(db);
    if (!teamd.running()) {
      std::fprintf(stderr, "corvane-teamd did not start\n%s", teamd.logText().c_str());
      return 1;
    }
    // The administrator's token is also used after the restarts, to ask the reopened service who
    // is signed in.
    token = bootstrap(teamd);
    createMember(teamd, token, "loadmember", "member-pass-1");
    const std::string memberToken = login(teamd, "loadmember", "member-pass-1");
    std::printf("corvane-teamd load figures (%zu people, %.0f s per run, %u hardware threads)\n", people, seconds,
                std::thread::hardware_concurrency());
    // Shared by both create runs, so the second carries on numbering where the first stopped;
    // atomic because four clients draw from it at once.
    std::atomic<int> seq{0};
    auto create = [&] {
      const int n = seq++;
      // For n = 205 the phone is 13910000205, the company number 5 and the tag number 25.
      // Companies repeat every 200 people and tags every 30, while phone, wechat and email stay
      // distinct.
      return encodeBody(Json{{"name", "负载联系人" + std::to_string(n)}, {"phone", "139" + std::to_string(10000000 + n)},
                             {"wechat", "wx_load_" + std::to_string(n)}, {"email", "load" + std::to_string(n) + "@example.com"},
                             {"company", "公司" + std::to_string(n % 200)}, {"role", "经理"}, {"industry", "制造"},
                             {"tags", {"标签" + std::to_string(n % 30), "负载"}}, {"notes", "用于负载测试的联系人"}});
    };
    // The second run takes the remainder, so an odd count still adds up: 10001 splits into 5000
    // and 5001. With PEOPLE 1 the first total is 0, which falls back to the time rule with 0
    // seconds and sends nothing.
    print("people.create, 1 client", run(teamd.port(), memberToken, "people.create", 1, 0, people / 2, create));
    print("people.create, 4 clients", run(teamd.port(), memberToken, "people.create", 4, 0, people - people / 2, create));
    auto empty = [] { return std::string("{}"); };
    print("people.list, 1 client", run(teamd.port(), token, "people.list", 1, seconds, 0, empty));
    print("people.list, 16 clients", run(teamd.port(), token, "people.list", 16, seconds, 0, empty));
    teamd.stop();
  }
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    Teamd again(db);
    // t0 keeps running after this, so the time to the first answer includes the time to listening.
    const double bound = ms(Clock::now() - t0);
    Reply r = again.request("GET", "/api/v1/auth/me", std::nullopt, token);
    std::printf("start-up on the filled database: %.1f ms to listening, %.1f ms to the first answer (status %d)\n",
                bound, ms(Clock::now() - t0), r.status);
    if (r.status != 200) std::printf("%s\n%s\n", again.banner().c_str(), again.logText().c_str());
  }
  return 0;
}
