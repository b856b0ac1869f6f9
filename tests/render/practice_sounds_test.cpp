// Practice sounds from a real SoundFont and the test sample set: the set's recordings at the
// riff's own tempo, a new tempo recorded bar by bar and kept, the drummer's kick where the plan
// puts it, and the levels of a whole take.
#include "render/practice_sounds.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "analysis/pitch.h"
#include "analysis/tone.h"
#include "generator/generator.h"
#include "render/tempo.h"
#include "render/wav.h"
#include "support/small_riffs.h"
#include "support/temp_folder.h"

namespace riff {
namespace {

namespace fs = std::filesystem;

const fs::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class PracticeSoundsTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    const char* samples = std::getenv("RIFF_TEST_SAMPLES");
    ASSERT_NE(samples, nullptr) << "RIFF_TEST_SAMPLES names the fixture sample set";
    set = samples;
  }
  fs::path cache() const { return dir / "cache"; }
  std::vector<std::string> cachedNames(const std::string& prefix) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(cache(), ec))
      if (entry.path().filename().string().starts_with(prefix))
        names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path set;
};

Riff generated(int seed) {
  Random rng(static_cast<std::uint64_t>(seed));
  Generator generator(rng);
  return generator.createNotes(Sliders{}, 1);
}

TEST_F(PracticeSoundsTest, AtTheRiffsOwnTempoThePassIsTheSetsOwnRecordings) {
  RecordingConsole console;
  PracticeSounds sounds(set, cache(), kSoundFont, console);
  for (const int seed : {1, 2, 3}) {
    const Riff riff = generated(seed);
    SampleSet plain(set, cache(), kSoundFont, console);
    const std::string wav = renderWav(riff, plain.header(), plain);
    const std::string onePass = wav.substr(kHeaderSize, (wav.size() - kHeaderSize) / 2);
    const GuitarPass pass = sounds.guitar(riff, riff.tempo);
    EXPECT_EQ(pass.tempo, riff.tempo);
    EXPECT_EQ(pass.length, kRiffLength);
    EXPECT_EQ(segmentBytes(pass.samples), onePass) << "seed " << seed;
  }
  EXPECT_TRUE(console.lines.empty());
  EXPECT_TRUE(cachedNames("").empty()) << "nothing recorded";
}

TEST_F(PracticeSoundsTest, ANewTempoIsRecordedBarByBarThenKeptInMemoryAndOnDisk) {
  const Riff riff = generated(4);
  const int tempo = 97;
  RecordingConsole console;
  PracticeSounds sounds(set, cache(), kSoundFont, console);
  EXPECT_FALSE(sounds.hasGuitar(riff, tempo));

  // Stopped after its first bar: that bar alone, and nothing kept in memory.
  const GuitarPass first = sounds.guitar(riff, tempo, [](int, const GuitarPass&) { return false; });
  EXPECT_EQ(first.length, kBarLength);
  EXPECT_EQ(first.frames(), static_cast<std::size_t>(gridSample(tempo, kBarLength)));
  EXPECT_EQ(first.samples.size(), first.frames() * kChannels);
  EXPECT_FALSE(sounds.hasGuitar(riff, tempo));

  std::vector<int> bars;
  std::vector<std::size_t> sizes;
  const GuitarPass pass = sounds.guitar(riff, tempo, [&](int done, const GuitarPass& soFar) {
    bars.push_back(done);
    sizes.push_back(soFar.frames());
    return true;
  });
  EXPECT_EQ(bars, (std::vector<int>{1, 2, 3, 4}));
  for (std::size_t b = 0; b < sizes.size(); ++b)
    EXPECT_EQ(sizes[b], static_cast<std::size_t>(gridSample(tempo, kBarLength * static_cast<int>(b + 1))));
  ASSERT_EQ(pass.frames(), static_cast<std::size_t>(gridSample(tempo, kRiffLength)));
  EXPECT_TRUE(std::equal(first.samples.begin(), first.samples.end(), pass.samples.begin()));
  EXPECT_TRUE(sounds.hasGuitar(riff, tempo));
  EXPECT_GT(analysis::peakDbfs(pass.samples), -20.0) << "the riff sounds";
  EXPECT_TRUE(console.lines.empty()) << console.lines.front();

  // On disk, named by the tempo: a new run without any SoundFont plays the same sound.
  const std::vector<std::string> names = cachedNames("97_");
  EXPECT_FALSE(names.empty());
  Riff at = riff;
  at.tempo = tempo;
  // Every take the pass played: the first of each segment, the second of a chug segment heard
  // more than once (its second use plays from it).
  std::map<std::string, int> uses;
  for (const SegmentUse& use : segmentPlan(at)) ++uses[use.name];
  for (const auto& [name, times] : uses) {
    EXPECT_TRUE(fs::exists(cache() / segmentFileName(name))) << name;
    if (times > 1 && takesOf(*parseTempoSegmentName(name)) == 2) {
      EXPECT_TRUE(fs::exists(cache() / segmentFileName(name, 2))) << name;
    }
  }
  RecordingConsole later;
  PracticeSounds again(set, cache(), std::nullopt, later);
  EXPECT_EQ(again.guitar(riff, tempo).samples, pass.samples);
  EXPECT_TRUE(later.lines.empty());
  // And the set's own reader still refuses those names: its catalogue and builder never see them.
  EXPECT_FALSE(parseSegmentName(names.front().substr(0, names.front().size() - 4)).has_value());
}

