// Figures, not assertions:
//   - download and verification of a 256 MiB image over loopback HTTPS
//     (fetch with SHA-256 in one pass, image signature, extraction, two
//     application checks, copy), beside `sha256sum` of the same image;
//   - a whole update, from InstallUpdate in the old version to the new
//     version's launch receipt.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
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
