#include "render/tuning_sets.h"

#include <cstdlib>

#include "render/sample_set.h"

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
  std::filesystem::path cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/') {
    cache = std::filesystem::path(xdg) / "riffgen";
  } else {
    const char* home = std::getenv("HOME");
    cache = std::filesystem::path(home != nullptr ? home : ".") / ".cache" / "riffgen";
  }
  return cache / "sets" / tuningFolderName(tuning);
}

std::filesystem::path tuningSegmentCache(const Tuning& tuning) {
  const std::filesystem::path standard = defaultSegmentCache();
  if (tuning.isEStandard()) return standard;
  return standard.parent_path() / ("segments-" + tuningFolderName(tuning));
}

bool tuningSetReady(const Tuning& tuning, const std::filesystem::path& eStandardSet) {
  if (tuning.isEStandard()) return true;
  return readSetGain(tuningSetFolder(tuning, eStandardSet)).has_value();
}

BuildResult prepareTuningSet(const Tuning& tuning, const std::filesystem::path&, const std::filesystem::path&,
                             unsigned, const std::function<void(std::size_t, std::size_t)>&) {
  BuildResult result;
  if (!tuning.isEStandard()) result.error = "recording the set of " + tuning.name() + " is not available yet";
  return result;
}

}  // namespace riff
