/*
 * Tests how a riff's events are grouped into beats, how a faulty event list is described, how
 * hammer figures are recognised and how codes fall into kinds. Durations are whole hundredths of a
 * beat, so four bars come to 1600. Generated riffs first pass riffShapeProblem, and then the
 * groups from riffBeats are walked and compared with what the generator reports. Hand-built lists
 * cover the limits and each kind of fault. The hammer tests check isHammerFigure alone and then on
 * the output of addHammers.
 */
#include "generator/riff_shape.h"

#include <gtest/gtest.h>

#include "generator/generator.h"
#include "generator/ornaments.h"

namespace riff {
namespace {

// `beats` quarters of the E, then the given events.
std::vector<NoteEvent> after(int beats, std::vector<NoteEvent> tail) {
  // The tail starts at index `beats`, which the one-based messages call event `beats` + 1:
  // after(15, ...) puts its first tail event at event 16.
  std::vector<NoteEvent> events(static_cast<std::size_t>(beats), NoteEvent{64, kQuarter});
  events.insert(events.end(), tail.begin(), tail.end());
  return events;
}

std::vector<NoteEvent> eighths(int count) { return std::vector<NoteEvent>(count, NoteEvent{64, kEighth}); }

std::vector<NoteEvent> join(std::vector<NoteEvent> a, const std::vector<NoteEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// tripMod() describes the riff made last, so it is read before the next createNotes call. The
// level argument cycles through 1 to 30.
TEST(RiffShape, GeneratedRiffsAreSixteenBeatsEndingOnTheTripletExactlyWhenTheFillPutItThere) {
  Random sliders(11), rng(12);
  Generator generator(rng);
  int triplets = 0;
  for (int i = 0; i < 5000; ++i) {
    const Riff& riff = generator.createNotes(anySliders(sliders), 1 + i % 30);
    ASSERT_EQ(riffShapeProblem(riff.events), "") << "riff " << i;
    const RiffBeats beats = riffBeats(riff.events);
    EXPECT_EQ(beats.closingTriplet, generator.tripMod() == 1) << "riff " << i;
    EXPECT_EQ(endsOnClosingTriplet(riff.events), beats.closingTriplet) << "riff " << i;
    triplets += beats.closingTriplet;
    // The groups follow each other over every event and every beat.
    int next = 0, beat = 1;
    // `next` is a zero-based event index and `beat` a one-based beat number, so a full walk ends
    // at the event count and at kBeats + 1. A closing triplet starts at beat 15 and adds two,
    // which also gives 17.
    for (const BeatGroup& g : beats.all()) {
      ASSERT_EQ(g.first, next);
      ASSERT_EQ(g.beat, beat);
      int length = 0;
      for (const NoteEvent& e : g.of(riff.events)) length += e.sleep;
      ASSERT_EQ(length, g.beats * kBeatLength);
      next += g.count;
      beat += g.beats;
    }
    ASSERT_EQ(next, static_cast<int>(riff.events.size()));
    ASSERT_EQ(beat, kBeats + 1);
  }
  EXPECT_GT(triplets, 10);  // the triplet fill did come up
}

TEST(RiffShape, GroupsBeatsAndTheClosingTriplet) {
  // Thirteen quarters fill beats 1 to 13, then 25 + 25 + 50 fills beat 14 and 66 + 66 + 68 = 200
  // fills beats 15 and 16. That makes 13 + 1 + 1 = 15 groups for sixteen beats.
  const std::vector<NoteEvent> riff = after(13, {{60, kSixteenth},
                                                 {62, kSixteenth},
                                                 {60, kEighth},
                                                 {64, kTripletShort},
                                                 {62, kTripletShort},
                                                 {59, kTripletLong}});
  ASSERT_EQ(riffShapeProblem(riff), "");
  const RiffBeats beats = riffBeats(riff);
  ASSERT_EQ(beats.count, 15);
  EXPECT_TRUE(beats.closingTriplet);
  // The four numbers are the index of the first event, the number of events, the one-based beat
  // and the number of beats covered.
  EXPECT_EQ(beats.groups[12], (BeatGroup{12, 1, 13, 1}));
  EXPECT_EQ(beats.groups[13], (BeatGroup{13, 3, 14, 1}));
  EXPECT_EQ(beats.groups[14], (BeatGroup{16, 3, 15, 2}));
  EXPECT_TRUE(beats.groups[14].isClosingTriplet());
  EXPECT_FALSE(beats.groups[13].isClosingTriplet());
}

TEST(RiffShape, SaysWhatIsWrongAndNamesTheEvent) {
  struct Case {
    const char* what;
    std::vector<NoteEvent> events;
    std::string problem;  // empty: a riff
  };
  // Most faulty lists still add up to 1600, so that only the intended fault is present. Across a
  // beat: 100 + 50 + 100 + 27 * 50 = 1600, but event 3 runs from 150 to 250, over the end of beat
  // 2 at 200. In the last case 30 + 70 fills the beat, so only the duration itself is wrong.
  const Case cases[] = {
      {"sixteen quarters", after(16, {}), ""},
      {"thirty-two eighths", eighths(32), ""},
      {"sextuplets and an eighth-note triplet",
       after(14, {{52, 17}, {53, 17}, {55, 17}, {57, 17}, {59, 17}, {60, 15}, {64, 33}, {64, 33}, {64, 34}}),
       ""},
      {"the closing triplet", after(14, {{64, 66}, {62, 66}, {59, 68}}), ""},
      {"too short", after(15, {}), "the durations add up to 15 beats, not the 16 of four bars"},
      {"a single beat", after(1, {}), "the durations add up to 1 beat, not the 16"},
      {"a half beat short", after(15, {{64, 50}}), "the durations add up to 15.5 beats"},
      {"too long", after(16, {{64, 25}}), "event 17 comes after the sixteenth beat"},
      {"across a beat", join(after(1, {{64, 50}, {64, 100}}), eighths(27)),
       "event 3 crosses the boundary of beat 2"},
      {"across the last beat", after(15, {{64, 50}, {64, 100}}), "event 17 crosses the boundary of beat 16"},
      {"0.66 and 0.34 as a beat", join({{64, 66}, {64, 34}}, eighths(30)),
       "event 1: a sleep of 0.66 belongs only to the closing triplet"},
      {"the triplet a beat early", after(13, {{64, 66}, {62, 66}, {59, 68}, {64, 100}}),
       "event 14: a sleep of 0.66 belongs only to the closing triplet"},
      {"the triplet out of order", after(14, {{64, 66}, {62, 68}, {59, 66}}),
       "event 15: a sleep of 0.66 belongs only"},
      {"a lone 0.68", after(14, {{64, 68}, {62, 66}, {59, 66}}), "event 15: a sleep of 0.68 belongs only"},
      {"a duration outside the set", after(15, {{64, 30}, {64, 70}}),
       "event 16: 30 hundredths is not a riff duration"},
  };
  for (const Case& c : cases) {
    const std::string problem = riffShapeProblem(c.events);
    // An empty string is found in every string, so a valid list needs the exact comparison; find
    // would accept any message for it.
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.what;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
  }
}

TEST(RiffShape, ADamagedListGivesTheBeatsBeforeItsFault) {
  // The three quarters are whole beats. The next event ends at 350 and the one after it at 450,
  // across the boundary at 400, so beat 4 yields no group although the total is 1600.
  const RiffBeats beats = riffBeats(join(after(3, {{64, 50}, {64, 100}}), eighths(23)));
  EXPECT_EQ(beats.count, 3);
  EXPECT_FALSE(beats.closingTriplet);
  // A 66 outside the closing triplet is a fault in the very first event, so no beat is given, even
  // though 66 + 34 would fill one.
  EXPECT_EQ(riffBeats(join({{64, 66}, {64, 34}}, eighths(30))).count, 0);
}

TEST(HammerFigure, IsLowHighLowInSixteenthSixteenthEighthRisingUpToTheLargestRise) {
  struct Case {
    std::vector<NoteEvent> beat;
    bool figure;
  };
  // A rise of kLargestRise still counts and one semitone more does not. Each beat needs at least
  // three events, because the failure message below reads the first three.
  const Case cases[] = {
      {{{60, 25}, {61, 25}, {60, 50}}, true},
      {{{60, 25}, {static_cast<Code>(60 + kLargestRise), 25}, {60, 50}}, true},
      {{{60, 25}, {static_cast<Code>(61 + kLargestRise), 25}, {60, 50}}, false},  // too wide
      {{{60, 25}, {60, 25}, {60, 50}}, false},                                    // no rise
      {{{62, 25}, {60, 25}, {62, 50}}, false},                                    // a fall
      {{{60, 25}, {58, 25}, {59, 50}}, false},  // an enclosure is not a figure
      {{{60, 25}, {62, 25}, {61, 50}}, false},  // back to another note
      {{{60, 50}, {62, 25}, {60, 25}}, false},  // other rhythm
      {{{52, 25}, {53, 25}, {52, 50}}, false},  // the chug is not a note
      {{{kRest, 25}, {60, 25}, {kRest, 50}}, false},
      {{{160, 25}, {161, 25}, {160, 50}}, false},  // bends
      {{{60, 25}, {62, 25}, {60, 25}, {60, 25}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isHammerFigure(c.beat), c.figure)
        << c.beat[0].note << " " << c.beat[1].note << " " << c.beat[2].note;
  }
}

TEST(HammerFigure, EveryFigureTheOrnamentMakesIsRecognised) {
  // On-beat pairs of eighths rising kLargestRise + 1 semitones, then 1 to kLargestRise, each
  // followed by a beat of chugs.
  EventList events;
  // The too-wide pair comes first and the others follow in order of rise. Each round adds four
  // eighths, two full beats, so each pair starts on a beat.
  for (int k = 0; k <= kLargestRise; ++k) {
    const int rise = k == 0 ? kLargestRise + 1 : k;
    const auto low = static_cast<Code>(60 + 3 * k);
    events.push(low, kEighth);
    events.push(static_cast<Code>(low + rise), kEighth);
    events.push(kChug, kEighth);
    events.push(kChug, kEighth);
  }
  // The list is changed in place, and a pair of two events becomes a figure of three, so
  // events.count must be read after this call.
  addHammers(events);
  std::vector<NoteEvent> list;
  for (int i = 0; i < events.count; ++i) list.push_back({events.codes[i], events.dur[i]});
  int figures = 0;
  int start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The length is cut to the events that remain, since a subspan reaching past the end is
    // undefined. Near the end isHammerFigure can therefore receive fewer than three events.
    const auto three = std::span(list).subspan(i, std::min<std::size_t>(3, list.size() - i));
    // `start` is the event's position in hundredths; a matching shape that begins off the beat is
    // not counted.
    if (start % kBeatLength == 0 && isHammerFigure(three)) {
      ++figures;
      // The rises go up from 1, so the nth figure found must rise n semitones. A figure made from
      // the wide first pair would fail here at once.
      EXPECT_EQ(hammerRise(three), figures);
    }
    start += list[i].sleep;
  }
  EXPECT_EQ(figures, kLargestRise);
}

TEST(Codes, KindsAndTheHarmonicsTable) {
  int harmonics = 0;
  for (int c = -5; c < 1000; ++c) {
    const auto code = static_cast<Code>(c);
    harmonics += isHarmonic(code);
    // Each predicate adds 0 or 1, so a code claimed by two kinds gives 2 and fails, as does a
    // known code that belongs to none.
    const int kinds = (code >= kLowestPitch && code <= kHighestPitch) + isBend(code) + isPowerChord(code) +
                      isHarmonic(code) + isBassChug(code) + (code == kRest) + (code == kMuted);
    EXPECT_EQ(kinds, isKnownCode(code) ? 1 : 0) << c;  // a known code is of exactly one kind
  }
  // Counted over the whole sweep, so the three codes on the next line are the only harmonics from
  // -5 to 999.
  EXPECT_EQ(harmonics, 3);
  EXPECT_TRUE(isHarmonic(355) && isHarmonic(360) && isHarmonic(366));
  EXPECT_TRUE(isBend(152) && isBend(188) && !isBend(151) && !isBend(189));
  EXPECT_TRUE(isPowerChord(252) && isPowerChord(288) && !isPowerChord(289));
  EXPECT_TRUE(isBassChug(452) && isBassChug(488) && !isBassChug(400) && !isBassChug(489));
  EXPECT_EQ(openString(6), kChug);
  EXPECT_EQ(openString(1), kChug + 24);  // two octaves up
}

}  // namespace
}  // namespace riff
