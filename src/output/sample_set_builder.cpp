/*
 * Brings a folder of segment recordings up to date, recording only what is lacking unless a stamp
 * file shows that the set came from another instrument. The catalog gives the names, those still
 * to record go into one list, and worker threads draw from it through a shared atomic index, each
 * with its own Instrument. The stamp goes in last and only without an error, so a failed run does
 * not mark the set as current.
 */
#include "output/sample_set_builder.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "base/files.h"
#include "instrument/instrument.h"
#include "output/segment_catalog.h"
#include "output/wav.h"

namespace riff {

namespace fs = std::filesystem;

namespace {

// Changing how segments sound changes this, so that existing sets are recorded again.
constexpr const char* kInstrumentVersion = "instrument 1";

std::string fingerprint(const fs::path& soundFont, std::size_t names) {
  std::error_code ec;
  const auto size = fs::file_size(soundFont, ec);
  const auto time = fs::last_write_time(soundFont, ec).time_since_epoch().count();
  return std::string(kInstrumentVersion) + "\n" + fs::absolute(soundFont).string() + "\n" +
         std::to_string(size) + "\n" + std::to_string(time) + "\n" + std::to_string(names) + " segments\n";
}

}  // namespace

BuildResult buildSampleSet(const fs::path& out, const fs::path& soundFont, unsigned jobs, bool force,
                           const std::function<void(std::size_t, std::size_t)>& progress) {
  BuildResult result;
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    result.error = "cannot create " + out.string() + ": " + ec.message();
    return result;
  }
  const std::vector<std::string> names = fullSegmentCatalog();
  result.total = names.size();
  const std::string stamp = fingerprint(soundFont, names.size());
  const fs::path stampFile = out / "sample-set.stamp";
  const bool sameInstrument = readWholeFile(stampFile) == stamp;
  std::vector<std::string> todo;
  for (const std::string& name : names) {
    if (force || !sameInstrument || !fs::exists(out / (name + ".wav"))) todo.push_back(name);
  }
  // Written before the early return, so the header is renewed even when no segment is left to
  // record.
  if (!writeWholeFile(out / "genericheader.wav", genericHeader())) {
    result.error = "cannot write " + (out / "genericheader.wav").string();
    return result;
  }
  if (todo.empty()) return result;

  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<bool> failed{false};
  std::mutex report;
  const auto work = [&] {
    try {
      Instrument instrument(soundFont);
      // next++ hands each index to one worker. After a failure the others finish the segment they
      // are on and then stop.
      for (std::size_t i = next++; i < todo.size() && !failed; i = next++) {
        const auto recipe = parseSegmentName(todo[i]);
        if (!recipe || !writeWholeFile(out / (todo[i] + ".wav"), segmentBytes(instrument.render(*recipe)),
                                       Durability::scratch)) {
          throw std::runtime_error("cannot record " + todo[i] + " into " + out.string());
        }
        // The count is taken before the lock, so progress can be told 5 before 4.
        const std::size_t n = ++done;
        if (progress) {
          const std::lock_guard lock(report);
          progress(n, todo.size());
        }
      }
    } catch (const std::exception& e) {
      // An exception leaving a thread would end the program, so it is turned into the result's
      // error here; the first one is kept.
      const std::lock_guard lock(report);
      if (!failed.exchange(true)) result.error = e.what();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::max(1u, jobs); ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  result.recorded = done;
  if (result.error.empty() && !writeWholeFile(stampFile, stamp))
    result.error = "cannot write " + stampFile.string();
  return result;
}

}  // namespace riff