TEST_F(PracticeSoundsTest, OnATuningANewTempoIsRecordedAtItsPitches) {
  // A chug on the first beat at a practice tempo, recorded by the set's instrument: the open low
  // string of the tuning the sounds are made in. The tuning's set lacks the tempo, as every set does.
  const Riff riff = test::padded({{kChug, 100}});
  const struct {
    const char* tuning;
    int key;
  } cases[] = {{"e-standard", 40}, {"drop-c", 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tuning);
    const Tuning tuning = *parseTuning(c.tuning).tuning;
    PracticeSounds sounds(set, cache() / c.tuning, kSoundFont, nullConsole(), tuning);
    const GuitarPass pass = sounds.guitar(riff, 97);
    std::vector<float> left;
    for (std::size_t i = 0; i < pass.samples.size(); i += kChannels)
      left.push_back(static_cast<float>(pass.samples[i]) / 32768.0f);
    const analysis::Contour contour =
        analysis::pitchContour(left, 440.0 * std::pow(2.0, (c.key - 69) / 12.0));
    std::vector<double> body;
    for (std::size_t i = 0; i < contour.timeMs.size() && contour.timeMs[i] <= 90; ++i)
      if (contour.timeMs[i] >= 20 && !std::isnan(contour.cents[i])) body.push_back(contour.cents[i]);
    ASSERT_GE(body.size(), 8u);
    // Within a quarter tone: the small SoundFont's muted guitar is tuned roughly (the set's own
    // chugs are held to 10 cents in tuning_sets_test); a wrong key is a semitone off or more.
    EXPECT_NEAR(analysis::median(body), 0.0, 50.0);
  }
}

TEST_F(PracticeSoundsTest, CallersOnTwoThreadsGetTheSamePassRecordedOnce) {
  const Riff riff = generated(5);
  PracticeSounds sounds(set, cache(), kSoundFont, nullConsole());
  GuitarPass a, b;
  std::thread one([&] { a = sounds.guitar(riff, 150); });
  std::thread two([&] { b = sounds.guitar(riff, 150); });
  one.join();
  two.join();
  EXPECT_EQ(a.frames(), static_cast<std::size_t>(gridSample(150, kRiffLength)));
  EXPECT_EQ(a.samples, b.samples);
}

// The power below `hz` over x[from, from + length), against the whole power of that stretch, in
// dB; and the stretch's power itself.
struct Band {
  double lowShareDb;
  double lowPower;
};
Band lowBand(const std::vector<float>& x, std::size_t from, std::size_t length, double hz) {
  const std::span<const float> stretch(x.data() + from, std::min(length, x.size() - from));
  const analysis::Spectrum s = analysis::powerSpectrum(stretch);
  double low = 0, all = 0;
  for (std::size_t i = 0; i < s.power.size(); ++i) {
    all += s.power[i];
    if (static_cast<double>(i) * s.binHz < hz) low += s.power[i];
  }
  return {10 * std::log10(std::max(low, 1e-30) / std::max(all, 1e-30)), low};
}

