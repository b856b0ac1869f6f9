/*
 * Maps a tuning to its folders, then checks or records the set there. One folder name feeds both
 * the set path and the on-demand cache path, so the check and the recording agree on where to
 * look. E standard leaves each path function and check early, before any cache folder or stamp is
 * consulted.
 */
#include "render/tuning_sets.h"

#include "base/files.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"
#include "render/segment_catalog.h"

namespace riff {

std::string tuningFolderName(const Tuning& tuning) {
  for (const Tuning& t : namedTunings()) {
    if (t == tuning) return t.name();
  }
  std::string name = "keys";
  for (int key : tuning.keysLowToHigh()) name += "-" + std::to_string(key);
  return name;
}

std::filesystem::path tuningSetFolder(const Tuning& tuning, const std::filesystem::path& eStandardSet) {
  if (tuning.isEStandard()) return eStandardSet;
  // Beside the segment cache, under the same riffgen cache folder.
  return defaultSegmentCache().parent_path() / "sets" / tuningFolderName(tuning);
}

std::filesystem::path tuningSegmentCache(const Tuning& tuning) {
  const std::filesystem::path standard = defaultSegmentCache();
  if (tuning.isEStandard()) return standard;
  // A tuning whose folder name is drop-c# gets segments-drop-c#, a sibling of the standard folder.
  return standard.parent_path() / ("segments-" + tuningFolderName(tuning));
}

bool tuningSetReady(const Tuning& tuning, const std::filesystem::path& eStandardSet,
                    const std::optional<std::filesystem::path>& soundFont) {
  if (tuning.isEStandard()) return true;
  const std::filesystem::path folder = tuningSetFolder(tuning, eStandardSet);
  if (!readSetGain(folder)) return false;
  const std::optional<std::string> stamp = readWholeFile(folder / kSetStampFile);
  if (!stamp) return false;
  // No full stamp can be computed without a SoundFont, so only the tuning's part is sought; the
  // leading newline makes it match from the start of a line.
  if (!soundFont) return stamp->find("\n" + tuningFingerprint(tuning)) != std::string::npos;
  return *stamp == sampleSetStamp(*soundFont, fullSegmentCatalog(), tuning);
}

bool tuningSetReady(const Tuning& tuning, const std::filesystem::path& eStandardSet) {
  if (tuning.isEStandard()) return true;
  return tuningSetReady(tuning, eStandardSet, defaultSoundFont());
}

BuildResult prepareTuningSet(const Tuning& tuning, const std::filesystem::path& eStandardSet,
                             const std::filesystem::path& soundFont, unsigned jobs,
                             const std::function<void(std::size_t, std::size_t)>& progress,
                             std::stop_token stop) {
  // The default result has an empty error, which callers read as success, with zero counts and
  // gain.
  if (tuning.isEStandard()) return {};
  // With force false, whole takes under a matching stamp are kept.
  return buildSampleSet(tuningSetFolder(tuning, eStandardSet), soundFont, jobs, false, progress, tuning,
                        std::move(stop));
}

}  // namespace riff
