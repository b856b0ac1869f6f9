// The sample set of a tuning: its chugs sound the tuning's low string, a recording made on demand
// is the one the set would hold, and a set counts as ready only when it is whole and of this
// tuning, SoundFont and instrument.
#include "render/tuning_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "analysis/pitch.h"
#include "base/console.h"
#include "base/files.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"
#include "render/segment_catalog.h"
#include "support/environment.h"
#include "support/temp_folder.h"

namespace riff {
namespace {

namespace fs = std::filesystem;

// The SoundFont the set is recorded with, and the small one for tests of files alone.
const fs::path kSetSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const fs::path kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

Tuning named(const std::string& name) { return *parseTuning(name).tuning; }

double hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The left side of a segment file: one performance of the take.
std::vector<float> leftSide(const std::string& bytes) {
  const std::vector<std::int16_t> frames = segmentSamples(bytes);
  std::vector<float> left;
  for (std::size_t i = 0; i + 1 < frames.size(); i += 2)
    left.push_back(static_cast<float>(frames[i]) / 32768.0f);
  return left;
}

using TuningSetsTest = test::TempFolderTest;

TEST_F(TuningSetsTest, ChugsSoundTheOpenLowStringOfTheTuning) {
  if (!fs::exists(kSetSoundFont)) GTEST_SKIP() << "needs " << kSetSoundFont << " (fluid-soundfont-gm)";
  const struct {
    const char* tuning;
    int key;  // the open low string
  } cases[] = {
      {"e-standard", 40},  // E2
      {"drop-c", 36},      // C2
      {"7-string", 35},    // B1
      {"8-string", 30},    // F#1
  };
  const std::string chug = "120_52_100";  // a quarter chug on the beat
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tuning);
    const fs::path set = dir / c.tuning;
    const BuildResult built = buildSampleSet(set, kSetSoundFont, {chug}, 1, false, {}, named(c.tuning));
    ASSERT_EQ(built.error, "");
    for (int take = 1; take <= 2; ++take) {
      const std::vector<float> x = leftSide(readWholeFile(set / segmentFileName(chug, take)).value_or(""));
      ASSERT_EQ(x.size(), static_cast<std::size_t>(samplesFor(120, 100)));
      // The body of the chug, after the pick's attack and before the hand has let it fall away.
      const analysis::Contour contour = analysis::pitchContour(x, hz(c.key));
      std::vector<double> body;
      for (std::size_t i = 0; i < contour.timeMs.size(); ++i) {
        if (contour.timeMs[i] >= 20 && contour.timeMs[i] <= 90 && !std::isnan(contour.cents[i]))
          body.push_back(contour.cents[i]);
      }
      ASSERT_GE(body.size(), 8u);
      std::nth_element(body.begin(), body.begin() + static_cast<long>(body.size() / 2), body.end());
      EXPECT_NEAR(body[body.size() / 2], 0.0, 10.0) << "take " << take;
    }
  }
}

TEST_F(TuningSetsTest, ASegmentRecordedOnDemandIsTheOneTheTuningsSetHolds) {
  if (!fs::exists(kSmallSoundFont)) GTEST_SKIP() << kSmallSoundFont << " is not installed";
  const std::string name = "120_255_50_52_50";  // a power chord and a chug: two takes
  const fs::path set = dir / "set";
  ASSERT_EQ(buildSampleSet(set, kSmallSoundFont, {name}, 1, false, {}, named("drop-c")).error, "");
  const std::string inSet = readWholeFile(set / segmentFileName(name, 2)).value_or("");
  fs::remove(set / segmentFileName(name, 2));

  const auto onDemand = [&](const Tuning& tuning) {
    NullConsole console;
    SampleSet samples(set, dir / "cache", kSmallSoundFont, console, tuning);
    return samples.segment(name, 2);
  };
  EXPECT_EQ(onDemand(named("drop-c")), inSet);
  // Played on another tuning the cached recording is of no use: the cache's stamp names the
  // tuning, and the recording is made again at that tuning's pitches.
  const std::string dropD = onDemand(named("drop-d"));
  EXPECT_EQ(dropD.size(), inSet.size());
  EXPECT_NE(dropD, inSet);
  EXPECT_EQ(onDemand(named("drop-c")), inSet);
}

TEST_F(TuningSetsTest, ASetOfAnotherTuningInTheFolderIsRecordedAfreshAndOneOfThisTuningKept) {
  if (!fs::exists(kSmallSoundFont)) GTEST_SKIP() << kSmallSoundFont << " is not installed";
  const std::vector<std::string> names = {"120_64_100", "120_255_50_52_50"};
  const fs::path set = dir / "set";
  const auto files = [&] {
    std::vector<std::string> bytes;
    for (const std::string& name : names)
      bytes.push_back(readWholeFile(set / segmentFileName(name)).value_or(""));
    return bytes;
  };
  const BuildResult dropD = buildSampleSet(set, kSmallSoundFont, names, 1, false, {}, named("drop-d"));
  ASSERT_EQ(dropD.error, "");
  const std::vector<std::string> dropDFiles = files();
  const BuildResult dropC = buildSampleSet(set, kSmallSoundFont, names, 1, false, {}, named("drop-c"));
  ASSERT_EQ(dropC.error, "");
  EXPECT_EQ(dropC.recorded, dropC.total);
  const std::vector<std::string> dropCFiles = files();
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_NE(dropCFiles[i], dropDFiles[i]) << names[i];
  const BuildResult again = buildSampleSet(set, kSmallSoundFont, names, 1, false, {}, named("drop-c"));
  EXPECT_EQ(again.recorded, 0u);
  EXPECT_EQ(files(), dropCFiles);
}

