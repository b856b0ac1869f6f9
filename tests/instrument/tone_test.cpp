// How the recorded guitar sounds, measured on recordings made the way the sample set makes them
// (Debian's full General MIDI SoundFont, the amplifier and cabinet, the set's gain, the mono sum
// of a take's two sides where one level is meant): joints between segments, chugs against notes
// and after chords, the attack of harmonics, the two sides of the double-tracked guitar, the
// level of a whole set.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/pitch.h"
#include "analysis/stereo.h"
#include "analysis/tone.h"
#include "base/files.h"
#include "instrument/instrument.h"

namespace riff {
namespace {

namespace an = analysis;

const std::filesystem::path kSetSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

class ToneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::filesystem::exists(kSetSoundFont)) instrument_ = new Instrument(kSetSoundFont);
  }
  static void TearDownTestSuite() {
    delete instrument_;
    instrument_ = nullptr;
  }
  void SetUp() override {
    if (!instrument_) GTEST_SKIP() << "needs " << kSetSoundFont << " (fluid-soundfont-gm)";
  }
  // A take at the set's gain.
  static StereoRecording take(const std::string& name, int take = 1) {
    const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
    if (!recipe) ADD_FAILURE() << "bad segment name " << name;
    StereoRecording r = instrument_->recordTake(recipe.value_or(SegmentRecipe{}), take);
    for (auto* side : {&r.left, &r.right}) {
      for (float& v : *side) v = static_cast<float>(std::clamp(v * kDefaultSetGain, -1.0, 1.0));
    }
    return r;
  }
  // The mono sum of a take, (left + right) / 2.
  static std::vector<float> play(const std::string& name, int takeNumber = 1) {
    const StereoRecording r = take(name, takeNumber);
    std::vector<float> sum(r.left.size());
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = 0.5f * (r.left[i] + r.right[i]);
    return sum;
  }
  static Instrument* instrument_;
};

Instrument* ToneTest::instrument_ = nullptr;

// Two fretted notes of an eighth each: once as two half-beat recordings joined end to end, once
// inside one recording. The level dips no deeper at the joint than at the note change inside.
TEST_F(ToneTest, AJointBetweenTwoNotesDipsNoDeeperThanANoteChangeInsideOne) {
  const struct { int first, second; } pairs[] = {{62, 64}, {64, 67}, {57, 59}, {66, 64}, {60, 62}, {69, 67}};
  for (const int tempo : {120, 180}) {
    std::vector<double> joints, insides;
    for (const auto& p : pairs) {
      const std::string t = std::to_string(tempo), a = std::to_string(p.first), b = std::to_string(p.second);
      std::vector<float> joined = play(t + "_" + a + "_50");
      const std::size_t at = joined.size();
      const std::vector<float> second = play(t + "_" + b + "_50");
      joined.insert(joined.end(), second.begin(), second.end());
      joints.push_back(an::dipDb(joined, at, 0, joined.size()));
      const std::vector<float> one = play(t + "_" + a + "_50_" + b + "_50");
      insides.push_back(an::dipDb(one, one.size() / 2, 0, one.size()));
    }
    SCOPED_TRACE("tempo " + std::to_string(tempo));
    EXPECT_GE(an::median(joints), an::median(insides) - 3);
    // Not a dropout anywhere: the old recordings fell by 30 dB and more at every joint.
    EXPECT_GT(*std::min_element(joints.begin(), joints.end()), -20);
  }
}

