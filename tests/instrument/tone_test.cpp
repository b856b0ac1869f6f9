// How the recorded guitar sounds, measured on recordings made the way the sample set makes them
// (Debian's full General MIDI SoundFont, the amplifier and cabinet, the set's gain): joints
// between segments, chugs against notes, the attack of harmonics, the level of a whole set.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
  static std::vector<float> play(const std::string& name) {
    const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
    if (!recipe) ADD_FAILURE() << "bad segment name " << name;
    return an::toFloat(instrument_->render(recipe.value_or(SegmentRecipe{})));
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
// is darker than a note's but not that of another, clean instrument; and it is cut short.
TEST_F(ToneTest, AChugGoesThroughTheSameAmplifierAsANoteAndDiesAwayFast) {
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
    EXPECT_LE(an::decayDb(chug, 60), -20);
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
