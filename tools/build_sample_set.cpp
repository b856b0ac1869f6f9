// Records the sample set: every segment the generator's riffs can produce, at 120 and 180,
// as bare interleaved stereo 16-bit frames in OUT/NAME.wav (and OUT/NAME~K.wav for its further
// takes), plus the header resource OUT/genericheader.wav.
// Segments already recorded with the same SoundFont and instrument are kept, so a second run
// is quick. With --tuning, the set of that tuning: the same segments at its pitches.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include <set>

#include "base/program_main.h"
#include "generator/generator.h"
#include "generator/tuning.h"
#include "instrument/instrument.h"
#include "render/sample_set_builder.h"
#include "render/segment_catalog.h"
#include "render/wav.h"
#include "tool_arguments.h"

namespace fs = std::filesystem;

namespace {

// Composes `count` riffs over every kind of slider setting and reports any segment name they
// use that the catalog lacks. Returns the number of such names.
std::size_t checkCatalog(long count) {
  const std::vector<std::string> all = riff::fullSegmentCatalog();
  const std::set<std::string> catalog(all.begin(), all.end());
  riff::Random sliders(1), rng(2);
  riff::Generator generator(rng);
  std::set<std::string> used, missing;
  for (long i = 0; i < count; ++i) {
    const riff::Sliders s = riff::anySliders(sliders);
    for (const riff::SegmentUse& u :
         riff::segmentPlan(generator.createNotes(s, 1 + static_cast<int>(i % 30)))) {
      used.insert(u.name);
      if (!catalog.contains(u.name)) missing.insert(u.name);
    }
  }
  std::cout << count << " riffs use " << used.size() << " of the catalog's " << catalog.size() << " segments";
  std::cout << (missing.empty() ? "; none is missing\n" : "; missing from the catalog:\n");
  for (const std::string& name : missing) std::cout << "  " << name << "\n";
  return missing.size();
}

// Records the set or checks the catalog as the arguments ask; throws what it cannot handle.
int runTool(int argc, char** argv) {
  CLI::App app{"Records the sample set of segment recordings for riff playback.", "build_sample_set"};
  fs::path out;
  std::optional<fs::path> soundFont;
  // The jobs share one loaded copy of the SoundFont; each job's synthesiser and amplifier hold
  // about 11 MB more, and the recordings held until the set's gain is known the same whatever
  // the number of jobs. No more than eight.
  unsigned jobs = std::min(8u, riff::usableCpus());
  bool force = false;
  long check = 0;
  std::string tuningText = riff::eStandard().name();
  app.add_option("--out", out, "Folder to write the set into");
  app.add_option("--check-riffs", check,
                 "Compose N riffs and check that the catalog holds every segment they use")
      ->check(CLI::PositiveNumber);
  app.add_option("--soundfont", soundFont, "General MIDI SoundFont (default: RIFFGEN_SOUNDFONT or Debian's)");
  app.add_option("--jobs", jobs, "Takes recorded at once (default: the CPUs this process may use, at most 8)")
      ->check(CLI::Range(1u, 64u));
  app.add_flag("--force", force, "Record every segment again");
  app.add_option("--tuning", tuningText,
                 "The guitar's tuning: a name (e-standard, drop-c, 7-string, ...) or its notes");
  if (const std::optional<int> status = riff::tools::parseToolArguments(app, argc, argv)) return *status;
  if (check > 0) return checkCatalog(check) == 0 ? 0 : 1;
  if (out.empty()) {
    std::cerr << "build_sample_set: --out is required\n";
    return 2;
  }
  const riff::TuningResult tuning = riff::parseTuning(tuningText);
  if (!tuning) {
    std::cerr << "build_sample_set: " << tuning.problem << "\n";
    return 2;
  }

  if (!soundFont) soundFont = riff::defaultSoundFont();
  if (!soundFont || !fs::exists(*soundFont)) {
    std::cerr << "build_sample_set: no SoundFont found"
              << (soundFont ? " at " + soundFont->string() : std::string())
              << "; install fluid-soundfont-gm or set RIFFGEN_SOUNDFONT\n";
    return 1;
  }

  const bool tty = ::isatty(STDOUT_FILENO) != 0;
  // Progress goes to a copy of standard output: the amplifier's plugins point standard output
  // away for a moment whenever one starts, and a line written then would be lost.
  std::cout << std::flush;
  const int progressFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  FILE* const progressOut = progressFd >= 0 ? ::fdopen(progressFd, "w") : stdout;
  bool announced = false;
  const auto started = std::chrono::steady_clock::now();
  const riff::BuildResult result = riff::buildSampleSet(
      out, *soundFont, jobs, force,
      [&](std::size_t n, std::size_t todo) {
        if (!announced) {
          const std::string in = tuning.tuning->isEStandard() ? "" : " in " + tuning.tuning->name();
          std::fprintf(progressOut, "recording %zu takes%s with %s (%u at once)\n", todo, in.c_str(),
                       soundFont->c_str(), jobs);
          announced = true;
        }
        if (tty) {
          std::fprintf(progressOut, "\r  %zu/%zu takes%s", n, todo, n == todo ? "\n" : "");
        } else if (n % 100 == 0 || n == todo) {
          std::fprintf(progressOut, "  %zu/%zu takes\n", n, todo);
        }
        std::fflush(progressOut);
      },
      *tuning.tuning);
  if (progressOut != stdout) std::fclose(progressOut);
  if (!result.error.empty()) {
    std::cerr << "build_sample_set: " << result.error << "\n";
    return 1;
  }
  if (result.recorded == 0) {
    std::cout << "sample set up to date: " << result.total << " takes of " << result.segments
              << " segments in " << out.string() << "\n";
    return 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "recorded " << result.recorded << " takes (of " << result.total << " in the set) in "
            << static_cast<int>(seconds * 10) / 10.0 << " s into " << out.string() << " (gain "
            << static_cast<int>(std::lround(20 * std::log10(result.gain) * 10)) / 10.0 << " dB)\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return riff::runProgramMain("build_sample_set", 1, [&] { return runTool(argc, argv); });
}