// A chug is the same distorted guitar as a note, palm-muted: over its first 80 ms its spectrum
// is darker than a note's but not that of another, clean instrument; it rings a moment and is
// then stopped, tight but with body: 20 dB down 60 to 130 ms after it is picked.
TEST_F(ToneTest, AChugGoesThroughTheSameAmplifierAsANoteAndFallsTightButWithBody) {
  const std::size_t first80 = an::samplesIn(80);
  for (const char* tempo : {"120", "180"}) {
    SCOPED_TRACE(tempo);
    const std::vector<float> chug = play(std::string(tempo) + "_52_100");
    double notes = 0;
    // The notes riffs play most, around the low E the chugs are on.
    for (const char* code : {"_55_100", "_57_100", "_59_100", "_60_100", "_62_100", "_64_100"}) {
      const std::vector<float> note = play(tempo + std::string(code));
      notes += an::centroidHz(an::powerSpectrum(std::span(note).first(first80)));
    }
    const an::Spectrum chugSpectrum = an::powerSpectrum(std::span(chug).first(first80));
    EXPECT_GE(an::centroidHz(chugSpectrum), 0.4 * notes / 6);
    EXPECT_GT(an::shareAboveDb(chugSpectrum, 1000), -16);
  }
  std::vector<double> falls;
  for (const char* name :
       {"120_52_100", "180_52_100", "120_52_50_52_50", "180_52_50_52_50", "120_452_50_452_50"}) {
    for (int t = 1; t <= kChugTakes; ++t) {
      const std::vector<float> x = play(name, t);
      const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
      std::size_t at = 0;
      for (const SegmentEvent& e : recipe->events) {
        const auto length = static_cast<std::size_t>(samplesFor(recipe->tempo, e.duration));
        falls.push_back(an::fallMs(std::span(x).subspan(at, length)));
        at += length;
      }
    }
  }
  EXPECT_GE(an::median(falls), 60);
  EXPECT_LE(an::median(falls), 130);
  // Every one tight: none a click, none ringing on.
  EXPECT_GE(*std::min_element(falls.begin(), falls.end()), 35);
  EXPECT_LE(*std::max_element(falls.begin(), falls.end()), 150);
}

// A beat of chugs, the heaviest sound of a riff, is about as loud as a beat of notes.
TEST_F(ToneTest, ABeatOfChugsIsAsLoudAsABeatOfNotes) {
  std::vector<double> chugs, notes;
  for (const char* name : {"120_52_25_52_25_52_25_52_25_3", "180_52_25_52_25_52_25_52_25", "120_52_50_52_50",
                           "180_52_50_52_50", "120_52_100", "180_52_17_52_17_52_17_52_17_52_17_52_15"}) {
    const std::vector<float> x = play(name);
    chugs.push_back(an::amplitudeDb(an::rms(x, 0, x.size())));
  }
  for (const char* name : {"120_64_25_66_25_64_25_67_25", "120_60_50_62_50", "120_64_100", "180_57_50_59_50",
                           "180_64_25_66_25_67_25_69_25", "120_62_100"}) {
    const std::vector<float> x = play(name);
    notes.push_back(an::amplitudeDb(an::rms(x, 0, x.size())));
  }
  EXPECT_NEAR(an::median(chugs) - an::median(notes), 0, 4);
}

// A chug right after a power chord, as the set holds them (an eighth of each, on every chord a
// riff plays): the palm stops the chord as the chug is picked, so the chug's attack stands out of
// the chord in the high band (1.5 to 6 kHz) by 10 dB.
TEST_F(ToneTest, AChugAfterAChordCutsTheChordOff) {
  std::vector<double> rises;
  for (const char* tempo : {"120", "180"}) {
    for (int chord = 253; chord <= 269; ++chord) {
      const std::string name = std::string(tempo) + "_" + std::to_string(chord) + "_50_52_50";
      const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
      ASSERT_TRUE(recipe) << name;
      const auto at = static_cast<std::size_t>(samplesFor(recipe->tempo, recipe->events[0].duration));
      for (int t = 1; t <= kChugTakes; ++t) {
        const std::vector<float> high = an::bandPass(play(name, t), 1500, 6000);
        const double before = an::rms(high, at - an::samplesIn(20), at - an::samplesIn(2));
        const double after = an::rms(high, at, at + an::samplesIn(20));
        rises.push_back(an::amplitudeDb(after / before));
      }
    }
  }
  EXPECT_GE(an::median(rises), 10);
}

