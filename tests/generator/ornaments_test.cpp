/*
 * Tests the steps that decorate a riff, on small hand-made inputs. addBends and addHammers rewrite
 * an event list in place and must keep its total length. createFills chains fill cells through
 * their links, fillRow names the beats to replace, and placeFills writes cells into a beat table.
 * Random choices are repeated hundreds or thousands of times, and the tests look at the rate or at
 * the set of results seen.
 */
#include "generator/ornaments.h"

#include <set>

#include <gtest/gtest.h>

#include "support/events.h"

namespace riff {
namespace {

using test::codesOf;
using test::durationsOf;
using test::eventList;

// The pool runs from 53 to 60, so the 52 and 61 used below lie just outside it.
const PitchList kBendPool{8, 8, {53, 54, 55, 56, 57, 58, 59, 60}};

TEST(Bends, BendAnOnBeatPairOfNotesWithItsChance) {
  Random rng(1);
  int bent = 0;
  for (int i = 0; i < 10000; ++i) {
    EventList e = eventList({{55, 50}, {57, 50}});
    addBends(e, kBendPool, 100, rng);
    if (e.count == 1) {
      ++bent;
      // A bend is stored as the first note's code plus 100, and it takes over the time of both
      // notes: 55 and 57 at 50 each become 155 at 100.
      ASSERT_EQ(e.codes[0], 155);
      ASSERT_EQ(e.dur[0], 100);
    }
    EventList never = eventList({{55, 50}, {57, 50}});
    addBends(never, kBendPool, 0, rng);
    ASSERT_EQ(never.count, 2);
  }
  // A chance of 100 still leaves about one pair in a hundred unbent; the tests below pass 101 to
  // make the bend certain.
  EXPECT_NEAR(bent / 10000.0, 0.99, 0.005);
}

TEST(Bends, SkipPitchesOutsideThePoolChugsAndOffBeatsAndNeverNeighbourEachOther) {
  Random rng(2);
  const struct {
    EventList events;
    std::vector<Code> expected;
  } cases[] = {
      {eventList({{61, 50}, {57, 50}}), {61, 57}},
      {eventList({{52, 50}, {57, 50}}), {52, 57}},
      {eventList({{57, 50}, {52, 50}}), {57, 52}},
      {eventList({{64, 50}, {55, 50}, {52, 50}, {52, 50}}), {64, 55, 52, 52}},  // 55 starts off the beat
  };
  for (const auto& c : cases) {
    EventList e = c.events;
    addBends(e, kBendPool, 101, rng);
    EXPECT_EQ(codesOf(e), c.expected);
  }
  for (int i = 0; i < 500; ++i) {
    EventList e = test::repeated(55, 50, 32);
    addBends(e, kBendPool, 101, rng);
    // Bends alternate with unbent beats: 155, 55, 55, 155, ...
    ASSERT_EQ(e.count, 8 + 16);
    for (int k = 0; k + 1 < e.count; ++k) ASSERT_FALSE(e.codes[k] == 155 && e.codes[k + 1] == 155);
    ASSERT_EQ(e.length(), kRiffLength);
  }
}

TEST(Hammers, RisingPairsOfUpToThreeSemitonesBecomeFigures) {
  struct Case {
    EventList in;
    std::vector<Code> codes;
    std::vector<int> durations;
  };
  // A figure splits the first note's time and returns to it: 60, 63 at 50 each become 60, 63, 60
  // at 25, 25, 50, so later events stay in place. The pairs left alone rise four semitones, fall,
  // or start on 52.
  const Case cases[] = {
      {eventList({{60, 50}, {63, 50}, {52, 50}, {52, 50}}), {60, 63, 60, 52, 52}, {25, 25, 50, 50, 50}},
      {eventList({{60, 50}, {61, 50}, {52, 50}, {52, 50}}), {60, 61, 60, 52, 52}, {25, 25, 50, 50, 50}},
      {eventList({{60, 50}, {64, 50}, {52, 50}, {52, 50}}), {60, 64, 52, 52}, {50, 50, 50, 50}},
      {eventList({{63, 50}, {60, 50}, {52, 50}, {52, 50}}), {63, 60, 52, 52}, {50, 50, 50, 50}},
      {eventList({{52, 50}, {55, 50}, {52, 50}, {52, 50}}), {52, 55, 52, 52}, {50, 50, 50, 50}},
      // The off-beat pair (63, 64) is not examined.
      {eventList({{60, 50}, {63, 50}, {64, 50}, {52, 50}}), {60, 63, 60, 64, 52}, {25, 25, 50, 50, 50}},
  };
  for (const Case& c : cases) {
    EventList e = c.in;
    addHammers(e);
    EXPECT_EQ(codesOf(e), c.codes);
    EXPECT_EQ(durationsOf(e), c.durations);
  }
}

TEST(Hammers, AFigureOnTheSameLowNoteWaitsForAnotherFirst) {
  // The second 60, 62 pair stays plain because the last figure also began on 60. The 57, 59 pair
  // then becomes a figure, which frees 60 for the last one.
  EventList e = eventList(
      {{60, 50}, {62, 50}, {60, 50}, {62, 50}, {57, 50}, {59, 50}, {60, 50}, {62, 50}, {52, 50}, {52, 50}});
  addHammers(e);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{60, 62, 60, 60, 62, 57, 59, 57, 60, 62, 60, 52, 52}));
  EXPECT_EQ(e.length(), 500);
}

