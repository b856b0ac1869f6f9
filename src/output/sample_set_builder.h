// Recording the whole sample set: every catalog segment at both tempos, in parallel.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace riff {

struct BuildResult {
  std::size_t recorded = 0;  // segments recorded by this run
  std::size_t total = 0;     // segments in the catalog
  std::string error;         // empty on success
};

// Records into `out` every catalog segment it lacks (all of them with `force`, or when the set
// was made with another SoundFont or instrument), using `jobs` synthesisers at once, and writes
// the header resource. `progress(done, todo)` is called after each segment, from worker
// threads one at a time.
BuildResult buildSampleSet(const std::filesystem::path& out, const std::filesystem::path& soundFont,
                           unsigned jobs, bool force,
                           const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace riff
