/*
 * Checks how slot letters turn into pitches, from building a pool up to filling a whole riff. The
 * tests write a short list of letters and ready pitches, run one step over it in place and compare
 * the codes. A pool turns a scale and a range into ascending pitches, a start note goes on the
 * first note slot, and a walk or a random draw fills the slots after it. The last tests run these
 * steps together through pitchPass, where the note a walk returns can open the next bar. Seeded
 * generators keep runs repeatable, and where the draw matters the checks are on sets, bounds or
 * shares.
 */
#include "generator/pitch.h"

#include <set>

#include <gtest/gtest.h>

#include "support/events.h"

namespace riff {
namespace {

using test::codesOf;

// A note slot waits for a pitch. A chug slot keeps its letter through chooseStartingNote and
// becomes code 52 only in the steps that fill the bar.
constexpr Code n = kSlotNote;
constexpr Code c = kSlotChug;

// Each entry lasts 50, an eighth. Ready pitches may be mixed with the letters, which is how the
// tests put a start note in place without calling chooseStartingNote.
EventList slots(std::initializer_list<Code> letters) {
  EventList e;
  for (Code l : letters) e.push(l, 50);
  return e;
}

// Only the first `count` entries of `pitches` belong to the pool, so the rest are left out of
// comparisons.
std::vector<Code> poolOf(const NotePool& p) { return {p.pitches.begin(), p.pitches.begin() + p.count}; }

TEST(NotePool, KeepsTheScalesPitchesWithinTheRange) {
  EXPECT_EQ(poolOf(notePool(ScaleId::minPent, 53, 64)), (std::vector<Code>{55, 57, 59, 62, 64}));
  EXPECT_EQ(poolOf(notePool(ScaleId::dim7, 59, 69)), (std::vector<Code>{61, 64, 67}));
  // Both ends of the range count: 53 and 64 are the limits and both are in this pool.
  EXPECT_EQ(poolOf(notePool(ScaleId::fDim7, 53, 64)), (std::vector<Code>{53, 56, 59, 62, 64}));
  // Every pool the parameter ranges can make holds 2 to 17 pitches and never the root.
  for (int s = 0; s < kScaleCount; ++s)
    for (int lo : {53, 56, 58, 59})
      for (int hi : {64, 67, 69}) {
        const NotePool pool = notePool(static_cast<ScaleId>(s), lo, hi);
        EXPECT_GE(pool.count, 2);
        EXPECT_LE(pool.count, 17);
        // 52 is the code chugs end up with, so a pool pitch must lie above it to stay distinct.
        // Pools ascend, so checking the first pitch covers the others.
        EXPECT_GT(pool.first(), 52);
      }
}

TEST(StartNote, GoesOnTheFirstNoteSlotOnly) {
  Random rng(1);
  PitchList one{5, 1, {64, 59, 55, 67, 62}};
  EventList e = slots({c, c, n, n});
  chooseStartingNote(one, e, rng);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{c, c, 64, n}));
  e = slots({c, n, n});
  // With `false` the candidates are passed over and the given note, 71, is placed instead;
  // pitchPass needs this kind of start for a carried melody.
  chooseStartingNote(one, e, rng, false, 71);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{c, 71, n}));
  e = slots({c, c});
  chooseStartingNote(one, e, rng);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{c, c}));
  // Only the first `tot` candidates are drawn.
  PitchList two{5, 2, {64, 59, 55, 67, 62}};
  for (int i = 0; i < 200; ++i) {
    e = slots({n});
    chooseStartingNote(two, e, rng);
    ASSERT_TRUE(e.codes[0] == 64 || e.codes[0] == 59);
  }
}

TEST(AscendDescend, ClimbsTurnsAndFallsThroughThePool) {
  Random rng(1);
  const NotePool pool = notePool(ScaleId::minPent, 53, 64);  // 55 57 59 62 64
  // The chug between the notes takes no step: 59 is followed by 62 across it. At 64 the walk turns
  // down, at 55 it turns up again, and the returned 59 is the step after the final 57.
  EventList e = slots({57, n, c, n, n, n, n, n, n, n});
  const Code next = ascendOrDescend(pool, e, Direction::up, 1, rng);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{57, 59, 52, 62, 64, 62, 59, 57, 55, 57}));
  EXPECT_EQ(next, 59);

  // Starting on the top pitch turns an ascent downwards at once; on the bottom one, upwards.
  e = slots({64, n, n});
  ascendOrDescend(pool, e, Direction::up, 1, rng);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{64, 62, 59}));
  e = slots({c, 55, n, n});
  ascendOrDescend(pool, e, Direction::down, 1, rng);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{52, 55, 57, 59}));
}