// A library with a gap at number 2, to show that chains skip missing numbers.
constexpr FillCell kGapCells[] = {
    cell({64, 62, 59, 57}, {25, 25, 25, 25}, {3}),
    FillCell{},
    cell({57, 59, 62, 64}, {25, 25, 25, 25}, {1, 3}),
};
// Cells are numbered from 1. Cell 1 links only to 3, and cell 3 to 1 or itself, so no link leads
// to the gap.
constexpr FillLibrary kGapLibrary{"gap", kGapCells, 100};

TEST(FillChains, FollowLinksAndNeverStartOnAMissingCell) {
  Random rng(9);
  std::set<int> firsts;
  for (int i = 0; i < 300; ++i) {
    const FillChain chain = createFills(kGapLibrary, 6, rng);
    ASSERT_EQ(chain.length, 6);
    firsts.insert(chain.cells[0]);
    for (int k = 1; k < chain.length; ++k) {
      const FillCell& prev = kGapLibrary.at(chain.cells[k - 1]);
      ASSERT_NE(std::find(prev.links.begin(), prev.links.begin() + prev.linkTot, chain.cells[k]),
                prev.links.begin() + prev.linkTot);
    }
  }
  // Over 300 chains both usable cells must have come first at least once, and the gap not at all.
  EXPECT_EQ(firsts, (std::set<int>{1, 3}));
  const Beat copy = insertFills(kGapLibrary, 3);
  EXPECT_EQ(codesOf(copy), (std::vector<Code>{57, 59, 62, 64}));
}

TEST(FillRows, ReplaceTheirBeats) {
  Random rng(4);
  // Only the first count entries of a row's beats are read.
  const auto beatsOf = [&](int row) {
    const FillRow r = fillRow(row, rng);
    return std::vector<int>(r.beats.begin(), r.beats.begin() + r.count);
  };
  EXPECT_EQ(beatsOf(1), (std::vector<int>{8, 16}));
  EXPECT_EQ(beatsOf(11), (std::vector<int>{16}));
  EXPECT_EQ(beatsOf(13), (std::vector<int>{8, 15, 16}));
  EXPECT_EQ(beatsOf(20), (std::vector<int>{7, 8, 13, 14, 15, 16}));
  EXPECT_EQ(beatsOf(100).size(), 12u);
  EXPECT_EQ(beatsOf(100).front(), 5);
  // Row 18 draws its beats afresh, one for each bar in order: the first lies in 1 to 4, the last
  // in 13 to 16.
  for (int i = 0; i < 200; ++i) {
    const auto drawn = beatsOf(18);
    ASSERT_EQ(drawn.size(), 4u);
    for (int bar = 0; bar < 4; ++bar) {
      ASSERT_GE(drawn[bar], bar * 4 + 1);
      ASSERT_LE(drawn[bar], bar * 4 + 4);
    }
  }
}

// Which beats fills touch over many riffs, with the given sliders.
std::set<int> beatsFilled(int difficulty, int character, bool triplet = false) {
  Random rng(12);
  Param p;
  p.fillScale = FillLibraryId::pentFills;
  p.tripletFillActive = triplet;
  std::set<int> touched;
  for (int i = 0; i < 3000; ++i) {
    BeatTable beats;
    // No fill cell holds the code 999, so a beat whose first code has changed must have been
    // filled.
    for (Beat& b : beats) b = test::beatOf({{999, 100}});
    int tripMod = 0;
    placeFills(beats, p, difficulty, character, tripMod, rng);
    // tripMod starts at 0 for each riff, so a 1 here was set by this very call.
    EXPECT_EQ(tripMod, triplet ? 1 : 0);
    for (int b = 0; b < kBeats; ++b)
      if (beats[b].codes[0] != 999) touched.insert(b + 1);
  }
  return touched;
}

TEST(FillPlacement, RowsInPlayFollowCharacterAndDifficulty) {
  // Twelve rows: only the ends of bars 2 and 4.
  EXPECT_EQ(beatsFilled(50, 10), (std::set<int>{7, 8, 15, 16}));
  // Sixteen rows add row 13 to 16: bar 4 and any single beats.
  EXPECT_EQ(beatsFilled(50, 60).size(), 16u);
  // Above Difficulty 93 all twenty rows are in play, whatever the Character.
  EXPECT_FALSE(beatsFilled(93, 10).contains(5));
  EXPECT_EQ(beatsFilled(94, 10).size(), 16u);
}

TEST(FillPlacement, TripletFillTakesBeatFifteenForTwoBeats) {
  Random rng(1);
  Param p;
  p.tripletFillActive = true;
  BeatTable beats;
  int tripMod = 0;
  placeFills(beats, p, 50, 50, tripMod, rng);
  EXPECT_EQ(tripMod, 1);
  // The three durations add up to 200, so the cell stored in beat 15 also covers the time of beat
  // 16.
  EXPECT_EQ(durationsOf(beats[14]), (std::vector<int>{66, 66, 68}));
  // Beat 16 keeps its marker: the triplet sounds over its time, but its entry in the table is not
  // rewritten.
  EXPECT_EQ(beatsFilled(50, 50, true), (std::set<int>{15}));
}

}  // namespace
}  // namespace riff
