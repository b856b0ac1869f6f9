// Recording a set: every take of every segment as interleaved stereo frames at one gain, a set
// already whole kept as it is, and files of the wrong size (a mono file of an older set, one cut
// short) recorded again.
#include "render/sample_set_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "instrument/instrument.h"
#include "instrument/segment.h"
#include "render/segment_catalog.h"
#include "render/wav.h"
#include "support/temp_folder.h"

namespace riff {
namespace {

namespace fs = std::filesystem;

const fs::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A short segment with chugs (two takes) and one of fretted notes (one take), both from the
// catalog.
std::vector<std::string> smallCatalog() {
  std::string chug, note;
  for (const std::string& name : fullSegmentCatalog()) {
    const SegmentRecipe recipe = *parseSegmentName(name);
    if (recipe.samples() > samplesFor(120, 100)) continue;
    if (chug.empty() && takesOf(recipe) > 1) chug = name;
    if (note.empty() && takesOf(recipe) == 1) note = name;
  }
  return {chug, note};
}

// Every file of the folder by name, with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out[entry.path().filename().string()] = readWholeFile(entry.path()).value_or("");
  return out;
}

using SampleSetBuilderTest = test::TempFolderTest;

TEST_F(SampleSetBuilderTest, RecordsEveryTakeAsStereoFramesScaledByOneGain) {
  const std::vector<std::string> names = smallCatalog();
  ASSERT_EQ(takesOf(*parseSegmentName(names[0])), kChugTakes);
  std::size_t calls = 0, last = 0;
  const BuildResult result =
      buildSampleSet(dir, kSoundFont, names, 2, false, [&](std::size_t done, std::size_t) {
        ++calls;
        last = done;
      });
  ASSERT_EQ(result.error, "");
  const std::size_t takes = kChugTakes + 1;
  EXPECT_EQ(result.segments, 2u);
  EXPECT_EQ(result.total, takes);
  EXPECT_EQ(result.recorded, takes);
  EXPECT_EQ(calls, takes);  // progress counts recordings, one per take
  EXPECT_EQ(last, takes);
  EXPECT_EQ(readSetGain(dir), result.gain);
  EXPECT_EQ(readWholeFile(dir / "genericheader.wav"), genericHeader());

  // Each file holds the instrument's take at the set's gain, left and right interleaved; the
  // loudest sample of all of them is the set's peak.
  Instrument instrument(kSoundFont);
  int loudest = 0;
  std::size_t files = 0;
  for (const std::string& name : names) {
    const SegmentRecipe recipe = *parseSegmentName(name);
    EXPECT_FALSE(fs::exists(dir / segmentFileName(name, takesOf(recipe) + 1))) << name;
    for (int take = 1; take <= takesOf(recipe); ++take, ++files) {
      const std::string bytes = readWholeFile(dir / segmentFileName(name, take)).value_or("");
      ASSERT_EQ(bytes.size(), segmentFileBytes(recipe)) << name << " take " << take;
      const std::vector<std::int16_t> frames = segmentSamples(bytes);
      EXPECT_EQ(frames, toPcm(instrument.recordTake(recipe, take), result.gain)) << name << " take " << take;
      for (const std::int16_t v : frames) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    }
  }
  EXPECT_EQ(files, takes);
  EXPECT_NEAR(loudest, kSetPeak * 32767, 1.0);
}

TEST_F(SampleSetBuilderTest, KeepsAWholeSetAndRecordsAgainWhatIsMissingCutOrOfAnOlderLayout) {
  const std::vector<std::string> names = smallCatalog();
  ASSERT_EQ(buildSampleSet(dir, kSoundFont, names, 2, false).error, "");
  const std::map<std::string, std::string> whole = filesOf(dir);

  const BuildResult again = buildSampleSet(dir, kSoundFont, names, 2, false);
  EXPECT_EQ(again.error, "");
  EXPECT_EQ(again.recorded, 0u);
  EXPECT_EQ(again.total, kChugTakes + 1u);
  EXPECT_EQ(filesOf(dir), whole);

  // A mono file of an older set (half the size), a take cut short and a missing take: those
  // three are recorded again, at the set's gain, and come back as they were.
  const std::string chugTake2 = segmentFileName(names[0], 2);
  const std::string& stereo = whole.at(segmentFileName(names[0]));
  ASSERT_TRUE(writeWholeFile(dir / segmentFileName(names[0]), stereo.substr(0, stereo.size() / 2)));
  ASSERT_TRUE(writeWholeFile(dir / chugTake2, whole.at(chugTake2).substr(0, 100)));
  fs::remove(dir / segmentFileName(names[1]));
  const BuildResult mended = buildSampleSet(dir, kSoundFont, names, 1, false);
  EXPECT_EQ(mended.error, "");
  EXPECT_EQ(mended.recorded, 3u);
  EXPECT_EQ(filesOf(dir), whole);

  EXPECT_EQ(buildSampleSet(dir, kSoundFont, names, 2, true).recorded, 3u);
  EXPECT_EQ(filesOf(dir), whole);

  // A set of an older layout, one mono file a segment at another gain, is recorded afresh and
  // its gain measured again.
  for (const std::string& name : names) {
    ASSERT_TRUE(writeWholeFile(dir / segmentFileName(name), whole.at(segmentFileName(name)).substr(0, 100)));
  }
  fs::remove(dir / chugTake2);
  ASSERT_TRUE(writeWholeFile(dir / "sample-set.stamp", instrumentFingerprint(kSoundFont) + "2 segments\n"));
  ASSERT_TRUE(writeWholeFile(dir / kSetGainFile, "1\n"));
  const BuildResult older = buildSampleSet(dir, kSoundFont, names, 2, false);
  EXPECT_EQ(older.error, "");
  EXPECT_EQ(older.recorded, 3u);
  EXPECT_EQ(filesOf(dir), whole);
}

// This process's resident size in MB.
double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The jobs of a build each make a synthesiser with the same SoundFont: its samples are loaded
// once and shared (FluidSynth's sample cache), so a further job costs far less than the font.
TEST(SampleSetBuilderMemory, FurtherSynthesisersShareTheSoundFontsSamples) {
  const fs::path big = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!fs::exists(big)) GTEST_SKIP() << big << " is not installed";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's shadow memory outweighs what a synthesiser holds";
#endif
  std::vector<std::unique_ptr<Instrument>> instruments;
  instruments.push_back(std::make_unique<Instrument>(big));
  const double one = residentMegabytes();
  for (int i = 0; i < 3; ++i) instruments.push_back(std::make_unique<Instrument>(big));
  const double fontMegabytes = static_cast<double>(fs::file_size(big)) / (1024.0 * 1024.0);
  EXPECT_LT((residentMegabytes() - one) / 3, fontMegabytes / 4) << "the font is " << fontMegabytes << " MB";
}

