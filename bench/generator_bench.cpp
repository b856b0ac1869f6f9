// Riffs per second of the generator, and its memory across many riffs.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

#include "generator/ascii_tab.h"
#include "generator/generator.h"
#include "generator/tuning.h"

namespace riff {
namespace {

// A console that drops its lines, as the app's does when nobody looks.
class DroppingConsole final : public Console {
 public:
  void line(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
};

// All sliders off after the first-create tour: the mix of riffs users get most. Argument 1
// also writes the text tablature of every riff, as the app does; 0 writes none.
void BM_CreateNotes(benchmark::State& state) {
  Random rng(1);
  DroppingConsole console;
  Generator generator(rng, console);
  const bool tab = state.range(0) != 0;
  int counter = 15;
  for (auto _ : state) {
    const Riff& riff = generator.createNotes(Sliders{}, counter++);
    if (tab) displayASCIITab(riff, console);
    benchmark::DoNotOptimize(riff.events.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateNotes)->ArgName("tab")->Arg(0)->Arg(1);

// The text tablature alone, of riffs made once: argument 0 in E standard (displayASCIITab of the
// riff), otherwise in the named tuning of that place (displayASCIITab of the riff and tuning).
void BM_TextTab(benchmark::State& state) {
  Random rng(3);
  Generator generator(rng);
  std::vector<Riff> riffs;
  for (int i = 0; i < 256; ++i) riffs.push_back(generator.createNotes(Sliders{}, 15 + i));
  const auto place = static_cast<std::size_t>(state.range(0));
  const Tuning& tuning = namedTunings()[place];
  state.SetLabel(tuning.name());
  DroppingConsole console;
  std::size_t i = 0;
  for (auto _ : state) {
    const Riff& riff = riffs[i++ % riffs.size()];
    if (place == 0) {
      displayASCIITab(riff, console);
    } else {
      displayASCIITab(riff, tuning, console);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextTab)->ArgName("tuning")->Arg(0)->Arg(8)->Arg(13);

// Heap in use before and after a million riffs: the generator keeps nothing per riff.
void BM_MillionRiffsMemory(benchmark::State& state) {
  for (auto _ : state) {
    Random rng(2);
    Generator generator(rng);
    generator.createNotes(Sliders{}, 15);
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < 1'000'000; ++i) generator.createNotes(Sliders{}, 15 + i);
    const auto after = mallinfo2().uordblks;
    state.counters["heap_before_bytes"] = static_cast<double>(before);
    state.counters["heap_growth_bytes"] = static_cast<double>(after) - static_cast<double>(before);
  }
}
BENCHMARK(BM_MillionRiffsMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace riff
