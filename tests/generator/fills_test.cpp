#include "generator/data_fills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "generator/ornaments.h"
#include "support/events.h"

namespace riff {
namespace {

// The tables' shapes (lengths, codes, links, scales, rhythms) are proven at compile time in
// data_fills.cpp; these tests check what happens at run time: which table an id hands out, and
// where the fill step puts the cells.

using PitchSet = std::set<int>;

const PitchSet kPentatonic = {52, 55, 57, 59, 62, 64, 67, 69, 71};
const PitchSet kNaturalMinor = {52, 54, 55, 57, 59, 60, 62, 64, 66, 67, 69, 71, 72};
const PitchSet kPhrygian = {52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72};
const PitchSet kPhrygianDominant = {52, 53, 56, 57, 59, 60, 62, 64, 65, 68, 69, 71, 72};
const PitchSet kDim7 = {52, 53, 56, 59, 62, 65, 68, 71};

const std::vector<int> kSextuplets = {17, 17, 17, 17, 17, 15};
const std::vector<int> kQuarterTriplets = {66, 66, 68};

enum class Register { any, high };  // high: nothing below the open D string (62)

struct LibraryCase {
  FillLibraryId id;
  int cellLength;
  std::vector<int> rhythm;       // the durations of every cell; empty: any one-beat mix
  std::vector<PitchSet> scales;  // each cell fits one of these; empty: any pitch
  Register reg;
};

const std::vector<LibraryCase>& libraryCases() {
  static const std::vector<LibraryCase> cases = {
      {FillLibraryId::pentFills, 100, {}, {kPentatonic}, Register::any},
      {FillLibraryId::highNatMinFills, 100, {}, {kNaturalMinor}, Register::high},
      {FillLibraryId::natMinFills, 100, {}, {kNaturalMinor}, Register::any},
      {FillLibraryId::phrFills, 100, {}, {kPhrygian}, Register::any},
      {FillLibraryId::phrDomFills, 100, {}, {kPhrygianDominant}, Register::any},
      {FillLibraryId::fDim7Fills, 100, {}, {kDim7}, Register::any},
      {FillLibraryId::chromFills, 100, {}, {}, Register::any},
      {FillLibraryId::threeNPSFills, 100, kSextuplets, {kNaturalMinor, kPhrygian}, Register::any},
      {FillLibraryId::tripletFills, 200, kQuarterTriplets, {kNaturalMinor, kPhrygian}, Register::any},
  };
  return cases;
}

std::vector<int> codesOf(const FillCell& c) { return {c.notes.begin(), c.notes.begin() + c.tot}; }
std::vector<int> durationsOf(const FillCell& c) { return {c.sleep.begin(), c.sleep.begin() + c.tot}; }

bool fits(const std::vector<int>& codes, const PitchSet& scale) {
  return std::all_of(codes.begin(), codes.end(),
                     [&](int code) { return !isPlain(static_cast<Code>(code)) || scale.count(code) > 0; });
}

// Each id is a different table, and the one whose scale, register and rhythm the id names: a
// swapped case in the lookup would give fills in the wrong mode, register or metre.
TEST(FillLibraries, EachIdGivesTheTableOfItsScaleRegisterAndRhythm) {
  ASSERT_EQ(static_cast<int>(libraryCases().size()), kFillLibraryCount);
  std::set<const FillLibrary*> distinct;
  for (const LibraryCase& lc : libraryCases()) {
    const FillLibrary& lib = fillLibrary(lc.id);
    SCOPED_TRACE(std::string(name(lc.id)));
    distinct.insert(&lib);
    EXPECT_EQ(lib.cellLength, lc.cellLength);
    int lowest = 1000;
    for (int k = 1; k <= lib.tot(); ++k) {
      if (!lib.has(k)) continue;
      const std::vector<int> codes = codesOf(lib.at(k));
      if (!lc.rhythm.empty()) {
        EXPECT_EQ(durationsOf(lib.at(k)), lc.rhythm) << "cell " << k;
      }
      if (!lc.scales.empty()) {
        EXPECT_TRUE(std::any_of(lc.scales.begin(), lc.scales.end(),
                                [&](const PitchSet& scale) { return fits(codes, scale); }))
            << "cell " << k << " leaves the scale";
      }
      for (int code : codes)
        if (isPlain(static_cast<Code>(code))) lowest = std::min(lowest, code);
    }
    if (lc.reg == Register::high) {
      EXPECT_GE(lowest, 62);
    } else {
      EXPECT_LE(lowest, 53);  // the low-register tables reach down to the low E or F
    }
  }
  EXPECT_EQ(distinct.size(), libraryCases().size());
}

// A diminished arpeggio climbs and falls by minor thirds only: any other step leaves its colour.
TEST(FillLibraries, DiminishedCellsMoveByMinorThirds) {
  const FillLibrary& dim7 = fillLibrary(FillLibraryId::fDim7Fills);
  for (int k = 1; k <= dim7.tot(); ++k) {
    ASSERT_TRUE(dim7.has(k));
    const std::vector<int> codes = codesOf(dim7.at(k));
    for (std::size_t i = 1; i < codes.size(); ++i) {
      EXPECT_EQ(std::abs(codes[i] - codes[i - 1]), 3) << "cell " << k << " step " << i;
    }
  }
}

// The fewest fill rows that explain which beats one riff's fills replaced: rows 1 to 12 touch
// only beats 7, 8, 15 and 16; rows 13 to 16 any beat, at most four; rows 17 and 18 put one beat
// in each of three or four bars; rows 19 and 20 replace six or eight beats.
int rowsNeeded(const std::set<int>& filled) {
  if (filled.size() >= 5) return 20;
  std::array<int, kBars> perBar{};
  for (int beat : filled) ++perBar[(beat - 1) / 4];
  const auto single = std::count(perBar.begin(), perBar.end(), 1);
  const auto touched = std::count_if(perBar.begin(), perBar.end(), [](int n) { return n > 0; });
  if (touched >= 3 && single == touched) return 18;
  const std::set<int> endsOfBars2And4 = {7, 8, 15, 16};
  for (int beat : filled)
    if (!endsOfBars2And4.contains(beat)) return 16;
  return 12;
}

// The most fill rows any of many riffs' fills needs at these slider values.
int rowsInPlay(int difficulty, int character) {
  Random rng(12);
  Param p;
  p.fillScale = FillLibraryId::pentFills;
  p.tripletFillActive = false;
  int most = 0;
  for (int i = 0; i < 3000; ++i) {
    BeatTable beats;
    for (Beat& b : beats) b = test::beatOf({{999, 100}});  // a code no fill cell holds
    int tripMod = 0;
    placeFills(beats, p, difficulty, character, tripMod, rng);
    std::set<int> filled;
    for (int b = 0; b < kBeats; ++b)
      if (beats[b].codes[0] != 999) filled.insert(b + 1);
    most = std::max(most, rowsNeeded(filled));
  }
  return most;
}

// Character below 50 keeps fills to rows 1 to 12, from 50 rows 13 to 16 join, above 75 rows 17
// and 18; above Difficulty 93 all twenty rows are in play. Each pair sits either side of a
// threshold.
TEST(FillPlacement, RowsInPlayChangeAtCharacter50And76AndDifficulty94) {
  const struct {
    int difficulty, character, rows;
  } cases[] = {
      {50, 49, 12}, {50, 50, 16}, {50, 75, 16}, {50, 76, 18}, {93, 10, 12}, {94, 10, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rowsInPlay(c.difficulty, c.character), c.rows)
        << "Difficulty " << c.difficulty << ", Character " << c.character;
  }
}

}  // namespace
}  // namespace riff