// The two sides of a take are two performances: they differ, and over a stretch of riff
// (150 Hz to 5 kHz) they are related as a double-tracked guitar's are, neither one guitar
// twice (1) nor two unrelated ones (0); summed to mono they lose no more than 3 dB.
TEST_F(ToneTest, TheTwoSidesAreTwoPerformancesOfTheSameRiff) {
  std::vector<float> left, right;
  for (const char* name :
       {"120_52_25_52_25_52_25_52_25_3", "120_64_25_66_25_64_25_67_25", "120_260_100", "120_52_50_52_50",
        "120_64_100", "120_164_100", "120_52_100", "120_60_50_62_50", "120_264_50_52_50", "120_355_100",
        "120_52_25_52_25_52_25_52_25_1", "120_452_50_452_50"}) {
    const StereoRecording r = take(name);
    EXPECT_NE(r.left, r.right) << name;
    left.insert(left.end(), r.left.begin(), r.left.end());
    right.insert(right.end(), r.right.begin(), r.right.end());
  }
  const double correlation = an::correlation(an::bandPass(left, 150, 5000), an::bandPass(right, 150, 5000));
  EXPECT_GE(correlation, 0.2);
  EXPECT_LE(correlation, 0.7);
  an::SumPower mono;
  mono.add(left, right);
  EXPECT_GE(mono.db(), -3);
}

// How a bend is played, on each side: a push to a quarter tone that takes a player's time (10 % to
// 90 % of the height in 30 to 150 ms, not the same every time), then the quarter tone held with a
// slight vibrato (4 to 7 Hz, 8 to 40 cents peak to peak, over all the bends); the two sides'
// contours apart.
TEST_F(ToneTest, ABendRisesLikeAPlayersPushAndHoldsAQuarterToneWithAVibrato) {
  std::vector<double> rises, rates, depths;
  std::vector<std::string> names;  // the bends the set holds: quarters on the low strings
  for (const char* tempo : {"120", "180"}) {
    for (int pitch = 53; pitch <= 60; ++pitch)
      names.push_back(std::string(tempo) + "_1" + std::to_string(pitch) + "_100");
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
    ASSERT_TRUE(recipe);
    const Code code = recipe->events[0].code;
    const double unbentHz = 440 * std::pow(2.0, (soundingKey(pitchOf(code)) - 69) / 12.0);
    const double ms = 1000.0 * recipe->samples() / an::kRate;
    const StereoRecording r = take(name);
    const an::Contour left = an::pitchContour(r.left, unbentHz), right = an::pitchContour(r.right, unbentHz);
    for (const an::Contour* side : {&left, &right}) {
      const an::BendShape shape = an::bendShape(*side, ms);
      EXPECT_GE(shape.heightCents, 35);
      EXPECT_LE(shape.heightCents, 65);
      EXPECT_GE(shape.riseMs, 30);
      EXPECT_LE(shape.riseMs, 150);
      rises.push_back(shape.riseMs);
      // A vibrato on every held part; its rate and depth are read over a cycle or two (at 180 bpm),
      // so they are taken over all the bends.
      ASSERT_FALSE(std::isnan(shape.vibratoHz));
      rates.push_back(shape.vibratoHz);
      depths.push_back(shape.vibratoCents);
    }
    EXPECT_GT(an::contourDistance(left, right, 0.9 * ms), 3);
  }
  EXPECT_GE(an::median(rates), 4);
  EXPECT_LE(an::median(rates), 7);
  EXPECT_GE(an::median(depths), 8);
  EXPECT_LE(an::median(depths), 40);
  std::sort(rises.begin(), rises.end());
  EXPECT_GE(rises[rises.size() * 3 / 4] - rises[rises.size() / 4], 0.1 * rises[rises.size() / 2]);
}

// The takes of a chug segment differ from the start, on both sides: a riff that plays one
// twice in a row does not repeat the same sound.
TEST_F(ToneTest, TheTakesOfAChugDifferFromTheirFirstMilliseconds) {
  for (const char* name : {"120_52_25_52_25_52_25_52_25_3", "180_52_100", "120_452_50_452_50"}) {
    std::vector<std::vector<float>> starts;
    for (int t = 1; t <= kChugTakes; ++t) {
      const StereoRecording r = take(name, t);
      for (const auto* side : {&r.left, &r.right})
        starts.emplace_back(side->begin(), side->begin() + an::samplesIn(60));
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
      for (std::size_t j = i + 1; j < starts.size(); ++j)
        EXPECT_NE(starts[i], starts[j]) << name << " " << i << " " << j;
    }
  }
}

