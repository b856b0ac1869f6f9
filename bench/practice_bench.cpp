// Practice at a new tempo: the time to the first bar of a riff recorded anew (what the player
// waits for before the first sound), to the whole riff, and to a take when its sounds are kept.
// Uses the default SoundFont; every recording goes into a fresh cache folder, so nothing is
// found on disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "generator/generator.h"
#include "instrument/instrument.h"
#include "render/practice_sounds.h"
#include "render/practice_take.h"
#include "render/sample_set.h"

namespace riff {
namespace {

namespace fs = std::filesystem;

const fs::path kCache = fs::temp_directory_path() / "riff-bench-practice-cache";

Riff benchRiff(int seed) {
  Random rng(static_cast<std::uint64_t>(seed));
  Generator generator(rng);
  return generator.createNotes(Sliders{}, 1);
}

std::optional<fs::path> soundFontOrSkip(benchmark::State& state) {
  const auto soundFont = defaultSoundFont();
  if (!soundFont) state.SkipWithError("no SoundFont installed");
  return soundFont;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// From nothing loaded to the first bar at a tempo the set lacks: the SoundFont's load, then the
// first bar's segments. state.range(0) is the tempo; range(1) 1 when the instrument is loaded
// beforehand (outside the time), as the app does on a worker at start-up.
void BM_FirstBarAtNewTempo(benchmark::State& state) {
  const auto soundFont = soundFontOrSkip(state);
  if (!soundFont) return;
  const int tempo = static_cast<int>(state.range(0));
  const bool preloaded = state.range(1) == 1;
  int seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(kCache);
    const Riff riff = benchRiff(seed++);
    PracticeSounds sounds(fs::path("/nonexistent-set"), kCache, soundFont, nullConsole());
    if (preloaded) sounds.loadInstrument();
    state.ResumeTiming();
    const GuitarPass first = sounds.guitar(riff, tempo, [](int, const GuitarPass&) { return false; });
    benchmark::DoNotOptimize(first.samples.data());
    state.PauseTiming();
    state.counters["bar_s"] = static_cast<double>(first.frames()) / kSampleRate;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstBarAtNewTempo)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({40, 1})
    ->Args({240, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The whole riff at a new tempo, the instrument loaded beforehand; the counter first_bar_ms is
// when its first bar was handed back.
void BM_WholeRiffAtNewTempo(benchmark::State& state) {
  const auto soundFont = soundFontOrSkip(state);
  if (!soundFont) return;
  const int tempo = static_cast<int>(state.range(0));
  int seed = 1;
  double firstBar = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(kCache);
    const Riff riff = benchRiff(seed++);
    PracticeSounds sounds(fs::path("/nonexistent-set"), kCache, soundFont, nullConsole());
    sounds.loadInstrument();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const GuitarPass pass = sounds.guitar(riff, tempo, [&](int bars, const GuitarPass&) {
      if (bars == 1) firstBar = msSince(start);
      return true;
    });
    benchmark::DoNotOptimize(pass.samples.data());
  }
  state.counters["first_bar_ms"] = firstBar;
}
BENCHMARK(BM_WholeRiffAtNewTempo)->Arg(100)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(3);

// The drum part the first time (the kit's load and its strokes recorded) and the take built
// from kept sounds with click, count-in and drums: what Play costs once a tempo is cached.
void BM_DrumsFirstTime(benchmark::State& state) {
  const auto soundFont = soundFontOrSkip(state);
  if (!soundFont) return;
  int seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(kCache);
    const Riff riff = benchRiff(seed++);
    PracticeSounds sounds(fs::path("/nonexistent-set"), kCache, soundFont, nullConsole());
    state.ResumeTiming();
    benchmark::DoNotOptimize(sounds.drums(riff, 100).data());
  }
}
BENCHMARK(BM_DrumsFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CachedTake(benchmark::State& state) {
  const auto soundFont = soundFontOrSkip(state);
  if (!soundFont) return;
  fs::remove_all(kCache);
  const Riff riff = benchRiff(1);
  PracticeSounds sounds(fs::path("/nonexistent-set"), kCache, soundFont, nullConsole());
  sounds.guitar(riff, 100);
  sounds.drums(riff, 100);
  double peak = 0;
  for (auto _ : state) {
    const GuitarPass pass = sounds.guitar(riff, 100);
    const Take take = practiceTake(pass, sounds.drums(riff, 100), {0, true, true});
    benchmark::DoNotOptimize(take.samples.data());
    peak = 0;
    for (const std::int16_t s : take.samples) peak = std::max(peak, std::abs(static_cast<double>(s)));
  }
  state.counters["peak_of_full_scale"] = peak / 32767.0;
}
BENCHMARK(BM_CachedTake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace riff
