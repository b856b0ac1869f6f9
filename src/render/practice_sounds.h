// The sounds a riff is practised with, at any tempo: its guitar recorded through one instrument
// that stays loaded, and a drummer's part from the SoundFont's drum kit, each kept once made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "generator/drum_plan.h"
#include "generator/riff.h"
#include "render/practice_take.h"
#include "render/sample_set.h"

namespace riff {

class DrumKit;

// Told after each bar of a recording: the bars done so far (1 to kBars) and the pass up to the
// end of the last of them (its length and samples cover exactly those bars). Returns false to
// stop the recording there (at quit, say).
using BarReady = std::function<bool(int bars, const GuitarPass& soFar)>;

// Records and keeps a riff's practice sounds. The guitar's segments come from the sample set at
// its own tempos 120 and 180, and are recorded at any other tempo (kSlowestTempo to kFastestTempo)
// by the set's instrument, loaded once, into the cache folder beside the set's on-demand
// recordings (as scratch, named by tempo, so a later run finds them), and kept in memory. The
// last kKeptPasses passes and drum parts made are kept whole in memory.
//
// Thread-safe: the recordings run one at a time (a caller waits for the one under way), while
// hasGuitar and hasDrums answer at once from any thread. Console lines come from the thread that
// records.
class PracticeSounds {
 public:
  static constexpr std::size_t kKeptPasses = 16;

  // The set in `setFolder` (its gain, its recordings), on-demand recordings in `cacheFolder`,
  // and the SoundFont that records what is missing and plays the drums (none: missing segments
  // are silence, and there are no drums). The guitar is in `tuning`: the set and the cache folder
  // are that tuning's (tuningSetFolder, tuningSegmentCache), and what is missing is recorded at
  // its pitches.
  PracticeSounds(std::filesystem::path setFolder, std::filesystem::path cacheFolder,
                 std::optional<std::filesystem::path> soundFont, Console& console, Tuning tuning = {});
  ~PracticeSounds();
  PracticeSounds(const PracticeSounds&) = delete;
  PracticeSounds& operator=(const PracticeSounds&) = delete;

  // Loads the guitar's instrument now rather than at the first segment it must record (a quarter
  // of a second with the default SoundFont): worth doing on a worker at start-up. False when it
  // cannot be loaded (a console line says why).
  bool loadInstrument();

  // Whether guitar(riff, tempo) is in memory, so that it returns at once.
  bool hasGuitar(const Riff& riff, int tempo) const;

  // One pass of the riff at `tempo` (clamped to the practice tempos), its segments fetched or
  // recorded in playing order and joined on the grid, so the first bar is ready first: `ready` is
  // told after each bar. A pass `ready` stopped is returned as far as it got and not kept. At
  // the riff's own tempo, and at 120 and 180, it is the set's recordings.
  GuitarPass guitar(const Riff& riff, int tempo, const BarReady& ready = {});

  // Whether drums(riff, tempo, bar, timekeeper) is in memory.
  bool hasDrums(const Riff& riff, int tempo, int bar = 0, Timekeeper timekeeper = Timekeeper::hiHat) const;

  // The drum part of drumPlan(riff) at `tempo` over the riff (bar 0) or one bar (1 to kBars),
  // mono, as many samples as that range of the riff's guitar pass has frames: each stroke starts on the grid;
  // a drum struck again cuts its last stroke short (but the crash, which rings on); what rings past the end
  // is wrapped round to the start, so the part loops. The strokes are the SoundFont's drum kit, each recorded
  // once and kept in the cache folder (recorded again when the SoundFont or the kit's code changed; used as
  // they are when no SoundFont is known, as the guitar's are); the part is silent, with a console line the
  // first time, when there is neither kit nor strokes.
  std::vector<std::int16_t> drums(const Riff& riff, int tempo, int bar = 0,
                                  Timekeeper timekeeper = Timekeeper::hiHat);

 private:
  struct Stroke {
    std::vector<float> samples;
  };
  const Stroke& stroke(int key, int velocity);
  bool loadKit();
  // Empties the cache of strokes another kit recorded, once, when a SoundFont is known (the
  // folder's drums.stamp names the kit that made them).
  void forgetOtherKitsStrokes();
  void keep(std::map<std::string, std::vector<std::int16_t>>& store, std::list<std::string>& order,
            const std::string& key, const std::vector<std::int16_t>& value);

  std::filesystem::path setFolder_;
  std::filesystem::path cacheFolder_;
  std::optional<std::filesystem::path> soundFont_;
  Console& console_;
  double gain_;

  std::mutex work_;  // one recording at a time; held while the set, the kit and strokes are used
  SampleSet set_;
  std::unique_ptr<DrumKit> kit_;
  bool kitFailed_ = false;
  bool drumCacheChecked_ = false;
  std::map<std::pair<int, int>, Stroke> strokes_;

  mutable std::mutex kept_;  // the passes and parts kept whole
  std::map<std::string, std::vector<std::int16_t>> passes_;
  std::list<std::string> passOrder_;
  std::map<std::string, std::vector<std::int16_t>> parts_;
  std::list<std::string> partOrder_;
};

}  // namespace riff
