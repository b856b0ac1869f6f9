// The riff as a Standard MIDI File: one track at 128 ticks per beat, distortion guitar on the
// first channel, one note per riff event. On a tuning other than E standard every sounding key
// moves down by the tuning's distance; the rests' silent key stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "generator/riff.h"
#include "generator/tuning.h"

namespace riff {

// The whole file for the riff, which is only read. Never fails: a code whose key would fall
// outside 0..127 is clamped into it, a negative code other than kMuted is a rest, and a
// duration the tick table does not list lasts one beat. E standard gives the same bytes as ever.
std::vector<std::uint8_t> midiBytes(const Riff& riff, const Tuning& tuning = eStandard());

// Writes midiBytes(riff, tuning) to `path` whole (temporary file, then rename); false, with no
// file left behind, when it cannot be written.
bool writeMidi(const Riff& riff, const std::filesystem::path& path, const Tuning& tuning = eStandard());

}  // namespace riff
