// Audio rendering from a warm sample set, and recording the whole set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <thread>

#include "generator/generator.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"
#include "render/sample_set_builder.h"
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

// Recording every segment with the default SoundFont, two at once (the target machine has two
// cores), into a fresh folder.
void BM_BuildWholeSampleSet(benchmark::State& state) {
  const auto soundFont = defaultSoundFont();
  if (!soundFont) {
    state.SkipWithError("no SoundFont installed");
    return;
  }
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "riff-bench-set";
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    const BuildResult result = buildSampleSet(out, *soundFont, 2, true);
    if (!result.error.empty()) state.SkipWithError(result.error.c_str());
    state.counters["segments"] = static_cast<double>(result.recorded);
    std::error_code ec;
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out, ec)) bytes += entry.file_size(ec);
    state.counters["set_MB"] = static_cast<double>(bytes) / 1e6;
  }
  // The process's peak resident size: the two synthesisers with their SoundFonts, and the whole
  // set held once before its gain is applied.
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0) state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(out);
}
BENCHMARK(BM_BuildWholeSampleSet)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace riff
