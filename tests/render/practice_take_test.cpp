// Practice takes on hand-made sounds: tempo names, the grid, the count-in and clicks, the loop's
// bounds, the levels of the mix, and the light's schedule.
#include "render/practice_take.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "render/tempo.h"
#include "render/wav.h"
#include "support/small_riffs.h"

namespace riff {
namespace {

TEST(TempoSegmentNames, CarryAnyPracticeTempoWhileTheSetKeepsItsOwnTwo) {
  const struct {
    const char* name;
    int tempo;  // 0: refused
  } cases[] = {
      {"40_52_100", 40},         {"97_64_50_66_50", 97}, {"240_52_25_52_25_52_25_52_25_3", 240},
      {"120_r_50_52_50_2", 120}, {"39_52_100", 0},       {"241_52_100", 0},
      {"0120_52_100", 0},        {"096_52_100", 0},      {"1000_52_100", 0},
      {"x0_52_100", 0},          {"_52_100", 0},         {"100", 0},
      {"100_52_99", 0},     // no such duration
      {"100_51_100", 0},    // no such code
      {"100_52_100_5", 0},  // no such beat position
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto recipe = parseTempoSegmentName(c.name);
    ASSERT_EQ(recipe.has_value(), c.tempo != 0);
    if (!recipe) continue;
    EXPECT_EQ(recipe->tempo, c.tempo);
    EXPECT_EQ(segmentName(*recipe), c.name);
    // The set's own reader, which its catalogue and builder use, still takes only 120 and 180.
    EXPECT_EQ(parseSegmentName(c.name).has_value(), c.tempo == 120 || c.tempo == 180);
  }
}

TEST(TempoGrid, SegmentsJoinOnWholeSamplesAtTheSetsTempos) {
  // At 120 and 180 the grid is where the set's segments, joined, meet: it is never rounded.
  for (const int tempo : {120, 180}) {
    for (const int length : {50, 66, 100, 134}) {
      for (int at = 0; at + length <= kRiffLength; at += 50)
        EXPECT_EQ(gridSample(tempo, at + length) - gridSample(tempo, at), samplesFor(tempo, length))
            << tempo << " at " << at << " + " << length;
    }
  }
  // At any other tempo a segment never overlaps the next one's place, and leaves at most three
  // samples before it (its length and its start are each rounded down).
  for (int tempo = kSlowestTempo; tempo <= kFastestTempo; ++tempo) {
    for (const int length : {50, 66, 100, 134}) {
      for (int at = 0; at + length <= kRiffLength; at += 50) {
        const std::int64_t room = gridSample(tempo, at + length) - gridSample(tempo, at);
        ASSERT_GE(room, samplesFor(tempo, length)) << tempo;
        ASSERT_LE(room, samplesFor(tempo, length) + 3) << tempo;
      }
    }
    // The riff's end is within a sample of its true length.
    EXPECT_NEAR(static_cast<double>(gridSample(tempo, kRiffLength)), kRiffLength * 441.0 * 60 / tempo, 1.0);
  }
}

// Where clicks start: a sample after at least 10 ms of silence.
std::vector<std::size_t> clickStarts(std::span<const std::int16_t> samples) {
  std::vector<std::size_t> starts;
  std::size_t silent = kSampleRate;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] != 0 && silent >= kSampleRate / 100) starts.push_back(i);
    silent = samples[i] == 0 ? silent + 1 : 0;
  }
  return starts;
}

// Sign changes over the 20 ms from `at`: twice the click's pitch over 50.
int crossings(std::span<const std::int16_t> samples, std::size_t at) {
  int n = 0;
  for (std::size_t i = at + 1; i < at + kSampleRate / 50 && i < samples.size(); ++i)
    n += (samples[i - 1] < 0) != (samples[i] < 0);
  return n;
}

// A guitar pass of recognisable frames: frame i is i % 1000 + 1 on the left and its negative on
// the right, never 0.
GuitarPass rampPass(int tempo, int length = kRiffLength) {
  GuitarPass pass{tempo, length, {}};
  pass.samples.resize(static_cast<std::size_t>(gridSample(tempo, length)) * kChannels);
  for (std::size_t i = 0; i < pass.samples.size(); ++i) {
    const auto v = static_cast<std::int16_t>(i / 2 % 1000 + 1);
    pass.samples[i] = i % 2 == 0 ? v : static_cast<std::int16_t>(-v);
  }
  return pass;
}

