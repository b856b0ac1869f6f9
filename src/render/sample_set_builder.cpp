#include "render/sample_set_builder.h"

#include <sched.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "base/files.h"
#include "instrument/instrument.h"
#include "render/segment_catalog.h"
#include "render/wav.h"

namespace riff {

namespace fs = std::filesystem;

namespace {

// The instrument's fingerprint and what the set holds: a set recorded by other code, other
// plugins, another SoundFont, on another tuning, for another catalogue or in another layout (an
// older set of mono files, one take each) is recorded again.
std::string fingerprint(const fs::path& soundFont, const Tuning& tuning, std::size_t names,
                        std::size_t recordings) {
  return instrumentFingerprint(soundFont, tuning) + std::to_string(names) + " segments, " +
         std::to_string(recordings) + " takes of " + std::to_string(kChannels) + " channels\n";
}

// Every take of every segment of `names`; nothing for a name that is none.
std::optional<std::size_t> takesIn(const std::vector<std::string>& names) {
  std::size_t takes = 0;
  for (const std::string& name : names) {
    const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
    if (!recipe) return std::nullopt;
    takes += static_cast<std::size_t>(takesOf(*recipe));
  }
  return takes;
}

}  // namespace

std::optional<double> readSetGain(const fs::path& folder) {
  const std::optional<std::string> text = readWholeFile(folder / kSetGainFile);
  if (!text) return std::nullopt;
  try {
    std::size_t used = 0;
    const double gain = std::stod(*text, &used);
    if (used == 0 || !std::isfinite(gain) || gain <= 0) return std::nullopt;
    return gain;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

unsigned usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// One recording of the set: take `take` of the segment `name`.
struct Recording {
  std::string name;
  SegmentRecipe recipe;
  int take;
};

// Whether `file` holds a whole recording of `recipe`: a file of the right size (a mono file of
// an older set has half of it, one cut short by a stopped build less).
bool isWhole(const fs::path& file, const SegmentRecipe& recipe) {
  std::error_code ec;
  return fs::is_regular_file(file, ec) && fs::file_size(file, ec) == segmentFileBytes(recipe) && !ec;
}

}  // namespace

std::string sampleSetStamp(const fs::path& soundFont, const std::vector<std::string>& names,
                           const Tuning& tuning) {
  return fingerprint(soundFont, tuning, names.size(), takesIn(names).value_or(0));
}

BuildResult buildSampleSet(const fs::path& out, const fs::path& soundFont, unsigned jobs, bool force,
                           const std::function<void(std::size_t, std::size_t)>& progress,
                           const Tuning& tuning, std::stop_token stop) {
  return buildSampleSet(out, soundFont, fullSegmentCatalog(), jobs, force, progress, tuning, std::move(stop));
}

BuildResult buildSampleSet(const fs::path& out, const fs::path& soundFont,
                           const std::vector<std::string>& names, unsigned jobs, bool force,
                           const std::function<void(std::size_t, std::size_t)>& progress,
                           const Tuning& tuning, std::stop_token stop) {
  BuildResult result;
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    result.error = "cannot create " + out.string() + ": " + ec.message();
    return result;
  }
  result.segments = names.size();
  std::vector<Recording> all;
  for (const std::string& name : names) {
    const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
    if (!recipe) {
      result.error = "cannot record " + name + ": not a segment name";
      return result;
    }
    for (int take = 1; take <= takesOf(*recipe); ++take) all.push_back({name, *recipe, take});
  }
  result.total = all.size();
  const std::string stamp = fingerprint(soundFont, tuning, names.size(), all.size());
  const fs::path stampFile = out / kSetStampFile;
  const std::optional<double> knownGain = readSetGain(out);
  // A set made by the same instrument keeps its gain, and what it holds; any other is
  // recorded afresh, and its gain measured again.
  const bool sameInstrument = !force && knownGain && readWholeFile(stampFile) == stamp;
  std::vector<Recording> todo;
  for (Recording& r : all) {
    if (!sameInstrument || !isWhole(out / segmentFileName(r.name, r.take), r.recipe))
      todo.push_back(std::move(r));
  }
  all = {};
  if (!writeWholeFile(out / "genericheader.wav", genericHeader())) {
    result.error = "cannot write " + (out / "genericheader.wav").string();
    return result;
  }
  if (todo.empty()) {
    result.gain = *knownGain;
    return result;
  }

  // Every recording is made first and held, so that one gain can bring the loudest of the
  // whole set to its peak level; then they are written.
  std::vector<StereoRecording> recordings(todo.size());
  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<bool> failed{false};
  std::mutex report;
  const auto work = [&] {
    try {
      // One synthesiser a job; they share the SoundFont's samples (see Instrument).
      Instrument instrument(soundFont, tuning);
      for (std::size_t i = next++; i < todo.size() && !failed && !stop.stop_requested(); i = next++) {
        recordings[i] = instrument.recordTake(todo[i].recipe, todo[i].take);
        const std::size_t n = ++done;
        if (progress) {
          const std::lock_guard lock(report);
          progress(n, todo.size());
        }
      }
    } catch (const std::exception& e) {
      const std::lock_guard lock(report);
      if (!failed.exchange(true)) result.error = e.what();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::max(1u, jobs); ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  if (!result.error.empty()) return result;
  if (done < todo.size()) {
    result.error = "stopped recording " + out.string() + " after " + std::to_string(done) + " of " +
                   std::to_string(todo.size()) + " takes";
    return result;
  }

  // A set recorded whole by this run gets its gain from its own recordings.
  const bool keepGain = sameInstrument && todo.size() < result.total;
  double gain = keepGain ? *knownGain : kDefaultSetGain;
  if (!keepGain) {
    double peak = 0;
    for (const StereoRecording& r : recordings) peak = std::max(peak, peakOf(r));
    if (peak > 0) gain = kSetPeak / peak;
    // The stamp goes first, so that a build stopped halfway is never taken for a whole one.
    fs::remove(stampFile, ec);
  }
  for (std::size_t i = 0; i < todo.size(); ++i) {
    const fs::path file = out / segmentFileName(todo[i].name, todo[i].take);
    if (!writeWholeFile(file, segmentBytes(toPcm(recordings[i], gain)), Durability::scratch)) {
      result.error = "cannot write " + file.string();
      return result;
    }
    recordings[i] = {};
  }
  result.recorded = todo.size();
  result.gain = gain;
  std::ostringstream gainText;
  gainText.precision(17);
  gainText << gain << "\n";
  if (!writeWholeFile(out / kSetGainFile, gainText.str()) || !writeWholeFile(stampFile, stamp))
    result.error = "cannot write " + stampFile.string();
  return result;
}

}  // namespace riff