TEST_F(TuningSetsTest, ASetIsReadyWhenWholeForThisTuningSoundFontAndInstrument) {
  test::Environment env;
  env.set("XDG_CACHE_HOME", (dir / "cache").string());
  const fs::path eSet = dir / "e-set";
  const Tuning dropC = named("drop-c");
  const fs::path folder = tuningSetFolder(dropC, eSet);
  EXPECT_EQ(folder, dir / "cache" / "riffgen" / "sets" / "drop-c");
  EXPECT_TRUE(tuningSetReady(eStandard(), eSet, kSmallSoundFont));
  EXPECT_FALSE(tuningSetReady(dropC, eSet, kSmallSoundFont));

  // A set of a few segments is not the whole set, though its stamp names the tuning.
  if (fs::exists(kSmallSoundFont)) {
    ASSERT_EQ(buildSampleSet(folder, kSmallSoundFont, {"120_52_100"}, 1, false, {}, dropC).error, "");
    EXPECT_NE(
        readWholeFile(folder / kSetStampFile).value_or("").find("tuning drop-c, keys 36 43 48 53 57 62"),
        std::string::npos);
    EXPECT_FALSE(tuningSetReady(dropC, eSet, kSmallSoundFont));
  }

  // The stamp a whole set is left with, once its last file is written.
  const std::vector<std::string> catalog = fullSegmentCatalog();
  ASSERT_TRUE(writeWholeFile(folder / kSetGainFile, "3.5\n"));
  ASSERT_TRUE(writeWholeFile(folder / kSetStampFile, sampleSetStamp(kSmallSoundFont, catalog, dropC)));
  EXPECT_TRUE(tuningSetReady(dropC, eSet, kSmallSoundFont));
  EXPECT_FALSE(tuningSetReady(dropC, eSet, kSetSoundFont));  // another SoundFont's set
  EXPECT_TRUE(tuningSetReady(dropC, eSet, std::nullopt));    // nothing could record it: it plays

  // Drop D's set in drop C's folder, or one without its gain, is not drop C's.
  ASSERT_TRUE(
      writeWholeFile(folder / kSetStampFile, sampleSetStamp(kSmallSoundFont, catalog, named("drop-d"))));
  EXPECT_FALSE(tuningSetReady(dropC, eSet, kSmallSoundFont));
  EXPECT_FALSE(tuningSetReady(dropC, eSet, std::nullopt));
  ASSERT_TRUE(writeWholeFile(folder / kSetStampFile, sampleSetStamp(kSmallSoundFont, catalog, dropC)));
  fs::remove(folder / kSetGainFile);
  EXPECT_FALSE(tuningSetReady(dropC, eSet, kSmallSoundFont));

  // E standard's fingerprint is the instrument's alone; another tuning's adds its line.
  EXPECT_EQ(instrumentFingerprint(kSmallSoundFont, eStandard()), instrumentFingerprint(kSmallSoundFont));
  EXPECT_EQ(instrumentFingerprint(kSmallSoundFont, dropC),
            instrumentFingerprint(kSmallSoundFont) + tuningFingerprint(dropC));
  EXPECT_NE(tuningFingerprint(dropC), tuningFingerprint(named("drop-d")));
}

TEST_F(TuningSetsTest, PreparingEStandardRecordsNothingAndAnUnwritableCacheIsReported) {
  test::Environment env;
  env.set("XDG_CACHE_HOME", (dir / "cache").string());
  const BuildResult none = prepareTuningSet(eStandard(), dir / "e-set", kSmallSoundFont, 1);
  EXPECT_EQ(none.error, "");
  EXPECT_EQ(none.recorded, 0u);
  EXPECT_FALSE(fs::exists(dir / "e-set"));

  // The cache's place is a file: nothing can be recorded there, and the error says where.
  ASSERT_TRUE(writeWholeFile(dir / "cache", "not a folder"));
  std::size_t calls = 0;
  const BuildResult failed = prepareTuningSet(named("drop-c"), dir / "e-set", kSmallSoundFont, 1,
                                              [&](std::size_t, std::size_t) { ++calls; });
  EXPECT_NE(failed.error.find((dir / "cache").string()), std::string::npos) << failed.error;
  EXPECT_EQ(calls, 0u);
}

TEST_F(TuningSetsTest, AStopEndsTheRecordingAfterTheTakeUnderWayAndWritesNoRecording) {
  if (!fs::exists(kSmallSoundFont)) GTEST_SKIP() << kSmallSoundFont << " is not installed";
  test::Environment env;
  env.set("XDG_CACHE_HOME", (dir / "cache").string());
  const Tuning dropC = named("drop-c");
  std::stop_source stop;
  std::vector<std::size_t> done;
  const BuildResult result = prepareTuningSet(
      dropC, dir / "e-set", kSmallSoundFont, 1,
      [&](std::size_t n, std::size_t) {
        done.push_back(n);
        stop.request_stop();
      },
      stop.get_token());
  EXPECT_EQ(done, std::vector<std::size_t>{1});
  EXPECT_NE(result.error.find("stopped"), std::string::npos) << result.error;
  EXPECT_EQ(result.recorded, 0u);
  const fs::path folder = tuningSetFolder(dropC, dir / "e-set");
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "genericheader.wav");
  EXPECT_FALSE(tuningSetReady(dropC, dir / "e-set", kSmallSoundFont));
}

}  // namespace
}  // namespace riff