TEST_F(PracticeSoundsTest, TheKickSoundsBelow150HzAtThePlannedTimes) {
  // Chugs on bar 2's first beat and on bar 3's third (two eighths), notes elsewhere.
  const Riff riff = test::padded({{64, 100},
                                  {66, 100},
                                  {67, 100},
                                  {69, 100},
                                  {kChug, 100},
                                  {64, 100},
                                  {66, 100},
                                  {67, 100},
                                  {64, 100},
                                  {66, 100},
                                  {kChug, 50},
                                  {kChug, 50},
                                  {67, 100}},
                                 120);
  const std::vector<int> kicks = {400, 1000, 1050};
  RecordingConsole console;
  PracticeSounds sounds(set, cache(), kSoundFont, console);
  for (const int tempo : {80, 120, 200}) {
    SCOPED_TRACE(tempo);
    const std::vector<std::int16_t> part = sounds.drums(riff, tempo);
    ASSERT_EQ(part.size(), static_cast<std::size_t>(gridSample(tempo, kRiffLength)));
    const std::vector<float> x = analysis::toFloat(part);
    const std::size_t window = analysis::samplesIn(40);
    // Every eighth but the crash's: nearly all of a kick's power is below 150 Hz; the other
    // eighths (hi-hats, and snares, which have low power of their own in small kits) have far
    // less of theirs there, and those with cymbals alone next to none.
    double quietestKick = 1e30, loudestCymbal = 0;
    for (int at = kEighth; at < kRiffLength; at += kEighth) {
      SCOPED_TRACE(at);
      const Band band = lowBand(x, static_cast<std::size_t>(gridSample(tempo, at)), window, 150);
      const bool snare = at % kBarLength == 100 || at % kBarLength == 300;
      if (std::find(kicks.begin(), kicks.end(), at) != kicks.end()) {
        quietestKick = std::min(quietestKick, band.lowPower);
        EXPECT_GT(band.lowShareDb, -1.0);
      } else {
        EXPECT_LT(band.lowShareDb, -2.0);
        if (!snare) loudestCymbal = std::max(loudestCymbal, band.lowPower);
      }
    }
    EXPECT_GT(10 * std::log10(quietestKick / loudestCymbal), 30.0);
  }
  EXPECT_TRUE(console.lines.empty());
  // The strokes are kept on disk: a new run without the SoundFont plays the same part.
  EXPECT_FALSE(cachedNames("drum-").empty());
  PracticeSounds again(set, cache(), std::nullopt, nullConsole());
  EXPECT_EQ(again.drums(riff, 120), sounds.drums(riff, 120));
  // One bar's part is as long as that bar.
  EXPECT_EQ(sounds.drums(riff, 120, 3).size(), static_cast<std::size_t>(gridSample(120, kBarLength)));
  EXPECT_TRUE(sounds.hasDrums(riff, 120, 3));
  EXPECT_FALSE(sounds.hasDrums(riff, 120, 2));
}

TEST_F(PracticeSoundsTest, ATakeWithGuitarDrumsAndClickPeaksBelowFullScale) {
  RecordingConsole console;
  PracticeSounds sounds(set, cache(), kSoundFont, console);
  for (const int seed : {6, 7}) {
    const Riff riff = generated(seed);
    for (const int tempo : {riff.tempo, 75}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " at " << tempo);
      const GuitarPass pass = sounds.guitar(riff, tempo);
      const std::vector<std::int16_t> drums = sounds.drums(riff, tempo);
      const Take take = practiceTake(pass, drums, {0, true, true});
      const double guitarPeak = analysis::peakDbfs(pass.samples), drumPeak = analysis::peakDbfs(drums),
                   takePeak = analysis::peakDbfs(take.samples);
      std::cout << "peaks (dBFS): guitar " << guitarPeak << ", drums " << drumPeak << ", take " << takePeak
                << '\n';
      EXPECT_FALSE(analysis::clipped(take.samples));
      EXPECT_LE(takePeak, analysis::amplitudeDb(kTakeCeiling / 32768.0) + 0.01);
      // The drums are heard under the guitar, not over it.
      EXPECT_LT(drumPeak, guitarPeak);
      EXPECT_GT(drumPeak, guitarPeak - 15);
    }
  }
  EXPECT_TRUE(console.lines.empty());
}

}  // namespace
}  // namespace riff
