// Where the app's sound of each tuning comes from. E standard's is the app's own (its sample set
// and practice sounds); another tuning's set is recorded whole once, on a worker, then opened
// and kept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/console.h"
#include "generator/tuning.h"
#include "render/practice_sounds.h"
#include "render/wav.h"

namespace riff::app {

// The two sounds of one tuning: what Play renders the riff from, and the practice takes'.
struct TunedSounds {
  SegmentSource* segments = nullptr;
  PracticeSounds* practice = nullptr;  // null: the riff plays twice at its own tempo
};

// The sounds of the tunings other than E standard. It must outlive every background work that
// records one (declare it before the background that runs them).
class TuningSounds {
 public:
  // Told after each recording: those done and all there are to do.
  using Progress = std::function<void(std::size_t done, std::size_t todo)>;

  virtual ~TuningSounds() = default;
  // Whether the set of `tuning` is whole, so that open() gives its sound at once (cheap: asked
  // on the event thread).
  virtual bool ready(const Tuning& tuning) = 0;
  // Records what the set of `tuning` lacks, on a worker; the problem in a line, or empty when the
  // set is whole. A stop requested on `stop` (at quit) ends it after the takes under way, and
  // what it leaves is never taken for a whole set.
  virtual std::string record(const Tuning& tuning, const Progress& progress, std::stop_token stop) = 0;
  // The sounds of a ready tuning, kept for this object's life (a practice take may still be
  // recording from one on a worker after the app has moved on); on the event thread.
  virtual TunedSounds open(const Tuning& tuning) = 0;
};

// The desktop's: the sets in the user's cache beside the E-standard set (render/tuning_sets.h),
// recorded with the SoundFont on all but one of the CPUs this process may use.
class CachedTuningSounds final : public TuningSounds {
 public:
  CachedTuningSounds(std::filesystem::path eStandardSet, std::optional<std::filesystem::path> soundFont,
                     Console& console);
  ~CachedTuningSounds() override;

  bool ready(const Tuning& tuning) override;
  std::string record(const Tuning& tuning, const Progress& progress, std::stop_token stop) override;
  TunedSounds open(const Tuning& tuning) override;

 private:
  struct Opened;
  std::filesystem::path eStandardSet_;
  std::optional<std::filesystem::path> soundFont_;
  Console& console_;
  std::map<std::string, std::unique_ptr<Opened>> opened_;  // by tuningFolderName
};

}  // namespace riff::app
