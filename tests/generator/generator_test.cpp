/*
 * Follows a riff from slider values to finished events. settleStyle turns sliders and a create
 * counter into style values, assemble joins sixteen beats into one event list, and
 * Generator::createNotes yields whole riffs, which riffFault then checks. Most tests draw
 * thousands of samples from fixed seeds, so a failure can be repeated. Where a path is rare, the
 * tests also count how often it ran, so that they cannot pass without having reached it.
 */
#include "generator/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "generator/ascii_tab.h"

namespace riff {
namespace {

// Switches all five sliders on, which makes settleStyle take these values instead of drawing its
// own.
Sliders allOn(int d, int c, int r, int rep, int t) {
  return {Slider{true, d}, Slider{true, c}, Slider{true, r}, Slider{true, rep}, Slider{true, t}};
}

TEST(StyleValues, FirstCreatesTakeTheirTourValues) {
  Random rng(1);
  const struct {
    int counter, difficulty, rhythm, texture;
  } tour[] = {{1, 75, 50, 80}, {2, 15, 60, 99}, {3, 75, 1, 65}, {4, 15, 99, 99},
              {5, 75, 50, 20}, {6, 15, 60, 99}, {7, 75, 1, 10}, {8, 15, 99, 99}};
  // The three tour values are fixed, but Repetition and Character are still drawn, so each counter
  // is tried 200 times to test their ranges.
  for (int i = 0; i < 200; ++i) {
    for (const auto& t : tour) {
      const StyleValues v = settleStyle(Sliders{}, t.counter, rng);
      ASSERT_EQ(v.difficulty, t.difficulty);
      ASSERT_EQ(v.rhythm, t.rhythm);
      ASSERT_EQ(v.texture, t.texture);
      ASSERT_TRUE(v.repetition >= 51 && v.repetition <= 90);
      ASSERT_TRUE(v.character >= 1 && v.character <= 85);
    }
  }
}

TEST(StyleValues, LaterCreatesDrawTheirDefaultsAndSlidersThatAreOnWin) {
  Random rng(2);
  for (int i = 0; i < 5000; ++i) {
    const StyleValues late = settleStyle(Sliders{}, 20, rng);
    ASSERT_TRUE(late.repetition >= 32 && late.repetition <= 81);
    ASSERT_TRUE(late.texture >= 40 && late.texture <= 99);
    ASSERT_TRUE(late.difficulty >= 1 && late.difficulty <= 100);
    // The counter runs from 1 to 30, so sliders that are on must also win over the tour values and
    // the early ranges. The values include both ends of the scale, 0 and 100.
    const StyleValues on = settleStyle(allOn(0, 100, 3, 0, 100), 1 + i % 30, rng);
    ASSERT_EQ(on, (StyleValues{0, 100, 3, 0, 100}));
  }
}

// The first creates draw tamer values: Character up to 85, Repetition 51 to 90, and Rhythm and
// Texture of 70 to 99 under a Difficulty below 50. Counter 14 is the last such create and 15
// the first of the ordinary ones.
TEST(StyleValues, TheFirstCreateRangesLastUpToCounter14AndEndAt15) {
  const struct {
    int counter;
    bool firstCreate;
  } cases[] = {{9, true}, {14, true}, {15, false}, {16, false}, {40, false}};
  for (const auto& c : cases) {
    Random rng(8);
    // The extremes start at the opposite end of their scale, so the first draw already replaces
    // them or ties with them.
    int mostCharacter = 0, leastRepetition = 100, lowDifficulty = 0, lowDifficultyCalm = 0;
    for (int i = 0; i < 4000; ++i) {
      const StyleValues v = settleStyle(Sliders{}, c.counter, rng);
      mostCharacter = std::max(mostCharacter, v.character);
      leastRepetition = std::min(leastRepetition, v.repetition);
      if (v.difficulty < 50) {
        ++lowDifficulty;
        // Adds 1 when either value is under 70: Difficulty 20 with Rhythm 65 and Texture 90 counts
        // once.
        lowDifficultyCalm += v.rhythm < 70 || v.texture < 70;
      }
    }
    SCOPED_TRACE("create " + std::to_string(c.counter));
    // Without enough low-Difficulty draws, the zero expected below for the early creates would
    // prove nothing.
    ASSERT_GT(lowDifficulty, 1000);
    if (c.firstCreate) {
      EXPECT_LE(mostCharacter, 85);
      EXPECT_GE(leastRepetition, 51);
      EXPECT_EQ(lowDifficultyCalm, 0);
    } else {
      EXPECT_GT(mostCharacter, 85);
      EXPECT_LT(leastRepetition, 51);
      EXPECT_GT(lowDifficultyCalm, 0);
    }
  }
}

// Checks what every riff must hold; returns a description of the first fault.
std::string riffFault(const Riff& riff) {
  if (riff.events.empty()) return "no events";
  if (riff.repeats != 1 || riff.bars != 4) return "repeats or bars";
  if (riff.tempo != 120 && riff.tempo != 180) return "tempo";
  const std::size_t n = riff.events.size();
  // The size test must come first: n is unsigned, so n - 3 would wrap round on a shorter riff.
  const bool triplet = n >= 3 && riff.events[n - 3].sleep == 66 && riff.events[n - 2].sleep == 66 &&
                       riff.events[n - 1].sleep == 68;
  // Holds the time at which each event ends, counted from the start of the riff.
  std::vector<int> boundaries;
  int total = 0;
  for (const NoteEvent& e : riff.events) {
    if (!isKnownDuration(e.sleep)) return "duration " + std::to_string(e.sleep);
    if (!asciiEntry(e.note)) return "code " + std::to_string(e.note);
    total += e.sleep;
    boundaries.push_back(total);
  }
  if (total != kRiffLength) return "total " + std::to_string(total);
  for (int b = 1; b <= kBeats; ++b) {
    // The triplet starts at 1400 and its notes end at 1466, 1532 and 1600, so no event ends at
    // 1500, where beat 15 does.
    if (triplet && b == 15) continue;  // inside the closing triplet
    if (std::find(boundaries.begin(), boundaries.end(), b * kBeatLength) == boundaries.end())
      return "beat boundary " + std::to_string(b);
  }
  // An empty string means no fault was found; callers compare against it so that a failure prints
  // the description.
  return "";
}

TEST(Assembly, PatchesEmptyBeatsAndMissingCodesAndStopsBeforeATripletsSecondBeat) {
  BeatTable beats;
  for (Beat& b : beats) {
    b.clear();
    b.push(64, 50);
    b.push(kNoCode, 50);
  }
  beats[2].clear();
  RecordingConsole console;
  EventList out = assemble(beats, 0, console);
  // Exactly one line is expected: the empty beat is reported, while the missing codes are replaced
  // silently.
  EXPECT_EQ(console.lines, std::vector<std::string>{"ERROR CAUGHT"});
  // Sixteen beats of two events each, so the emptied beat must come back as two events too.
  ASSERT_EQ(out.count, 32);
  EXPECT_EQ(out.codes[1], 52);  // the missing code
  EXPECT_EQ(out.codes[4], 52);  // beat 3, patched
  EXPECT_EQ(out.codes[5], 52);
  EXPECT_EQ(out.dur[4] + out.dur[5], 100);
  EXPECT_EQ(out.length(), kRiffLength);

  beats[2] = beats[3];
  beats[14].clear();
  for (int d : {66, 66, 68}) beats[14].push(67, static_cast<Hundredths>(d));
  out = assemble(beats, 1, nullConsole());
  // Beat 16 still holds its two events but must be left out. Fourteen beats of 100 plus the
  // triplet's 200 already make 1600.
  EXPECT_EQ(out.count, 14 * 2 + 3);
  EXPECT_EQ(out.length(), kRiffLength);
}

TEST(CreateNotes, EveryRiffHoldsTheInvariants) {
  // The sliders have their own random source, so the settings tried do not shift when the
  // generator takes more or fewer draws.
  Random sliders(77);
  Random rng(1);
  RecordingConsole console;
  Generator generator(rng, console);
  int triplets = 0, tremolos = 0, bassRiffs = 0;
  for (int i = 0; i < 20000; ++i) {
    const Sliders s = anySliders(sliders);
    const Riff& riff = generator.createNotes(s, 1 + i % 40);
    const std::string fault = riffFault(riff);
    ASSERT_EQ(fault, "") << "riff " << i;
    ASSERT_EQ(generator.checkForFillAndTempo(), FillTempo::none);
    ASSERT_EQ(riff.tempo, generator.param().tempo);
    // tripMod is added as a number, 1 for a riff that closes with a triplet.
    triplets += generator.tripMod();
    tremolos += generator.lastLabel() == FillTempo::l120_tremFull ||
                generator.lastLabel() == FillTempo::l180_tremFull;
    for (const NoteEvent& e : riff.events) {
      // Codes above 400 mark a bass riff; leaving the loop at the first one counts each riff once.
      if (e.note > 400) {
        ++bassRiffs;
        break;
      }
    }
  }
  // Other console lines are allowed here; only the one that reports a patched beat is not.
  for (const std::string& line : console.lines) ASSERT_NE(line, "ERROR CAUGHT");
  // Each rarer path ran many times.
  EXPECT_GT(triplets, 50);
  EXPECT_GT(tremolos, 200);
  EXPECT_GT(bassRiffs, 50);
}

TEST(CreateNotes, TripletRiffsEndOnTheTripletAndWriteNothingToTheConsole) {
  Random rng(3);
  RecordingConsole console;
  Generator generator(rng, console);
  bool sawTriplet = false;
  for (int i = 0; i < 3000 && !sawTriplet; ++i) {
    const Riff& riff = generator.createNotes(allOn(50, 50, 50, 50, 50), 30);
    ASSERT_TRUE(console.lines.empty());
    if (generator.tripMod() == 1) {
      sawTriplet = true;
      const auto n = riff.events.size();
      EXPECT_EQ(riff.events[n - 3].sleep, 66);
      EXPECT_EQ(riff.events[n - 2].sleep, 66);
      EXPECT_EQ(riff.events[n - 1].sleep, 68);
    }
  }
  EXPECT_TRUE(sawTriplet);
}

TEST(CreateNotes, ASeedReproducesARiffAndGeneratorsRunSideBySide) {
  Random a(42), b(42);
  Generator first(a), second(b);
  for (int i = 1; i <= 50; ++i) {
    // The two generators take turns, each with its own source on the same seed, so state shared
    // between them would make the riffs drift apart. Both results are held as copies for the
    // comparison.
    const Riff x = first.createNotes(Sliders{}, i);
    const Riff y = second.createNotes(Sliders{}, i);
    ASSERT_EQ(x, y) << "create " << i;
    ASSERT_EQ(first.style(), second.style());
  }
}

TEST(CreateNotes, ManualMirrorMapsStayInSlotZero) {
  Random rng(5);
  Generator generator(rng);
  EXPECT_EQ(generator.paradigmSlot0(), MirrorEntries{});
  for (int i = 0; i < 200; ++i) {
    generator.createNotes(allOn(50, 50, 50, 90, 50), 30);
    if (generator.param().mirror == MirrorMode::manual) {
      EXPECT_EQ(generator.paradigmSlot0(), generator.param().manMi.halfBars);
      // One manual create is enough. If none turns up, the loop runs out and the failure below
      // keeps the test from passing unchecked.
      return;
    }
  }
  ADD_FAILURE() << "no manual mirror in 200 creates";
}

// Repetition means copies: the share of half-bars that repeat an earlier half-bar exactly
// grows with the slider.
double repeatedHalfBars(int repetition) {
  // Each slider value starts from the same seed.
  Random rng(21);
  Generator generator(rng);
  int repeated = 0, halves = 0;
  for (int i = 0; i < 3000; ++i) {
    const Riff& riff = generator.createNotes(allOn(40, 40, 40, repetition, 40), 30);
    std::vector<std::vector<NoteEvent>> units(8);
    int t = 0;
    for (const NoteEvent& e : riff.events) {
      // An event is filed under the half-bar in which it starts, even if it rings on into the
      // next. The cap at 7 keeps the index inside the list.
      units[std::min(7, t / 200)].push_back(e);
      t += e.sleep;
    }
    for (int h = 1; h < 8; ++h) {
      ++halves;
      // A half-bar counts once however many earlier ones it matches, and the first can never
      // count. In A B A B the third and fourth do.
      repeated += std::find(units.begin(), units.begin() + h, units[h]) != units.begin() + h;
    }
  }
  return repeated / double(halves);
}

TEST(CreateNotes, MoreRepetitionCopiesMoreHalfBars) {
  const double low = repeatedHalfBars(0), mid = repeatedHalfBars(50), high = repeatedHalfBars(100);
  // The shares must differ by more than five percentage points, so a tiny chance difference does
  // not pass.
  EXPECT_LT(low + 0.05, mid);
  EXPECT_LT(mid + 0.05, high);
}

}  // namespace
}  // namespace riff
