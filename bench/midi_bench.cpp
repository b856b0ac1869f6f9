// Riffs per second turned into MIDI file bytes.
#include <benchmark/benchmark.h>

#include "export/midi.h"

namespace riff {
namespace {

// A typical riff of 42 events over sixteen beats: galloping chugs, muted hits, bends and power
// chords in sixteenths and eighths, rests and a closing pair of quarters.
Riff typicalRiff() {
  Riff riff{{}, 180};
  const Code sixteenths[] = {kChug, kMuted, kChug, 164, kChug, kChug, 267, kChug, kMuted, kChug, 355, kChug};
  for (int pass = 0; pass < 2; ++pass) {
    for (Code c : sixteenths) riff.events.push_back({c, kSixteenth});
  }
  const Code eighths[] = {kChug, 60, kRest, 263, kChug, 455, 58, kMuted};
  for (int pass = 0; pass < 2; ++pass) {
    for (Code c : eighths) riff.events.push_back({c, kEighth});
  }
  riff.events.push_back({255, kQuarter});
  riff.events.push_back({kRest, kQuarter});
  return riff;
}

void BM_MidiBytes(benchmark::State& state) {
  const Riff riff = typicalRiff();
  for (auto _ : state) {
    const auto bytes = midiBytes(riff);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["events"] = static_cast<double>(riff.events.size());
}
BENCHMARK(BM_MidiBytes);

}  // namespace
}  // namespace riff
