/*
 * Exercises the passes that reshape a finished bar table in place. Tests start from a table whose
 * beats are alike or empty, overwrite a few beats with shapes the pass must treat differently, run
 * the pass, and compare codes and durations. The passes that draw at random take a generator with
 * a fixed seed, so the same draws come up on every run and the counted shares can be held to
 * narrow bounds.
 */
#include "generator/textures.h"

#include <set>

#include <gtest/gtest.h>

#include "generator/data_textures.h"
#include "support/events.h"

namespace riff {
namespace {

using test::beatOf;
using test::codesOf;
using test::durationsOf;

BeatTable filled(const Beat& beat) {
  BeatTable t;
  t.fill(beat);
  return t;
}

TEST(Syncopation, ReplacesAllChugBeatsButTheFirst) {
  Random rng(3);
  int replaced = 0;
  for (int i = 0; i < 200; ++i) {
    BeatTable t = filled(beatOf({{52, 25}, {52, 25}, {52, 25}, {52, 25}}));
    t[5] = beatOf({{52, 50}, {64, 50}});
    // Beat 5 mixes a chug with a note, so it must come through unchanged, as must beat 0. That
    // leaves 14 of the 16 beats open to replacement in each of the 200 rounds, 2800 in all; at 599
    // in 600 about 5 stay as they were, and the bound below allows 20.
    syncopate(t, Syncopation::eighth, 1, rng);
    ASSERT_EQ(durationsOf(t[0]), (std::vector<int>{25, 25, 25, 25}));
    ASSERT_EQ(codesOf(t[5]), (std::vector<Code>{52, 64}));
    for (int b = 1; b < kBeats; ++b) {
      if (b == 5) continue;
      // An untouched beat opens on 52, so a leading rest is enough to tell a replaced one.
      if (t[b].codes[0] == kRest) {
        ++replaced;
        ASSERT_EQ(codesOf(t[b]), (std::vector<Code>{kRest, 52}));
        ASSERT_EQ(durationsOf(t[b]), (std::vector<int>{50, 50}));
      }
    }
  }
  // 599 in 600 qualifying beats are replaced.
  EXPECT_GE(replaced, 200 * 14 - 20);
}

TEST(Syncopation, FourPatternsAtSyncNumFourAndNoneWithoutSyncopation) {
  Random rng(4);
  std::set<std::vector<Code>> seen;
  for (int i = 0; i < 100; ++i) {
    BeatTable t = filled(beatOf({{52, 50}, {52, 50}}));
    syncopate(t, Syncopation::sixteenth, 4, rng);
    for (int b = 1; b < kBeats; ++b) seen.insert(codesOf(t[b]));
  }
  for (const SyncopationPattern& p : syncopated) {
    // Only the first tot entries of a pattern are played, so the comparison stops there. The loop
    // above offers 100 x 15 beats, plenty for each pattern to turn up.
    EXPECT_TRUE(seen.contains(std::vector<Code>(p.codes.begin(), p.codes.begin() + p.tot)));
  }
  BeatTable t = filled(beatOf({{52, 50}, {52, 50}}));
  syncopate(t, Syncopation::none, 4, rng);
  for (const Beat& b : t) EXPECT_EQ(codesOf(b), (std::vector<Code>{52, 52}));
}

TEST(Tremolo, EveryBeatBecomesFourSixteenthsOfItsFirstCode) {
  BeatTable t = filled(beatOf({{kRest, 50}, {52, 50}}));
  t[1] = beatOf({{52, 50}, {64, 50}});
  t[2] = beatOf({{160, 100}});
  BeatTable unchanged = t;
  // This fill tempo has to leave the table alone, which is why it runs on a copy taken before the
  // real pass.
  tremolo(unchanged, FillTempo::l180_16thFill);
  EXPECT_EQ(codesOf(unchanged[0]), (std::vector<Code>{kRest, 52}));
  tremolo(t, FillTempo::l120_tremFull);
  // A beat that opens on a rest has no pitch to repeat and comes out as 65s, not as its later
  // chug.
  EXPECT_EQ(codesOf(t[0]), (std::vector<Code>{65, 65, 65, 65}));
  EXPECT_EQ(codesOf(t[1]), (std::vector<Code>{52, 52, 52, 52}));
  EXPECT_EQ(codesOf(t[2]), (std::vector<Code>{160, 160, 160, 160}));
  for (const Beat& b : t) EXPECT_EQ(durationsOf(b), (std::vector<int>{25, 25, 25, 25}));
}

TEST(PowerChords, EighthChordsTakeTheNoteOfAChugAndNoteBeat) {
  Random rng(1);
  struct Case {
    std::vector<std::pair<Code, int>> in;
    std::vector<Code> out;
  };
  const Case cases[] = {
      {{{52, 50}, {64, 50}}, {52, 264}},
      {{{64, 50}, {52, 50}}, {264, 52}},
      {{{64, 50}, {67, 50}}, {64, 67}},
      {{{kRest, 50}, {64, 50}}, {kRest, 64}},
      {{{52, 25}, {64, 25}, {52, 50}}, {52, 64, 52}},
  };
  for (const Case& c : cases) {
    BeatTable t;
    for (auto [code, d] : c.in) t[3].push(code, static_cast<Hundredths>(d));
    // A chance of 101 makes every qualifying beat change and 0 makes none. Only two-code beats
    // pairing a chug with a note qualify: the note gains 200 (64 becomes 264) in either position,
    // while two notes, a rest or three codes stay.
    eighthPowerChords(t, 101, rng);
    EXPECT_EQ(codesOf(t[3]), c.out);
  }
  BeatTable t = filled(beatOf({{52, 50}, {64, 50}}));
  eighthPowerChords(t, 0, rng);
  EXPECT_EQ(codesOf(t[0]), (std::vector<Code>{52, 64}));
}

TEST(PowerChords, QuarterChordsTakeBeatsThatStartOnANote) {
  Random rng(2);
  BeatTable t = filled(beatOf({{64, 50}, {52, 50}}));
  t[1] = beatOf({{52, 50}, {64, 50}});
  t[2] = beatOf({{kRest, 50}, {64, 50}});
  t[3] = beatOf({{160, 100}});
  crotchetPowerChords(t, 101, rng);
  EXPECT_EQ(codesOf(t[0]), (std::vector<Code>{264}));
  EXPECT_EQ(durationsOf(t[0]), (std::vector<int>{100}));
  EXPECT_EQ(codesOf(t[1]), (std::vector<Code>{52, 64}));
  EXPECT_EQ(codesOf(t[2]), (std::vector<Code>{kRest, 64}));
  EXPECT_EQ(codesOf(t[3]), (std::vector<Code>{160}));
  // With a chance of 25 about a quarter of the beats change.
  int changed = 0;
  for (int i = 0; i < 500; ++i) {
    BeatTable u = filled(beatOf({{64, 50}, {52, 50}}));
    crotchetPowerChords(u, 25, rng);
    for (const Beat& b : u) changed += b.count == 1;
  }
  // 500 tables of 16 beats give the 8000. The share's standard deviation is about 0.005, so 0.02
  // leaves some four of them either way.
  EXPECT_NEAR(changed / 8000.0, 0.24, 0.02);
}

TEST(HarmonyBass, ChugsFollowOneBassRowAndNotesStay) {
  Random rng(7);
  std::set<int> rowsSeen;
  for (int i = 0; i < 300; ++i) {
    BeatTable t = filled(beatOf({{52, 50}, {64, 50}}));
    harmonyBass(t, true, rng);
    BassRow row{};
    for (int b = 0; b < kBeats; ++b) {
      ASSERT_EQ(t[b].codes[1], 64);
      row[b] = t[b].codes[0];
    }
    const auto found = std::find(bassRows.begin(), bassRows.end(), row);
    ASSERT_NE(found, bassRows.end());
    // Rows ten apart count as one here, so the set can never hold more than ten entries.
    rowsSeen.insert(static_cast<int>(found - bassRows.begin()) % 10);
  }
  EXPECT_EQ(rowsSeen.size(), 10u);
  BeatTable off = filled(beatOf({{52, 50}, {64, 50}}));
  harmonyBass(off, false, rng);
  EXPECT_EQ(off[7].codes[0], 52);
  // Row 9: beats 5 and 6 on fret 3, 7 and 8 on fret 2, bar 3 on the open string.
  EXPECT_EQ(bassRows[8][4], 455);
  // Indices count from 0: this is row 9, beat 7. The code is 452 plus the fret, except that the
  // open string stays a plain 52.
  EXPECT_EQ(bassRows[8][6], 454);
  EXPECT_EQ(bassRows[8][9], 52);
}

}  // namespace
}  // namespace riff