// A start that is not in the pool counts as position 0, just under the first pitch. The first move
// therefore goes up to 55 even though the direction asked for is down.
TEST(AscendDescend, AStartOutsideThePoolClimbsFromBelowIt) {
  Random rng(1);
  const NotePool pool = notePool(ScaleId::minPent, 53, 64);
  EventList e = slots({67, n, n});
  ascendOrDescend(pool, e, Direction::down, 1, rng);
  EXPECT_EQ(codesOf(e), (std::vector<Code>{67, 55, 57}));
}

TEST(Walks, ABarWithoutNotesBecomesChugsAndStillStepsOnce) {
  Random rng(3);
  const NotePool pool = notePool(ScaleId::natMin, 53, 69);
  for (int jump = 1; jump <= 3; ++jump) {
    for (int i = 0; i < 100; ++i) {
      EventList e = slots({c, c, c, c, c, c, c, c});
      // Odd rounds take the directed walk and even rounds the random one, so both are held to the
      // same rule.
      const Code next =
          i % 2 ? ascendOrDescend(pool, e, Direction::down, jump, rng) : randomWalk(pool, e, true, jump, rng);
      for (Code code : codesOf(e)) ASSERT_EQ(code, 52);
      // With no start note the walk sets out from position 0, so its one step lands on position 1
      // to `jump`. The returned note is thus a usable pitch for the next bar.
      ASSERT_GE(pool.positionOf(next), 1);
      ASSERT_LE(pool.positionOf(next), jump);
    }
  }
}

TEST(RandomWalk, StaysInThePoolAndRepeatsOnlyWhenAllowed) {
  Random rng(5);
  const NotePool small = notePool(ScaleId::dim7, 59, 64);  // 61 64
  ASSERT_EQ(small.count, 2);
  const NotePool pool = notePool(ScaleId::minPent, 53, 69);
  int repeats = 0;
  for (int i = 0; i < 300; ++i) {
    EventList e = slots({64, n, n, n, n, n, n, n, n, n, n, n});
    // The jump of 3 is larger than this pool of two, so the walk has to cut its steps to what
    // fits. positionOf counts from 1, and a result of at least 1 means the note is in the pool.
    randomWalk(small, e, false, 3, rng);
    for (int k = 1; k < e.count; ++k) ASSERT_GE(small.positionOf(e.codes[k]), 1);
    e = slots({64, n, n, n, n, n, n, n, n, n, n, n});
    randomWalk(pool, e, false, 2, rng);
    for (int k = 1; k < e.count; ++k) ASSERT_NE(e.codes[k], e.codes[k - 1]);
    e = slots({64, n, n, n, n, n, n, n, n, n, n, n});
    randomWalk(pool, e, true, 2, rng);
    // Eleven moves in each of 300 rounds give the 3300 that the share is taken over.
    for (int k = 1; k < e.count; ++k) repeats += e.codes[k] == e.codes[k - 1];
  }
  // With repeats on a third of the moves stay put.
  EXPECT_NEAR(repeats / 3300.0, 1 / 3.0, 0.04);
}

TEST(Walks, StepByOneToJumpPositionsEitherWayAndNoFurther) {
  Random rng(9);
  const NotePool pool = notePool(ScaleId::natMin, 53, 69);  // eleven positions
  ASSERT_GE(pool.count, 10);
  // The steps between notes, but those from an end of the pool, where a walk must turn.
  const auto steps = [&pool](const EventList& e, std::set<int>& into) {
    for (int k = 1; k < e.count; ++k) {
      const int from = pool.positionOf(e.codes[k - 1]);
      // Moves from an end are left out because they go against the direction asked for and would
      // put steps of the wrong sign into the set.
      if (from != 1 && from != pool.count) into.insert(pool.positionOf(e.codes[k]) - from);
    }
  };
  for (int jump = 1; jump <= 3; ++jump) {
    std::set<int> ascending, descending, walking;
    for (int i = 0; i < 400; ++i) {
      // The start is position 2, since a step from position 1 would not be recorded. With jump 3
      // the walk may go 2, 5, 8 and then have less than a full jump left; the expected set has no
      // negative step, so it must shorten the move and not turn early.
      EventList e = slots({pool.pitches[1], n, n, n});
      ascendOrDescend(pool, e, Direction::up, jump, rng);
      steps(e, ascending);
      e = slots({pool.pitches[pool.count - 2], n, n, n});
      ascendOrDescend(pool, e, Direction::down, jump, rng);
      steps(e, descending);
      e = slots({pool.pitches[5], n, n, n, n, n});
      randomWalk(pool, e, false, jump, rng);
      steps(e, walking);
    }
    // A step is 1 to `jump` positions, up or down.
    std::set<int> up, down, both;
    // The sets must match exactly: a step size that never turns up in 400 rounds fails the test
    // just as one beyond `jump` does.
    for (int step = 1; step <= jump; ++step) {
      up.insert(step);
      down.insert(-step);
      both.insert({step, -step});
    }
    EXPECT_EQ(ascending, up) << "jump " << jump;
    EXPECT_EQ(descending, down) << "jump " << jump;
    EXPECT_EQ(walking, both) << "jump " << jump;
  }
}

