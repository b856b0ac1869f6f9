// The sample set of each tuning: E standard's is the set the program is given; every other
// tuning's is recorded whole, at its pitches, the first time it is played, into the user's cache.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "generator/tuning.h"
#include "render/sample_set_builder.h"

namespace riff {

// The folder name of a tuning's set: its name for a named tuning ("drop-c#"), else "keys-" and
// its open strings' keys from the lowest ("keys-38-45-50-54-57-62").
std::string tuningFolderName(const Tuning& tuning);

// Where the set of `tuning` lives: `eStandardSet` itself for E standard, else
// $XDG_CACHE_HOME/riffgen/sets/<tuningFolderName> (~/.cache/riffgen/sets/... without it).
std::filesystem::path tuningSetFolder(const Tuning& tuning, const std::filesystem::path& eStandardSet);

// The folder for the recordings a set of `tuning` makes on demand (SampleSet's cache folder):
// defaultSegmentCache() for E standard, else a folder of the tuning's own beside it, since the
// same segment name sounds other pitches on another tuning.
std::filesystem::path tuningSegmentCache(const Tuning& tuning);

// True when the set of `tuning` is whole and recorded by this instrument with `soundFont` on this
// tuning (its stamp, written last, says so, and it has its gain): nothing to record before it
// plays. Always true for E standard (its set is the program's own). Without a SoundFont
// (nothing could record it) a whole set of the tuning by any instrument counts. Reads two small
// files; the instrument's fingerprint loads the amplifier plugins' catalogue once a process.
bool tuningSetReady(const Tuning& tuning, const std::filesystem::path& eStandardSet,
                    const std::optional<std::filesystem::path>& soundFont);
// The same with defaultSoundFont().
bool tuningSetReady(const Tuning& tuning, const std::filesystem::path& eStandardSet);

// Records what the set of `tuning` lacks into tuningSetFolder, as buildSampleSet records a set,
// at the tuning's pitches: every take of every catalog segment, under the same names, with its
// own gain; a folder holding a set of another tuning, SoundFont or instrument is recorded afresh.
// `progress(done, todo)` after each recording, from worker threads one at a time; nothing is
// called when the set is ready. For E standard: nothing to do. The error names what failed. A
// stop requested on `stop` (at quit) ends it after the takes under way, writing no recording; the
// next call starts again.
BuildResult prepareTuningSet(const Tuning& tuning, const std::filesystem::path& eStandardSet,
                             const std::filesystem::path& soundFont, unsigned jobs,
                             const std::function<void(std::size_t, std::size_t)>& progress = {},
                             std::stop_token stop = {});

}  // namespace riff
