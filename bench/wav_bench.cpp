// Audio rendering from a warm sample set (recording the set: sample_set_bench.cpp).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "generator/generator.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"
#include "render/wav.h"

namespace riff {
namespace {

// createWav of riffs from the sample set make run builds (its files warm in the page cache
// after the first pass), writing temp.wav each time.
void BM_CreateWavWarmSet(benchmark::State& state) {
  const std::filesystem::path folder = RIFF_SAMPLE_SET_DIR;
  if (!std::filesystem::exists(folder / "sample-set.stamp")) {
    state.SkipWithError("no sample set: run make run (or the sample_set target) first");
    return;
  }
  RecordingConsole console;
  SampleSet set(folder, std::filesystem::temp_directory_path() / "riff-bench-cache", std::nullopt, console);
  const std::string header = set.header();
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "riff-bench-temp.wav";
  Random rng(1);
  Generator generator(rng);
  std::vector<Riff> riffs;
  for (int i = 0; i < 64; ++i) riffs.push_back(generator.createNotes(Sliders{}, 20 + i));
  std::size_t k = 0;
  for (auto _ : state) {
    if (!createWav(riffs[k++ % riffs.size()], header, set, out)) state.SkipWithError("cannot write temp.wav");
  }
  state.SetItemsProcessed(state.iterations());
  if (!console.lines.empty()) state.SkipWithError(console.lines.front().c_str());
  std::filesystem::remove(out);
}
BENCHMARK(BM_CreateWavWarmSet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace riff
