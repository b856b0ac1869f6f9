// Tempos a riff can be practised at, where its beats fall in samples at each, and the names of
// segments recorded at them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "instrument/segment.h"

namespace riff {

// The practice tempos, in beats a minute: every whole number from the slowest to the fastest.
inline constexpr int kSlowestTempo = 40;
inline constexpr int kFastestTempo = 240;
constexpr bool isPracticeTempo(int tempo) { return tempo >= kSlowestTempo && tempo <= kFastestTempo; }

// The sample at which `hundredths` of a beat from the start fall at `tempo` (rounded down):
// every segment, beat, click and drum of a practice take starts on this grid, so that they stay
// together at any tempo. At 120 and 180 every segment boundary is a whole sample, and the grid is
// where joined segments meet.
constexpr std::int64_t gridSample(int tempo, std::int64_t hundredths) {
  return hundredths * (kSampleRate * 60) / (std::int64_t{tempo} * 100);
}

// The milliseconds the same position lies from the start, unrounded.
constexpr double gridMs(int tempo, double hundredths) { return hundredths * 600.0 / tempo; }

// A segment name at any practice tempo: what parseSegmentName accepts (which holds the sample
// set to its own 120 and 180), with any tempo kSlowestTempo to kFastestTempo. Nothing otherwise.
std::optional<SegmentRecipe> parseTempoSegmentName(std::string_view name);

}  // namespace riff
