// The drum kit: strokes that sound at once, follow the velocity and die away, and a SoundFont it
// cannot use reported by name, quietly.
#include "instrument/drum_kit.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "instrument/instrument.h"
#include "instrument/segment.h"

namespace riff {
namespace {

const std::filesystem::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(DrumKit, StrokesStartAtOnceFollowTheVelocityAndDieAway) {
  DrumKit kit(kSoundFont);
  for (const int key : {36, 38, 42, 49, 51}) {
    SCOPED_TRACE(key);
    const std::vector<float> loud = kit.stroke(key, 120);
    ASSERT_FALSE(loud.empty());
    EXPECT_LE(loud.size(), static_cast<std::size_t>(kLongestStrokeSeconds * kSampleRate));
    // Sounding within 10 ms of the strike, and softer when struck softer.
    float early = 0, peak = 0;
    for (std::size_t i = 0; i < loud.size(); ++i) {
      if (i < kSampleRate / 100) early = std::max(early, std::fabs(loud[i]));
      peak = std::max(peak, std::fabs(loud[i]));
    }
    EXPECT_GT(early, 0.1f * peak);
    EXPECT_LT(peak, 1.0f);
    // Struck again it sounds the same (FluidSynth's cymbal voices differ by a few per cent).
    float again = 0;
    for (const float v : kit.stroke(key, 120)) again = std::max(again, std::fabs(v));
    EXPECT_NEAR(again, peak, 0.1f * peak);
    float soft = 0;
    for (const float v : kit.stroke(key, 40)) soft = std::max(soft, std::fabs(v));
    EXPECT_LT(soft, 0.8f * peak);
    // The last millisecond is near silence: nothing is cut off loud.
    for (std::size_t i = loud.size() - kSampleRate / 1000; i < loud.size(); ++i)
      ASSERT_LT(std::fabs(loud[i]), 0.01f * peak);
  }
}

TEST(DrumKit, ASoundFontItCannotLoadIsReportedByName) {
  const std::filesystem::path missing = "/nonexistent/riffgen/missing.sf2";
  const std::filesystem::path junk =
      std::filesystem::temp_directory_path() / "riffgen_drums_not_a_soundfont.sf2";
  std::ofstream(junk) << "this is not a SoundFont";
  testing::internal::CaptureStderr();
  for (const std::filesystem::path& path : {missing, junk}) {
    try {
      DrumKit kit(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const InstrumentError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::filesystem::remove(junk);
}

}  // namespace
}  // namespace riff