TEST(RandomNotes, DrawsEveryNoteSlotFromThePool) {
  Random rng(2);
  const NotePool pool = notePool(ScaleId::phry, 56, 64);
  std::vector<int> seen(pool.count);
  for (int i = 0; i < 200; ++i) {
    EventList e = slots({c, 53, n, c, n});
    randomNotes(pool, e, rng);
    EXPECT_EQ(e.codes[0], 52);
    EXPECT_EQ(e.codes[1], 53);  // the start note stays, even outside the pool
    EXPECT_EQ(e.codes[3], 52);
    // Positions start at 1 and the tally at 0, hence the - 1. The 400 draws in all should reach
    // every pitch of the pool.
    ++seen[pool.positionOf(e.codes[2]) - 1];
    ++seen[pool.positionOf(e.codes[4]) - 1];
  }
  for (int s : seen) EXPECT_GT(s, 0);
}

// Settings for filling the riff bar by bar with one algorithm. In the five-entry lists entry 0
// serves the riff as one structure and entries 1 to 4 the bars, so `newSt` gives bar 1 a new start
// on 67 and lets bars 2 to 4 carry on.
Param barByBar(Algo algo) {
  Param p;
  p.oneStruc = false;
  p.algo.fill(algo);
  p.scale.fill(ScaleId::minPent);
  p.loRng.fill(53);
  p.hiRng.fill(64);
  p.jmp.fill(1);
  p.newSt = {true, true, false, false, false};
  for (auto& s : p.startNote) s = PitchList{1, 1, {67}};
  return p;
}

TEST(PitchPass, BarsWithoutANewStartCarryTheMelodyOn) {
  Random rng(1);
  EventList e;
  for (int i = 0; i < 32; ++i) e.push(i % 8 == 0 ? c : n, 50);  // each bar: a chug, then notes
  Param p = barByBar(Algo::ascend);
  pitchPass(e, p, rng);
  // Bar 1 starts on 67 (outside the pool 55..64): it climbs from below the pool.
  EXPECT_EQ(std::vector<Code>(e.codes.begin(), e.codes.begin() + 8),
            (std::vector<Code>{52, 67, 55, 57, 59, 62, 64, 62}));
  // Bar 2 starts on the carry note, one step beyond bar 1's last note, and climbs again.
  EXPECT_EQ(std::vector<Code>(e.codes.begin() + 8, e.codes.begin() + 16),
            (std::vector<Code>{52, 59, 62, 64, 62, 59, 57, 55}));

  // "random" bars leave the carry note alone: every later bar starts on 64.
  e.clear();
  // The letters have to be written again, because the first pass replaced them with pitches.
  for (int i = 0; i < 32; ++i) e.push(i % 8 == 0 ? c : n, 50);
  p = barByBar(Algo::random);
  pitchPass(e, p, rng);
  EXPECT_EQ(e.codes[1], 67);
  EXPECT_EQ(e.codes[9], 64);
  EXPECT_EQ(e.codes[17], 64);
  EXPECT_EQ(e.codes[25], 64);
}

TEST(PitchPass, OneStructureWalksTheWholeRiff) {
  Random rng(1);
  EventList e;
  for (int i = 0; i < 32; ++i) e.push(n, 50);
  Param p = barByBar(Algo::descend);
  p.oneStruc = true;
  // Entry 0 is the one used for a single structure. Starting on 64, the top of the pool, makes the
  // descent run through all five pitches.
  p.startNote[0] = PitchList{1, 1, {64}};
  pitchPass(e, p, rng);
  // Down and back up through five pitches takes 2 * (5 - 1) = 8 notes, so the pattern repeats
  // every eight slots and bar lines leave no mark on it.
  const std::vector<Code> cycle = {64, 62, 59, 57, 55, 57, 59, 62};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(e.codes[i], cycle[i % 8]) << i;
}

}  // namespace
}  // namespace riff
