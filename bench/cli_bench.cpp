// The lines of riffgen --json: 20,000 riffs written as JSON lines, against writing the same
// bytes already made, and against building each line as a JSON value and dumping it. The
// riffs are composed once, outside the timing; the lines go to a file, as riffgen's do when its
// standard output is redirected to one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console.h"
#include "base/random.h"
#include "cli/json_line.h"
#include "generator/generator.h"

namespace riff {
namespace {

constexpr int kRiffs = 20000;

// What a line is made from, kept for each riff composed.
struct Composed {
  int counter;
  PerSlider<int> style;
  std::string label;
  Param param;
  Riff riff;
};

const std::vector<Composed>& composed() {
  static const std::vector<Composed> riffs = [] {
    std::vector<Composed> out;
    Random rng(1);
    Generator generator(rng, nullConsole());
    for (int counter = 1; counter <= kRiffs; ++counter) {
      const Riff& riff = generator.createNotes(Sliders{}, counter);
      out.push_back({counter, generator.style().inOrder(), std::string(name(generator.lastLabel())),
                     generator.param(), riff});
    }
    return out;
  }();
  return riffs;
}

// Standard output as riffgen has it when redirected to a file: a file stream, here into a file
// in the temporary folder, emptied at the start of each timing run; it counts what it takes.
class FileOutput {
 public:
  FileOutput() : path_(std::filesystem::temp_directory_path() / ("bench-cli-" + std::to_string(::getpid()))) {
    out_.open(path_, std::ios::binary | std::ios::trunc);
  }
  ~FileOutput() {
    out_.close();
    std::filesystem::remove(path_);
  }
  std::ostream& stream() { return out_; }
  // Starts the file again, so that it never grows past one run's lines.
  void rewind() {
    out_.flush();
    std::filesystem::resize_file(path_, 0);
    out_.seekp(0);
  }

 private:
  std::filesystem::path path_;
  std::ofstream out_;
};

// Times writing a line for each riff composed() holds to the file, `lineOf(i)` making the line of
// the i-th (its newline included), and counts the riffs and bytes; the file starts again, untimed,
// before each run.
template <class LineOf>
void writeLines(benchmark::State& state, LineOf&& lineOf) {
  const std::vector<Composed>& riffs = composed();
  FileOutput file;
  std::ostream& out = file.stream();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    file.rewind();
    state.ResumeTiming();
    for (std::size_t i = 0; i < riffs.size(); ++i) {
      const std::string& line = lineOf(i);
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      bytes += static_cast<std::int64_t>(line.size());
    }
    out.flush();
  }
  state.SetItemsProcessed(state.iterations() * kRiffs);
  state.SetBytesProcessed(bytes);
}

void BM_JsonLines(benchmark::State& state) {
  const std::vector<Composed>& riffs = composed();
  std::string line;
  writeLines(state, [&riffs, &line](std::size_t i) -> const std::string& {
    const Composed& c = riffs[i];
    line.clear();
    cli::appendJsonLine(line, {c.counter, c.style, c.label, c.param, c.riff, {}, "e-standard"});
    line += '\n';
    return line;
  });
}
BENCHMARK(BM_JsonLines)->Unit(benchmark::kMillisecond);

// The same bytes, made beforehand: what writing the lines costs at least.
void BM_WriteTheSameBytes(benchmark::State& state) {
  std::vector<std::string> lines;
  for (const Composed& c : composed()) {
    std::string line;
    cli::appendJsonLine(line, {c.counter, c.style, c.label, c.param, c.riff, {}, "e-standard"});
    lines.push_back(line + '\n');
  }
  writeLines(state, [&lines](std::size_t i) -> const std::string& { return lines[i]; });
}
BENCHMARK(BM_WriteTheSameBytes)->Unit(benchmark::kMillisecond);

// Each line built as an ordered JSON value and dumped, as the lines were made before.
void BM_JsonLinesThroughJsonValues(benchmark::State& state) {
  const std::vector<Composed>& riffs = composed();
  std::string text;
  writeLines(state, [&riffs, &text](std::size_t i) -> const std::string& {
    const Composed& c = riffs[i];
    nlohmann::ordered_json line;
    line["counter"] = c.counter;
    line["style"] = c.style;
    line["label"] = c.label;
    line["param"] = c.param;
    line["riff"] = toJson(c.riff);
    text = line.dump() + '\n';
    return text;
  });
}
BENCHMARK(BM_JsonLinesThroughJsonValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace riff
