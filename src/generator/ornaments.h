// Bends, hammer-on figures and fills: the decorations of a pitched riff.
#pragma once

#include <array>

#include "base/random.h"
#include "generator/data_fills.h"
#include "generator/events.h"
#include "generator/riff_shape.h"
#include "style/parameters.h"

namespace riff {

// Turns beats of two note eighths whose first pitch is in the pool into one bent quarter,
// each with the given chance; two bends never fall on neighbouring beats.
void addBends(EventList& events, const PitchList& bendPool, double bendChance, Random& rng);

// Turns on-beat pairs of notes rising by 1 to kLargestRise semitones into the low-high-low
// hammer-on and pull-off figure of riff_shape.h (sixteenth, sixteenth, eighth).
void addHammers(EventList& events);

inline constexpr int kMaxChain = 12;

// A chain of `length` cell numbers: a first cell drawn among the library's cells, then each
// next one drawn among the previous cell's links.
struct FillChain {
  int length = 0;
  std::array<int, kMaxChain> cells{};
};
FillChain createFills(const FillLibrary& library, int length, Random& rng);

// A fresh copy of one cell's events.
Beat insertFills(const FillLibrary& library, int cellNumber);

// The beats (1 to 16) a fill row replaces.
struct FillRow {
  int count = 0;
  std::array<int, 12> beats{};
};

// Fill row `row` (1 to 20, or 100); rows 15 to 18 draw their beats.
FillRow fillRow(int row, Random& rng);

// Replaces the beats of a drawn fill row by a chain of cells from the record's library, or
// beat 15 by a two-beat triplet cell when the record asks for one (then `tripMod` becomes 1
// and the riff ends after beat 15's events).
void placeFills(BeatTable& beats, const Param& param, int difficulty, int character, int& tripMod,
                Random& rng);

}  // namespace riff
