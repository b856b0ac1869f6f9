/*
 * Walks the generator's constant tables entry by entry. Rhythms and syncopation patterns must add
 * up to one beat, manual mirror maps must agree with their own enders, and bass rows must keep to
 * a few codes. No riff is made here, so a failure points at a table entry.
 */
#include <gtest/gtest.h>

#include "generator/data_paradigms.h"
#include "generator/data_textures.h"
#include "style/data_mirrors.h"

namespace riff {
namespace {

TEST(GeneratorData, BeatRhythmsFillOneBeat) {
  for (const BeatRhythm& r : beatRhythms) {
    int sum = 0;
    for (int i = 0; i < r.tot; ++i) sum += r.durations[i];
    EXPECT_EQ(sum, kBeatLength);
  }
}

TEST(GeneratorData, ManualMapsCopyOnlyEarlierHalfBarsAndKeepTheirEnders) {
  for (int m = 1; m <= kManMiCount; ++m) {
    const ManualMirrorMap& map = manualMap(m);
    SCOPED_TRACE("map " + std::to_string(m));
    // Index u counts from 0 and the stored half-bar from 1, so u + 1 is the half-bar itself; 0
    // also means it is not replaced.
    for (int u = 0; u < kHalfBars; ++u) EXPECT_LE(map.halfBars[u], u + 1);
    // An ender never lies in a half-bar that its own map replaces by another.
    const auto replaced = [&](int half) {
      return map.halfBars[half - 1] != 0 && map.halfBars[half - 1] != half;
    };
    if (map.ender2) {
      EXPECT_FALSE(replaced(4));
      // An ender of length 4 needs half-bar 3 kept as well as 4.
      if (map.e2Len == 4) {
        EXPECT_FALSE(replaced(3));
      }
    }
    if (map.ender4) {
      EXPECT_FALSE(replaced(8));
      if (map.e4Len == 4) {
        EXPECT_FALSE(replaced(7));
      }
    }
    EXPECT_EQ(map.ender2, map.e2Len > 0);
    EXPECT_EQ(map.ender4, map.e4Len > 0);
  }
}

TEST(GeneratorData, BassRowsWalkTheLowString) {
  for (const BassRow& row : bassRows) {
    EXPECT_EQ(row[0], 52);  // every line starts on the open string
    EXPECT_EQ(row[1], 52);
    for (Code c : row) EXPECT_TRUE(c == 52 || (c >= 453 && c <= 457)) << c;
  }
  // Rows 10 to 13 repeat rows 0 to 3, so edit both together.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(bassRows[r], bassRows[r + 10]);
}

TEST(GeneratorData, SyncopationPatternsFillOneBeat) {
  for (const SyncopationPattern& p : syncopated) {
    int sum = 0;
    for (int i = 0; i < p.tot; ++i) sum += p.durations[i];
    EXPECT_EQ(sum, kBeatLength);
  }
}

}  // namespace
}  // namespace riff
