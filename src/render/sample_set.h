// The sample set on disk: segment recordings in the resource folder, with recordings made on
// demand for names the set lacks.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/console.h"
#include "generator/tuning.h"
#include "render/wav.h"

namespace riff {

class Instrument;

// The file in the cache folder holding the fingerprint of the instrument its recordings are of.
inline constexpr const char* kCacheStampFile = "instrument.stamp";

// Where a segment comes from: "folder/NAME.wav" holds the bare stereo frames of its first take,
// "folder/NAME~k.wav" those of take k (segmentFileName). A take the folder lacks (a riff from an
// edited saved state, say) is recorded on demand into the cache folder under the same file name,
// with a console line (recordings there by another instrument, another version of the code or
// another SoundFont, are removed before the first use: the folder's kCacheStampFile names the
// instrument that made them); when no SoundFont can be found, silent stereo frames of the right
// length stand in, with a console line, so that playback keeps time. A file of the wrong size
// (a mono recording of an older set, say) counts as missing.
class SampleSet final : public SegmentSource {
 public:
  // Recordings made on demand are at the pitches of `tuning`, and the cache folder's stamp names
  // it: recordings there of another tuning are removed as those of another instrument are.
  SampleSet(std::filesystem::path folder, std::filesystem::path cacheFolder,
            std::optional<std::filesystem::path> soundFont, Console& console, Tuning tuning = {});
  ~SampleSet() override;

  // Take `take` of the segment (1 to takesOf; one outside that range is take 1): its
  // segmentFileBytes of frames. A name at a practice tempo other than the set's own 120 and 180
  // (parseTempoSegmentName) is recorded into the cache folder as scratch, without a console line.
  std::string segment(const std::string& name, int take = 1) override;

  // Loads the instrument that records what the set lacks, now rather than at the first recording
  // (the SoundFont takes a quarter of a second); kept for the set's life. False, with a console
  // line the first time, when there is no SoundFont or it cannot be loaded.
  bool loadInstrument();

  // The header resource "genericheader.wav" of the folder, or the built-in header when the
  // folder has none or one that does not describe the set's stereo frames (isStereoSetHeader).
  std::string header() const override;

  const std::filesystem::path& folder() const { return folder_; }
  const Tuning& tuning() const { return tuning_; }

 private:
  std::optional<std::string> readSized(const std::filesystem::path& path, std::size_t bytes) const;
  void say(const std::string& line);
  // Empties the cache of recordings another instrument made, once, when a SoundFont is known.
  void forgetOtherInstrumentsRecordings();

  std::filesystem::path folder_;
  std::filesystem::path cacheFolder_;
  std::optional<std::filesystem::path> soundFont_;
  Console& console_;
  Tuning tuning_;
  std::unique_ptr<Instrument> instrument_;  // made on the first recording
  bool instrumentFailed_ = false;
  bool cacheChecked_ = false;
  std::set<std::string> silenced_;  // names said to be silence, so that each is said once
};

// The user's cache folder for recordings made on demand: $XDG_CACHE_HOME/riffgen/segments, or
// ~/.cache/riffgen/segments.
std::filesystem::path defaultSegmentCache();

}  // namespace riff