// Natural harmonics ring at once, like the struck string they are, and on through the note.
TEST_F(ToneTest, HarmonicsReachFullLevelWithinTenMillisecondsAndRingOn) {
  for (const char* name : {"120_355_100", "120_360_100", "180_366_100", "120_355_66", "180_360_50"}) {
    SCOPED_TRACE(name);
    const std::vector<float> h = play(name);
    EXPECT_LE(an::attackMs(std::span(h).first(an::samplesIn(60)), 3), 10);
    // Three quarters of the way through, still within 10 dB of the attack.
    const double late = an::rms(h, h.size() * 3 / 4 - an::samplesIn(5), h.size() * 3 / 4 + an::samplesIn(5));
    const double early = an::rms(h, 0, an::samplesIn(20));
    EXPECT_GT(an::amplitudeDb(late / early), -10);
  }
}

// A stretch of riff (chugs, notes, chords, bends, a muted hit, laid end to end as playback lays
// them) is dense as a record's guitar is: its peak stands less than 18 dB over its RMS (16.3 dB;
// with the chugs' attack lifting the low E and no limiter it was 20.7 dB), and at the gain kept for
// recordings made without a set's own it plays louder than -19 dBFS (-17.8) and peaks under
// -1 dBFS, as the full SoundFont's set does.
TEST_F(ToneTest, AStretchOfRiffIsDenseAndLoud) {
  // The recordings as made, before the set's gain: the crest factor does not depend on it, and
  // nothing is clamped.
  std::vector<float> x;
  for (const char* name :
       {"120_52_25_52_25_52_25_52_25_3", "120_64_25_66_25_64_25_67_25", "120_260_100", "120_52_50_52_50",
        "120_64_100", "120_164_100", "120_52_100", "120_60_50_62_50", "120_264_50_52_50", "120_355_100",
        "120_m_50_52_50", "120_452_50_452_50", "180_52_25_52_25_52_25_52_25", "180_257_50_52_50"}) {
    const StereoRecording r = instrument_->recordTake(parseSegmentName(name).value());
    for (std::size_t i = 0; i < r.left.size(); ++i) x.push_back(0.5f * (r.left[i] + r.right[i]));
  }
  double peak = 0;
  for (const float v : x) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  const double rmsDb = an::amplitudeDb(an::rms(x, 0, x.size())), peakDb = an::amplitudeDb(peak);
  EXPECT_LT(peakDb - rmsDb, 18);
  const double gainDb = an::amplitudeDb(kDefaultSetGain);
  EXPECT_GT(rmsDb + gainDb, -19);
  EXPECT_LT(peakDb + gainDb, -1);
}

// The set the tests record (the small SoundFont, whose levels differ from the full one): its one
// gain puts the loudest segment between -2 and -1 dBFS, and no sample is clipped.
TEST(SampleSetLevel, TheLoudestSegmentPeaksJustUnderFullScaleAndNothingClips) {
  const char* folder = std::getenv("RIFF_TEST_SAMPLES");
  if (!folder) GTEST_SKIP() << "RIFF_TEST_SAMPLES is not set";
  double loudest = an::kFloorDb;
  std::size_t segments = 0, clipped = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!parseSegmentName(entry.path().stem().string())) continue;
    const std::optional<std::string> bytes = readWholeFile(entry.path());
    ASSERT_TRUE(bytes) << entry.path();
    const std::vector<std::int16_t> samples = segmentSamples(*bytes);
    loudest = std::max(loudest, an::peakDbfs(samples));
    clipped += an::clipped(samples) ? 1 : 0;
    ++segments;
  }
  EXPECT_GT(segments, 900u);
  EXPECT_GE(loudest, -2.0);
  EXPECT_LE(loudest, -1.0);
  EXPECT_EQ(clipped, 0u);
}

}  // namespace
}  // namespace riff