// One job records hundreds of takes with one instrument: nothing of a recording may stay behind
// once it is handed over (the amplifier's plugin lost about 160 KB each time it was restarted
// alone, 0.7 GB over a set on one job).
TEST(SampleSetBuilderMemory, AnInstrumentHoldsNothingMoreAfterEachRecording) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer holds freed memory back from reuse";
#endif
  Instrument instrument(kSoundFont);
  const SegmentRecipe recipe = *parseSegmentName(smallCatalog()[0]);
  const auto record = [&](int times) {
    for (int i = 0; i < times; ++i)
      EXPECT_EQ(instrument.recordTake(recipe, 1 + i % 2).left.size(), recipe.samples());
  };
  record(20);
  const double before = residentMegabytes();
  record(200);
  EXPECT_LT(residentMegabytes() - before, 12.0) << "after 200 recordings";
}

TEST_F(SampleSetBuilderTest, RefusesANameThatIsNoSegment) {
  const BuildResult result = buildSampleSet(dir, kSoundFont, {"120_64_50", "120_bogus"}, 1, false);
  EXPECT_NE(result.error.find("120_bogus"), std::string::npos) << result.error;
  EXPECT_EQ(result.recorded, 0u);
  EXPECT_FALSE(fs::exists(dir / "120_64_50.wav"));
}

}  // namespace
}  // namespace riff
