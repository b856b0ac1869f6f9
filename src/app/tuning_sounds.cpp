/*
 * Finds, records and opens the sample sets of tunings through render/tuning_sets.h. The record
 * method runs on a worker and reads only members fixed at construction, while open changes the map
 * on the event thread, so the two share no changing state.
 */
#include "app/tuning_sounds.h"

#include <algorithm>

#include "render/sample_set.h"
#include "render/sample_set_builder.h"
#include "render/tuning_sets.h"

namespace riff::app {

struct CachedTuningSounds::Opened {
  SampleSet segments;
  PracticeSounds practice;
};

CachedTuningSounds::CachedTuningSounds(std::filesystem::path eStandardSet,
                                       std::optional<std::filesystem::path> soundFont, Console& console)
    : eStandardSet_(std::move(eStandardSet)), soundFont_(std::move(soundFont)), console_(console) {}

// Defined here because unique_ptr can delete an Opened only where that type is complete.
CachedTuningSounds::~CachedTuningSounds() = default;

bool CachedTuningSounds::ready(const Tuning& tuning) { return tuningSetReady(tuning, eStandardSet_); }

std::string CachedTuningSounds::record(const Tuning& tuning, const Progress& progress, std::stop_token stop) {
  if (!soundFont_) return "no SoundFont to record the " + tuning.name() + " sound with";
  // One CPU is left to the window and the sound.
  const unsigned jobs = std::max(1u, usableCpus() - 1);
  // With one usable CPU the subtraction gives 0, which max lifts to one job.
  return prepareTuningSet(tuning, eStandardSet_, *soundFont_, jobs, progress, std::move(stop)).error;
}

TunedSounds CachedTuningSounds::open(const Tuning& tuning) {
  const std::string key = tuningFolderName(tuning);
  auto it = opened_.find(key);
  if (it == opened_.end()) {
    const std::filesystem::path folder = tuningSetFolder(tuning, eStandardSet_);
    const std::filesystem::path cache = tuningSegmentCache(tuning);
    it = opened_
             .emplace(key, std::unique_ptr<Opened>(
                               new Opened{SampleSet(folder, cache, soundFont_, console_, tuning),
                                          PracticeSounds(folder, cache, soundFont_, console_, tuning)}))
             .first;
  }
  // Entries are never erased, so both pointers hold until this object is destroyed.
  return {&it->second->segments, &it->second->practice};
}

}  // namespace riff::app