// One side (0 left, 1 right) of interleaved stereo samples.
std::vector<std::int16_t> side(const std::vector<std::int16_t>& stereo, std::size_t channel) {
  std::vector<std::int16_t> out;
  out.reserve(stereo.size() / 2);
  for (std::size_t i = channel; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

TEST(PracticeTake, ACountInBarThenTheLoopOnTheSameGrid) {
  for (const int tempo : {40, 97, 120, 180, 240}) {
    SCOPED_TRACE(tempo);
    const std::vector<std::int16_t> bar = clickBar(tempo);
    ASSERT_EQ(bar.size(), static_cast<std::size_t>(gridSample(tempo, kBarLength)));
    const std::vector<std::size_t> starts = clickStarts(bar);
    ASSERT_EQ(starts.size(), 4u);
    for (std::size_t b = 0; b < 4; ++b) {
      // Each click's first sample is on the grid, or the one after it (a sine starts at 0).
      EXPECT_GE(starts[b], static_cast<std::size_t>(gridSample(tempo, 100 * static_cast<int>(b))));
      EXPECT_LE(starts[b], static_cast<std::size_t>(gridSample(tempo, 100 * static_cast<int>(b))) + 1);
    }
    // The bar's first click is the higher one: 1760 Hz against 1320.
    EXPECT_NEAR(crossings(bar, starts[0]), 2 * 1760 / 50, 2);
    for (std::size_t b = 1; b < 4; ++b) EXPECT_NEAR(crossings(bar, starts[b]), 2 * 1320 / 50, 2);

    const GuitarPass pass = rampPass(tempo);
    const Take take = practiceTake(pass, {}, {0, true, false});
    EXPECT_EQ(take.loopStart, bar.size()) << "positions count frames";
    EXPECT_EQ(take.loopEnd, take.frames());
    ASSERT_EQ(take.samples.size(), (bar.size() + pass.frames()) * kChannels);
    // The count-in's clicks in both sides alike, then the guitar's frames as they are.
    for (std::size_t c = 0; c < 2; ++c) {
      const std::vector<std::int16_t> heard = side(take.samples, c);
      EXPECT_TRUE(std::equal(bar.begin(), bar.end(), heard.begin())) << "side " << c;
    }
    EXPECT_TRUE(std::equal(pass.samples.begin(), pass.samples.end(),
                           take.samples.begin() + static_cast<std::ptrdiff_t>(take.loopStart * kChannels)));
  }
}

TEST(PracticeTake, OneBarLoopsThatBarAloneAndTheClickFollowsItsBeats) {
  const int tempo = 97;
  const GuitarPass pass = rampPass(tempo);
  for (int bar = 0; bar <= kBars; ++bar) {
    SCOPED_TRACE(bar);
    const Take plain = practiceTake(pass, {}, {bar, false, false});
    const auto from = static_cast<std::size_t>(gridSample(tempo, bar == 0 ? 0 : (bar - 1) * kBarLength));
    const auto to = static_cast<std::size_t>(gridSample(tempo, bar == 0 ? kRiffLength : bar * kBarLength));
    EXPECT_EQ(plain.loopStart, 0u);
    EXPECT_EQ(plain.loopEnd, to - from);
    ASSERT_EQ(plain.samples.size(), (to - from) * kChannels);
    EXPECT_TRUE(std::equal(plain.samples.begin(), plain.samples.end(),
                           pass.samples.begin() + static_cast<std::ptrdiff_t>(from * kChannels)));
    // With the click: the difference from the plain take is a click at every beat of the range,
    // counted from the range's start, higher on each bar's first beat, the same in both sides.
    const Take clicked = practiceTake(pass, {}, {bar, false, true});
    std::vector<std::int16_t> difference(clicked.samples.size());
    for (std::size_t i = 0; i < difference.size(); ++i)
      difference[i] = static_cast<std::int16_t>(clicked.samples[i] - plain.samples[i]);
    const std::vector<std::int16_t> left = side(difference, 0);
    EXPECT_EQ(side(difference, 1), left);
    const std::vector<std::size_t> starts = clickStarts(left);
    const int beats = bar == 0 ? kBeats : kBeatsPerBar;
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(beats));
    const int origin = bar == 0 ? 0 : (bar - 1) * kBarLength;
    for (int b = 0; b < beats; ++b) {
      const auto grid =
          static_cast<std::size_t>(gridSample(tempo, origin + 100 * b) - gridSample(tempo, origin));
      EXPECT_LE(starts[static_cast<std::size_t>(b)] - grid, 1u) << b;
      EXPECT_NEAR(crossings(left, starts[static_cast<std::size_t>(b)]), 2 * (b % 4 == 0 ? 1760 : 1320) / 50,
                  2)
          << b;
    }
  }
}

TEST(PracticeTake, TheMixNeverClipsAndTheGuitarAloneIsUntouched) {
  const int tempo = 120;
  // A guitar at the set's loudest (-1.5 dBFS) in square waves, opposite in its two sides, and
  // drums (mono) as loud, in phase with the left.
  const auto frames = static_cast<std::size_t>(gridSample(tempo, kRiffLength));
  GuitarPass loud{tempo, kRiffLength, std::vector<std::int16_t>(frames * kChannels)};
  std::vector<std::int16_t> drums(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    drums[i] = static_cast<std::int16_t>(i / 50 % 2 ? 27570 : -27570);
    loud.samples[2 * i] = drums[i];
    loud.samples[2 * i + 1] = static_cast<std::int16_t>(-drums[i]);
  }
  const struct {
    const char* what;
    bool withDrums, click, countIn;
  } cases[] = {
      {"guitar alone", false, false, false},
      {"guitar and click", false, true, true},
      {"guitar and drums", true, false, false},
      {"guitar, drums and click", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Take take = practiceTake(
        loud, c.withDrums ? std::span<const std::int16_t>(drums) : std::span<const std::int16_t>(),
        {0, c.countIn, c.click});
    int peak = 0;
    for (const std::int16_t s : take.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    if (!c.withDrums && !c.click) {
      EXPECT_EQ(take.samples, loud.samples);
      continue;
    }
    // The sum would pass full scale: the whole take is brought down to the ceiling, no further.
    EXPECT_EQ(peak, kTakeCeiling);
    // And scaled alike: the guitar's two levels keep their ratio where nothing else sounds.
    const std::size_t quiet = (take.loopStart + static_cast<std::size_t>(gridSample(tempo, 50)) + 100) * 2;
    if (!c.withDrums) {
      EXPECT_NE(take.samples[quiet], 0);
      EXPECT_EQ(take.samples[quiet], -take.samples[quiet + 100]);
      EXPECT_EQ(take.samples[quiet], -take.samples[quiet + 1]);
    } else {
      // The drums doubled the left, in phase, and cancelled the right.
      EXPECT_EQ(take.samples[quiet + 1], 0);
      EXPECT_NE(take.samples[quiet], 0);
    }
  }
}

TEST(PracticeTake, TheWavDeclaresItsExactSizes) {
  const Take take = practiceTake(rampPass(180, kBarLength), {}, {0, true, true});
  const std::string wav = takeWav(take);
  ASSERT_EQ(wav.size(), kHeaderSize + 2 * take.samples.size());
  const auto u32 = [&wav](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 28), genericHeader().substr(8, 28)) << "16-bit stereo at 44.1 kHz";
  EXPECT_EQ(u32(40), 4 * take.frames());
  EXPECT_EQ(u32(4), 36 + u32(40));
  EXPECT_EQ(static_cast<std::int16_t>(static_cast<unsigned char>(wav[kHeaderSize + 2 * 5]) |
                                      static_cast<unsigned char>(wav[kHeaderSize + 2 * 5 + 1]) << 8),
            take.samples[5]);
}

TEST(PassLight, EachEventOfTheRangeFromItsStartThenNothingAtTheRangesEnd) {
  // Bar 1: a chug, a note, two eighths and a rest; bar 2: a rest and a note; quarter rests after.
  const Riff riff =
      test::padded({{52, 100}, {64, 100}, {66, 50}, {67, 50}, {kRest, 100}, {kRest, 100}, {64, 100}});
  const struct {
    int tempo, bar;
    std::vector<int> events;
    std::vector<double> ms;
  } cases[] = {
      {120, 1, {0, 1, 2, 3, 4, -1}, {0, 500, 1000, 1250, 1500, 2000}},
      {60, 1, {0, 1, 2, 3, 4, -1}, {0, 1000, 2000, 2500, 3000, 4000}},
      {120, 2, {5, 6, 7, 8, -1}, {0, 500, 1000, 1500, 2000}},  // counted from the bar's start
      {97, 4, {13, 14, 15, 16, -1}, {0, 618.6, 1237.1, 1855.7, 2474.2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tempo << " bar " << c.bar);
    const std::vector<LitStep> steps = passLight(riff, c.tempo, c.bar);
    ASSERT_EQ(steps.size(), c.events.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].event, c.events[i]) << i;
      EXPECT_NEAR(steps[i].ms, c.ms[i], 0.1) << i;
      EXPECT_LT(std::abs(static_cast<double>(steps[i].sample) - steps[i].ms * kSampleRate / 1000), 1.0) << i;
    }
  }
  // The whole riff: every event once, in order, and nothing lit at the sixteenth beat's end.
  const std::vector<LitStep> whole = passLight(riff, 133);
  ASSERT_EQ(whole.size(), riff.events.size() + 1);
  for (std::size_t i = 0; i + 1 < whole.size(); ++i) EXPECT_EQ(whole[i].event, static_cast<int>(i));
  EXPECT_EQ(whole.back(), (LitStep{gridSample(133, kRiffLength), gridMs(133, kRiffLength), -1}));
}

}  // namespace
}  // namespace riff
