/*
 * Checks the rhythm side of a riff, from the choice of beats to the copying of bars. A paradigm
 * gives each of the 16 beats a two-letter code, chooseRhythms turns it into events with durations,
 * and fillParadigmTable then writes note or chug letters on those events. The splitting tests cut
 * a finished list by time, and the mirroring tests copy bars or half-bars inside it. Times are in
 * hundredths of a beat: 100 a beat, 400 a bar, 1600 the riff, and copies must leave that total as
 * it was.
 */
#include "generator/rhythm.h"

#include <set>

#include <gtest/gtest.h>

#include "style/data_mirrors.h"
#include "support/events.h"

namespace riff {
namespace {

using test::codesOf;
using test::durationsOf;

Paradigm allBeats(BeatCode code) {
  Paradigm p;
  p.fill(code);
  return p;
}

// A list with a distinct code per event so that copies can be traced: code 100 + index.
EventList traced(const EventList& rhythm) {
  EventList e = rhythm;
  for (int i = 0; i < e.count; ++i) e.codes[i] = static_cast<Code>(100 + i);
  return e;
}

// The events falling in [from, to) hundredths.
std::vector<std::pair<Code, int>> span(const EventList& e, int from, int to) {
  // An event belongs to the span in which it starts and is listed with its full duration, even if
  // it rings past `to`.
  std::vector<std::pair<Code, int>> out;
  int t = 0;
  for (int i = 0; i < e.count; ++i) {
    if (t >= from && t < to) out.emplace_back(e.codes[i], e.dur[i]);
    t += e.dur[i];
  }
  return out;
}

TEST(Paradigms, PremadeBarsResolveTheirReferences) {
  const Paradigm four = premadeParadigm(4);
  const BeatCode bar[] = {BeatCode::nc, BeatCode::cn, BeatCode::cc, BeatCode::nc};
  // Bars 2 to 4 of this paradigm refer back to bar 1, so the same four codes must come out in all
  // of them.
  for (int b = 0; b < kBeats; ++b) EXPECT_EQ(four[b], bar[b % 4]) << b;
  const Paradigm eleven = premadeParadigm(11);  // bar 4 is bar 2: "nn nn nn nn"
  for (int b = 12; b < 16; ++b) EXPECT_EQ(eleven[b], BeatCode::nn);
  EXPECT_EQ(eleven[8], BeatCode::cc);
  Random rng(3);
  std::set<int> numbers;
  // 2000 draws are about 59 for each of the 34 numbers, enough for all to turn up. The size
  // together with the lowest and highest value then proves the range 1 to 34 without gaps.
  for (int i = 0; i < 2000; ++i) numbers.insert(createParadigmTable(rng).number);
  EXPECT_EQ(numbers.size(), 34u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 34);
}

TEST(Paradigms, RandomParadigmDrawsByWeight) {
  Random rng(8);
  for (int i = 0; i < 200; ++i) {
    // The weights stand in the order nn, nc, cn, cc. A weight of 0 must shut its code out
    // completely.
    for (BeatCode b : randomParadigm(rng, 0, 50, 50, 0)) ASSERT_TRUE(b == BeatCode::nc || b == BeatCode::cn);
    for (BeatCode b : randomParadigm(rng, 0, 0, 0, 1)) ASSERT_EQ(b, BeatCode::cc);
  }
  // Fractional weights: the draw runs to the whole part of their sum (here 2), so nn holds
  // draw 1 and nc draw 2.
  int nn = 0;
  for (int i = 0; i < 4000; ++i)
    for (BeatCode b : randomParadigm(rng, 1, 1, 0.6, 0)) nn += b == BeatCode::nn;
  // 4000 paradigms of 16 beats make 64000. The weights add up to 2.6, cut to 2, so cn with its 0.6
  // is not reached; a share in proportion to the weights would be about 0.38 and fail here.
  EXPECT_NEAR(nn / 64000.0, 0.5, 0.02);
}

TEST(Paradigms, EndersTurnTheLastBeatsOfABarIntoNoteEighths) {
  Paradigm p = allBeats(BeatCode::cc);
  // The start beat counts from 1: the beat after the bar's end less the ender's length. 17 - 4 =
  // 13 covers beats 13 to 16, and 9 - 2 = 7 covers beats 7 and 8, which are indices 6 and 7 below.
  addEnder(p, 17 - 4, 4);
  addEnder(p, 9 - 2, 2);
  for (int b = 0; b < kBeats; ++b) {
    const bool ender = (b >= 12) || b == 6 || b == 7;
    EXPECT_EQ(p[b], ender ? BeatCode::nn : BeatCode::cc) << "beat " << b + 1;
  }
}

TEST(RhythmChoice, FamiliesOnlyChangeChugBeats) {
  // One beat of each code that holds a note sits among the chug beats, to show that these keep two
  // eighths whatever the family.
  Paradigm p = allBeats(BeatCode::cc);
  p[1] = BeatCode::nc;
  p[2] = BeatCode::cn;
  p[3] = BeatCode::nn;
  Random rng(1);
  struct Case {
    RhythmFamily family;
    std::vector<int> ccBeat;
  };
  const Case cases[] = {{RhythmFamily::only8, {50, 50}},
                        {RhythmFamily::onlyGal, {50, 25, 25}},
                        {RhythmFamily::onlyRevGal, {25, 25, 50}},
                        {RhythmFamily::only16, {25, 25, 25, 25}}};
  for (const Case& c : cases) {
    const EventList e = chooseRhythms(p, c.family, rng);
    // The expected list is built in riff order: beat 1, the three note beats, then beats 5 to 16.
    // For onlyGal that is 50 25 25, six times 50, and twelve times 50 25 25.
    std::vector<int> expected = c.ccBeat;
    for (int k = 0; k < 6; ++k) expected.push_back(50);  // beats 2 to 4: note beats
    for (int b = 4; b < kBeats; ++b) expected.insert(expected.end(), c.ccBeat.begin(), c.ccBeat.end());
    EXPECT_EQ(durationsOf(e), expected);
    EXPECT_EQ(e.length(), kRiffLength);
  }
}

TEST(RhythmChoice, RandomFamilyDrawsEachChugBeatAfresh) {
  Random rng(6);
  std::set<int> counts;  // events per cc beat
  Paradigm p = allBeats(BeatCode::cc);
  // A note beat as a control: it must keep its two events while the families change around it.
  p[0] = BeatCode::nn;
  for (int i = 0; i < 50; ++i) {
    EventList e = chooseRhythms(p, RhythmFamily::random, rng);
    BeatTable beats;
    divideIntoBeats(e, beats);
    ASSERT_EQ(beats[0].count, 2);
    // Two events come from plain eighths, three from either gallop and four from sixteenths.
    // Seeing all three counts shows that the family varies, though not which gallop was drawn.
    for (int b = 1; b < kBeats; ++b) counts.insert(beats[b].count);
  }
  EXPECT_EQ(counts, (std::set<int>{2, 3, 4}));
}

TEST(SlotLetters, FollowTheEighthsOfTheParadigm) {
  Paradigm p = allBeats(BeatCode::cc);
  p[0] = BeatCode::nc;
  p[1] = BeatCode::cn;
  Random rng(1);
  EventList e = chooseRhythms(p, RhythmFamily::onlyGal, rng);
  // The letters go on events that already exist, so the rhythm has to be chosen first. An event
  // takes the letter of the eighth it falls in, so both 25s of a gallop share the second one.
  fillParadigmTable(e, p);
  const Code n = kSlotNote, c = kSlotChug;
  const std::vector<Code> firstBeats = {n, c, c, n, c, c, c};  // nc, cn, then cc as 50 25 25
  EXPECT_EQ(std::vector<Code>(e.codes.begin(), e.codes.begin() + 7), firstBeats);
  // The nc and cn beats take two events each, so everything from index 4 on belongs to cc beats.
  for (int i = 4; i < e.count; ++i) EXPECT_EQ(e.codes[i], c);
}

TEST(Splitting, BeatsAndBarsTakeEventsUpToTheirBoundaries) {
  EventList e;
  for (int b = 0; b < kBeats; ++b) {
    e.push(static_cast<Code>(60 + b), 25);
    e.push(static_cast<Code>(60 + b), 25);
    e.push(static_cast<Code>(60 + b), 50);
  }
  BeatTable beats;
  divideIntoBeats(e, beats);
  for (int b = 0; b < kBeats; ++b) {
    ASSERT_EQ(beats[b].count, 3);
    EXPECT_EQ(beats[b].codes[2], 60 + b);
  }
  // Bars count from 1: bar 3 holds the beats with indices 8 to 11, so its first code is 60 + 8 =
  // 68 and it has 4 * 3 = 12 events.
  const EventList bar3 = splitNoteIntoBars(e, 3);
  EXPECT_EQ(bar3.count, 12);
  EXPECT_EQ(bar3.codes[0], 68);
  EXPECT_EQ(bar3.length(), kBarLength);
}

TEST(Splitting, ContentAcrossABeatBoundaryLeavesLaterBeatsEmpty) {
  // The events end at 50, 150 and 200. A beat takes events until its boundary is reached: the
  // first stops at 150, past 100, the second takes the event ending on 200, and nothing is left
  // for the third.
  const EventList e = test::eventList({{52, 50}, {52, 100}, {52, 50}});
  BeatTable beats;
  divideIntoBeats(e, beats);
  EXPECT_EQ(beats[0].count, 2);  // 50 and the 100 that crosses into beat 2
  EXPECT_EQ(beats[1].count, 1);
  EXPECT_EQ(beats[2].count, 0);
}

TEST(Mirroring, ManualMapsCopyHalfBarsFromTheUnmirroredRiff) {
  Random rng(2);
  // Each beat fills exactly 100, so no event crosses a half-bar line and half-bars can be
  // exchanged whole. Beats differ in their number of events, so a copy may change the event count
  // but not the length.
  const EventList rhythm = chooseRhythms(randomParadigm(rng, 1, 1, 1, 1), RhythmFamily::random, rng);
  const EventList original = traced(rhythm);
  struct Case {
    int map;
    std::vector<std::pair<int, int>> copies;  // half-bar, source (1 to 8)
  };
  const Case cases[] = {{16, {}},
                        {10, {{5, 1}, {8, 4}}},  // map 10's first entry names its own half-bar
                        {9, {{5, 1}, {6, 2}, {7, 3}}},
                        {1, {{2, 1}, {3, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 4}}}};
  for (const Case& c : cases) {
    // mirrorBars changes the list in place, so each map starts from a fresh copy.
    EventList e = original;
    MirrorEntries map{};
    for (int u = 0; u < kHalfBars; ++u) map[u] = manualMap(c.map).halfBars[u];
    mirrorBars(e, map, MirrorMode::manual);
    EXPECT_EQ(e.length(), kRiffLength);
    for (int h = 1; h <= 8; ++h) {
      int source = h;
      for (auto [half, from] : c.copies)
        if (half == h) source = from;
      // The source is looked up in `original`, whose codes are unique, so a match proves which
      // half-bar the events came from and not merely that the rhythm is alike.
      EXPECT_EQ(span(e, (h - 1) * 200, h * 200), span(original, (source - 1) * 200, source * 200))
          << "map " << c.map << " half-bar " << h;
    }
  }
}

TEST(Mirroring, ParadigmModeCopiesBarsOfThePremadeParadigmOrSlotZero) {
  Random rng(4);
  const EventList original = traced(chooseRhythms(premadeParadigm(4), RhythmFamily::random, rng));
  EventList e = original;
  // The slot passed here is empty and bars are still copied, so a premade number brings its own
  // map and slot 0 has no say.
  mirrorBars(e, mirrorMapFor(4, MirrorEntries{}), MirrorMode::paradigm);
  for (int bar = 2; bar <= 4; ++bar) EXPECT_EQ(span(e, (bar - 1) * 400, bar * 400), span(original, 0, 400));

  // Slot 0 after a manual create with map 1 (0 1 1 0 ...): bars 2 and 3 copy bar 1.
  MirrorEntries slot0{};
  // The same entries mean something else in each mode. In manual mode map 1 makes half-bars 2 and
  // 3 copy half-bar 1; in paradigm mode they are read per bar, and the 0 in fourth place leaves
  // bar 4 as it is.
  for (int u = 0; u < kHalfBars; ++u) slot0[u] = manualMap(1).halfBars[u];
  e = original;
  mirrorBars(e, mirrorMapFor(0, slot0), MirrorMode::paradigm);
  EXPECT_EQ(span(e, 400, 800), span(original, 0, 400));
  EXPECT_EQ(span(e, 800, 1200), span(original, 0, 400));
  EXPECT_EQ(span(e, 1200, 1600), span(original, 1200, 1600));
  // An empty slot 0 copies nothing.
  e = original;
  mirrorBars(e, mirrorMapFor(0, MirrorEntries{}), MirrorMode::paradigm);
  EXPECT_EQ(codesOf(e), codesOf(original));
}

}  // namespace
}  // namespace riff
