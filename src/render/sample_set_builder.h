// Recording the whole sample set: every take of every catalog segment at both tempos, in
// parallel.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "generator/tuning.h"

namespace riff {

struct BuildResult {
  std::size_t recorded = 0;  // recordings (take files) made by this run
  std::size_t total = 0;     // recordings the set holds: every take of every segment
  std::size_t segments = 0;  // segments in the catalog
  double gain = 0;           // the set's gain (see readSetGain)
  std::string error;         // empty on success
};

// The file of a set that holds its gain: the factor every recording was scaled by, chosen so
// that the loudest segment of the whole set peaks at kSetPeak.
inline constexpr const char* kSetGainFile = "sample-set.gain";

// The gain of the set in `folder`, when it has a readable one.
std::optional<double> readSetGain(const std::filesystem::path& folder);

// The CPUs this process may run on (its affinity mask, which a container or taskset narrows),
// at least 1.
unsigned usableCpus();

// Records into `out` every take of every catalog segment it lacks (all of them with `force`, or
// when the set was made with another SoundFont or instrument, whose gain is then measured
// afresh), using `jobs` synthesisers at once, and writes the header resource. Take k of segment
// NAME is the file segmentFileName(NAME, k) holding its interleaved stereo frames; a file of
// another size than segmentFileBytes (a mono one from an older set, a cut one) is recorded
// again. One gain scales the whole set: the loudest side of all its recordings peaks at
// kSetPeak. `progress(done, todo)` is called after each recording (one take), from worker
// threads one at a time. Recorded at the pitches of `tuning`: a set in `out` of another tuning
// is recorded afresh, as one of another instrument is. A stop requested on `stop` ends the
// recording after the takes under way (at quit, say): no recording is written, and the error
// says it stopped.
BuildResult buildSampleSet(const std::filesystem::path& out, const std::filesystem::path& soundFont,
                           unsigned jobs, bool force,
                           const std::function<void(std::size_t, std::size_t)>& progress = {},
                           const Tuning& tuning = eStandard(), std::stop_token stop = {});

// The same for the segments `names` only (each a segment name), as a set of those alone: for
// tests and tools that need a few segments recorded the way the set records them. An error
// names any that is not a segment name.
BuildResult buildSampleSet(const std::filesystem::path& out, const std::filesystem::path& soundFont,
                           const std::vector<std::string>& names, unsigned jobs, bool force,
                           const std::function<void(std::size_t, std::size_t)>& progress = {},
                           const Tuning& tuning = eStandard(), std::stop_token stop = {});

// The text of the stamp file ("sample-set.stamp") a set of `names` recorded by this instrument
// with `soundFont` on `tuning` holds: what a set is checked against before its recordings are
// kept.
std::string sampleSetStamp(const std::filesystem::path& soundFont, const std::vector<std::string>& names,
                           const Tuning& tuning = eStandard());

// The stamp file of a set.
inline constexpr const char* kSetStampFile = "sample-set.stamp";

}  // namespace riff
