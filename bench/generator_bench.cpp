// Riffs per second of the generator, and its memory across many riffs.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "generator/ascii_tab.h"
#include "generator/generator.h"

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
