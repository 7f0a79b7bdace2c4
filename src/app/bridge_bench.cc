// Round trip of one bound operation over the browser shell: the page's fetch
// to /bridge/GetDatabaseStatus, dispatch through the operation table and the
// JSON answer, with 1 and 16 callers at once. Prints the median and the 99th
// percentile of the per-call latency.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "app/app.h"
#include "shell/serve.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds no token and accepts every write, which keeps the measurement away from a real credential
// store.
class NoStore : public corvane::identity::TokenStore {
 public:
  corvane::Result<std::string> Get() override { return std::string(); }
  corvane::Status Set(std::string_view) override { return corvane::ok(); }
  corvane::Status Delete() override { return corvane::ok(); }
};

void BM_BridgeRoundTrip(benchmark::State& state) {
  const int callers = static_cast<int>(state.range(0));
  constexpr int kCalls = 2000;

  corvane::app::AppOptions options;
  options.loadAddress = []() -> corvane::Result<std::string> { return std::string("http://127.0.0.1:1"); };
  options.makeStore = [](const std::string&) -> std::shared_ptr<corvane::identity::TokenStore> {
    return std::make_shared<NoStore>();
  };
  corvane::app::App app(options);
  app.startup(corvane::Context::background());
  corvane::app::OperationTable table;
  app.bindOperations(table);
  // Declared after `app` and `table`, so it is destroyed before the objects its requests are
  // dispatched to.
  auto shell = corvane::shell::BrowserShell::start(table, corvane::shell::ServeOptions{});
  if (!shell) {
    state.SkipWithError(shell.error().text().c_str());
    return;
  }
  const int port = (*shell)->port();
  const std::string token = (*shell)->token();

  std::vector<double> micros;
  for (auto _ : state) {
    // Each thread appends to its own inner vector, so no lock disturbs the timing; the outer one
    // is not resized while threads run.
    std::vector<std::vector<double>> perCaller(callers);
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
      // `c` is captured by value because the loop changes it; the references stay valid until the
      // joins below.
      threads.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        // The first callers take the remainder: 3 callers would make 667, 667 and 666 calls, 2000
        // in all, while 16 make 125 each.
        const int share = kCalls / callers + (c < kCalls % callers ? 1 : 0);
        for (int i = 0; i < share; ++i) {
          const auto start = Clock::now();
          auto res = client.Post("/bridge/GetDatabaseStatus", {{"X-Corvane-Token", token}}, "",
                                 "application/json");
          const auto end = Clock::now();
          if (!res || res->status != 200) continue;
          perCaller[c].push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
      });
    }
    for (auto& t : threads) t.join();
    for (auto& v : perCaller) micros.insert(micros.end(), v.begin(), v.end());
  }
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) {
    state.SkipWithError("no call succeeded");
    return;
  }
  // Picks the sample at rank q of the sorted list: with 2000 samples, 0.50 gives index 1000 and
  // 0.99 index 1980. The min keeps q = 1 inside the list.
  auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))]; };
  state.counters["calls"] = static_cast<double>(micros.size());
  state.counters["median_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}

// One iteration already makes all 2000 calls. Real time is used because the work happens on other
// threads, outside the main thread's CPU time.
BENCHMARK(BM_BridgeRoundTrip)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
