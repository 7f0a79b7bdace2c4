// Figures, not assertions:
//   - download and verification of a 256 MiB image over loopback HTTPS
//     (fetch with SHA-256 in one pass, image signature, extraction, two
//     application checks, copy), beside `sha256sum` of the same image;
//   - a whole update, from InstallUpdate in the old version to the new
//     version's launch receipt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>
#include <random>

#include "e2e_scene.h"
#include "updater/child.h"
#include "updater/files.h"
#include "updater/manager.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::updater;
using namespace corvane::updater::testing;

constexpr std::size_t kPayload = 256u << 20;

struct BigRelease {
  UpdateScene scene;
  Published published;
  BigRelease() {
    const std::string payload = scene.tmp() + "/../payload.bin";
    std::ofstream out(payload, std::ios::binary);
    std::mt19937_64 rng(42);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::size_t done = 0; done < kPayload; done += block.size() * 8) {
      for (auto& v : block) v = rng();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
    out.close();
    published = scene.serve("0.4.0", false, {payload + "=Resources/payload.bin"});
  }
};

BigRelease& bigRelease() {
  static BigRelease r;
  return r;
}

void BM_DownloadAndVerify256MiB(benchmark::State& state) {
  auto& r = bigRelease();
  Settings settings = buildSettings();
  settings.currentVersion = "0.3.1";
  settings.tools = ToolPaths::inDirectory(CORVANE_TEST_TOOLS_DIR);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    auto m = Manager::create(settings, r.scene.home() + "/.config/Corvane/updates.json");
    auto check = (*m)->Check(Context::background());
    if (check.error) state.SkipWithError(check.error->text().c_str());
    auto d = (*m)->Download(Context::background());
    if (d.error) state.SkipWithError(d.error->text().c_str());
    bytes += d.status.total;
    state.PauseTiming();
    (void)removeTree((*m)->stage());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DownloadAndVerify256MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sha256sumOfTheSameImage(benchmark::State& state) {
  auto& r = bigRelease();
  const std::string image = r.published.out + r.published.imageUrl;
  for (auto _ : state) {
    auto run = runTool(Context::background(), "/usr/bin/sha256sum", {image}, ToolOutput::kStdoutOnly);
    if (!run || !run->exit.success()) state.SkipWithError("sha256sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(image)));
}
BENCHMARK(BM_Sha256sumOfTheSameImage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Whether this process holds a file named update.dmg open.
bool imageOpen() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code lec;
    const fs::path target = fs::read_symlink(e.path(), lec);
    if (!lec && target.filename() == "update.dmg") return true;
  }
  return false;
}

// Ours beside `curl | sha256sum` of the same image over the same origin, one
// after the other in rounds so that both see the same machine load. Counters
// (medians over the rounds, MB/s of image): fetch (download with its hash,
// until the image file is flushed and closed), download_verify (Download as a whole:
// fetch, signature, extraction, application checks), curl_sha256sum.
void BM_DownloadBesideCurl(benchmark::State& state) {
  auto& r = bigRelease();
  Settings settings = buildSettings();
  settings.currentVersion = "0.3.1";
  settings.tools = ToolPaths::inDirectory(CORVANE_TEST_TOOLS_DIR);
  const char* origin = std::getenv("CORVANE_UPDATER_TEST_ORIGIN");
  const char* ca = std::getenv("CORVANE_UPDATER_TEST_CAFILE");
  if (!origin || !ca) {
    state.SkipWithError("no release origin");
    return;
  }
  const std::string image = r.published.out + r.published.imageUrl;
  const double mb = static_cast<double>(fs::file_size(image)) / 1e6;
  const std::string pipe = std::string("curl -sS --fail --cacert '") + ca + "' '" + origin + r.published.imageUrl +
                           "' | sha256sum >/dev/null";
  using Clock = std::chrono::steady_clock;
  auto secs = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  std::vector<double> fetch, whole, peer;
  for (auto _ : state) {
    for (int round = 0; round < state.range(0); ++round) {
      auto m = Manager::create(settings, r.scene.home() + "/.config/Corvane/updates.json");
      auto check = (*m)->Check(Context::background());
      if (check.error) state.SkipWithError(check.error->text().c_str());
      std::atomic<bool> stop{false};
      Clock::time_point fetched{};
      const auto t0 = Clock::now();
      // The fetch ends when the image file, received in full, is closed
      // (after its flush to disk).
      std::thread watch([&] {
        bool received = false;
        while (!stop) {
          if (!received) {
            const updater::Status s = (*m)->GetStatus();
            received = s.total > 0 && s.downloaded >= s.total;
          } else if (!imageOpen()) {
            fetched = Clock::now();
            return;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
      });
      auto d = (*m)->Download(Context::background());
      const auto t1 = Clock::now();
      stop = true;
      watch.join();
      if (d.error) state.SkipWithError(d.error->text().c_str());
      if (fetched == Clock::time_point{}) fetched = t1;
      fetch.push_back(mb / secs(t0, fetched));
      whole.push_back(mb / secs(t0, t1));
      (void)removeTree((*m)->stage());

      const auto p0 = Clock::now();
      auto run = runTool(Context::background(), "/bin/sh", {"-c", pipe}, ToolOutput::kStdoutOnly);
      if (!run || !run->exit.success()) state.SkipWithError("curl | sha256sum failed");
      peer.push_back(mb / secs(p0, Clock::now()));
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["fetch_MBps"] = median(fetch);
  state.counters["download_verify_MBps"] = median(whole);
  state.counters["curl_sha256sum_MBps"] = median(peer);
}
BENCHMARK(BM_DownloadBesideCurl)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// From the old version's InstallUpdate to the new version's receipt.
void BM_WholeUpdateInstallToReceipt(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    UpdateScene scene;
    scene.install("0.3.1");
    scene.serve("0.4.0");
    state.ResumeTiming();
    std::string out = scene.runUpdate();
    if (!UpdateScene::waitFor(scene.home() + "/started-0.4.0")) state.SkipWithError("no receipt");
    auto at = out.find("install-start ");
    if (at == std::string::npos) {
      state.SkipWithError("no install-start in the output");
      continue;
    }
    const double start = std::stod(out.substr(at + 14));
    const double end = std::stod(readText(scene.home() + "/started-0.4.0"));
    state.SetIterationTime((end - start) / 1000.0);
    UpdateScene::waitFor(scene.home() + "/installer-done");
  }
}
BENCHMARK(BM_WholeUpdateInstallToReceipt)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
