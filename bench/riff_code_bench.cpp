// A riff made into its code and a code read back, for the riffs users make most.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "generator/generator.h"
#include "generator/riff_code.h"

namespace riff {
namespace {

// Generated riffs of the first creates, all sliders off, as the app makes them.
std::vector<Riff> someRiffs() {
  Random rng(3);
  Generator generator(rng);
  std::vector<Riff> riffs;
  for (int counter = 15; counter < 15 + 64; ++counter)
    riffs.push_back(generator.createNotes(Sliders{}, counter));
  return riffs;
}

void BM_RiffCodeMake(benchmark::State& state) {
  const std::vector<Riff> riffs = someRiffs();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string code = riffCode(riffs[i++ % riffs.size()]);
    benchmark::DoNotOptimize(code.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RiffCodeMake);

// Argument 1 reads each code as it comes out of a chat: in quotes, broken over two lines.
void BM_RiffCodeRead(benchmark::State& state) {
  std::vector<std::string> codes;
  for (const Riff& riff : someRiffs()) {
    std::string code = riffCode(riff);
    if (state.range(0) != 0)
      code = "\"" + code.substr(0, code.size() / 2) + "\n" + code.substr(code.size() / 2) + "\".";
    codes.push_back(code);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const RiffCodeResult read = readRiffCode(codes[i++ % codes.size()]);
    if (!read) {
      state.SkipWithError(read.problem.c_str());
      break;
    }
    benchmark::DoNotOptimize(read.riff->events.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RiffCodeRead)->ArgName("dressed")->Arg(0)->Arg(1);

}  // namespace
}  // namespace riff
