// Recording the whole sample set, and what the synthesisers that record it hold in memory.
//
// The set's budget: every take of every segment, stereo, recorded with the default SoundFont on
// two cores in at most 60 s, at most 600 MB resident at the peak, and under 150 MB on disk. The
// set of every other tuning is recorded the same way, on first use, within the same budget: drop C
// (the tuning most asked for) and the eight-string (the lowest pitches, where the limiter and the
// set's gain must still keep every sample under full scale) are measured.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "instrument/drum_kit.h"
#include "instrument/instrument.h"

extern char** environ;

namespace riff {
namespace {

namespace fs = std::filesystem;

// The first two CPUs this process may use: the target machine has two cores.
cpu_set_t twoCpus() {
  cpu_set_t allowed, two;
  CPU_ZERO(&two);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return two;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  return two;
}

// The disk space the files of `folder` take, as du counts it.
double diskMegabytes(const fs::path& folder) {
  double bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) == 0) bytes += static_cast<double>(st.st_blocks) * 512;
  }
  return bytes / 1e6;
}

// What the segment files of a set hold: how many 16-bit samples sit at full scale (a clipped
// one), and the loudest in dBFS.
struct SetLevels {
  double fullScale = 0;
  double peakDb = -200;
};
SetLevels levelsOf(const fs::path& folder) {
  SetLevels levels;
  int peak = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".wav" || name == "genericheader.wav") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(
          static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
      const int magnitude = v < 0 ? -static_cast<int>(v) : v;
      peak = std::max(peak, magnitude);
      if (magnitude >= 32767) ++levels.fullScale;
    }
  }
  if (peak > 0) levels.peakDb = 20 * std::log10(peak / 32768.0);
  return levels;
}

// The set's gain in dB, from its gain file.
double gainDb(const fs::path& folder) {
  std::ifstream in(folder / "sample-set.gain");
  double gain = 0;
  in >> gain;
  return gain > 0 ? 20 * std::log10(gain) : 0;
}

// build_sample_set --force --jobs 2 [--tuning NAME] into a fresh folder, run as its own process
// pinned to two CPUs (as taskset -c would): wall seconds, the process's peak resident size and
// CPU time, the set's size on disk, its gain and its level (the loudest sample, and how many
// sit at full scale: none should).
void buildWholeSetOnTwoCores(benchmark::State& state, const std::string& tuning) {
  const fs::path out = fs::temp_directory_path() / ("riff-bench-set-" + std::to_string(::getpid()));
  const cpu_set_t cpus = twoCpus();
  if (CPU_COUNT(&cpus) < 2) {
    state.SkipWithError("fewer than two CPUs to pin the build to");
    return;
  }
  for (auto _ : state) {
    fs::remove_all(out);
    const std::string tool = RIFF_BUILD_SAMPLE_SET;
    std::vector<std::string> args = {tool, "--out", out.string(), "--jobs", "2", "--force"};
    if (!tuning.empty()) args.insert(args.end(), {"--tuning", tuning});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child inherits the affinity it is started with; this thread's own is put back after.
    cpu_set_t before;
    ::sched_getaffinity(0, sizeof before, &before);
    ::sched_setaffinity(0, sizeof cpus, &cpus);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = out.string() + ".log";  // the tool's progress lines
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::sched_setaffinity(0, sizeof before, &before);
    if (spawned != 0) {
      state.SkipWithError(("cannot start " + tool).c_str());
      break;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("build_sample_set failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["cpu_seconds"] =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["set_disk_MB"] = diskMegabytes(out);
    state.counters["files"] =
        static_cast<double>(std::distance(fs::directory_iterator(out), fs::directory_iterator()));
    const SetLevels levels = levelsOf(out);
    state.counters["gain_dB"] = gainDb(out);
    state.counters["peak_dBFS"] = levels.peakDb;
    state.counters["full_scale_samples"] = levels.fullScale;
  }
  fs::remove_all(out);
  fs::remove(out.string() + ".log");
}

void BM_BuildWholeSampleSetOnTwoCores(benchmark::State& state) { buildWholeSetOnTwoCores(state, ""); }
BENCHMARK(BM_BuildWholeSampleSetOnTwoCores)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

// The set of a tuning, as prepareTuningSet records it on first use.
void BM_BuildTuningSampleSetOnTwoCores(benchmark::State& state, const char* tuning) {
  buildWholeSetOnTwoCores(state, tuning);
}
BENCHMARK_CAPTURE(BM_BuildTuningSampleSetOnTwoCores, drop_c, "drop-c")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_BuildTuningSampleSetOnTwoCores, eight_string, "8-string")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

// This process's resident size in MB, from /proc/self/status.
double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// What one synthesiser with the default SoundFont costs, and each further one (a job of the
// builder, or the drum kit beside the guitar when practising): FluidSynth's sample cache shares
// one loaded copy of a SoundFont's samples between the synthesisers that load the same file, so
// a further one costs a small part of the first.
void BM_SynthesiserMemory(benchmark::State& state) {
  const auto soundFont = defaultSoundFont();
  if (!soundFont) {
    state.SkipWithError("no SoundFont installed");
    return;
  }
  for (auto _ : state) {
    const double start = residentMegabytes();
    std::vector<std::unique_ptr<Instrument>> instruments;
    instruments.push_back(std::make_unique<Instrument>(*soundFont));
    const double one = residentMegabytes();
    for (int i = 1; i < 8; ++i) instruments.push_back(std::make_unique<Instrument>(*soundFont));
    const double eight = residentMegabytes();
    const DrumKit kit(*soundFont);
    state.counters["first_MB"] = one - start;
    state.counters["each_further_MB"] = (eight - one) / 7;
    state.counters["drum_kit_beside_MB"] = residentMegabytes() - eight;
    state.counters["soundfont_file_MB"] = static_cast<double>(fs::file_size(*soundFont)) / 1e6;
  }
}
BENCHMARK(BM_SynthesiserMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace riff
