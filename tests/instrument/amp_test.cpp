// The amplifier's cabinet: its filter against the response it is designed to have, on sines
// whose answers are known, and the whole chain's spectrum on guitar recorded through it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/bands.h"
#include "analysis/tone.h"
#include "instrument/cabinet.h"
#include "instrument/instrument.h"

namespace riff {
namespace {

namespace an = analysis;

constexpr double kRate = kSampleRate;

std::vector<float> sine(double hz, double seconds, double amplitude = 0.5) {
  std::vector<float> x(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
  return x;
}

// Each section shape at the frequencies where its answer is known from its definition: a
// second-order Butterworth corner is 3.01 dB down, a peak reaches its gain at its centre and
// nothing far from it, a shelf its gain far above its corner; an eighth-order Butterworth cut
// is 3.01 dB down at its corner and 10 log10(1 + r^16) dB down at r times the corner, r read on
// the bilinear transform's warped axis (tan(pi f / rate)): 48.5 dB an octave above 1 kHz.
TEST(Biquad, SectionsHaveTheirTextbookResponses) {
  const double corner = -10 * std::log10(2.0);
  const double r = std::tan(std::numbers::pi * 2000 / kRate) / std::tan(std::numbers::pi * 1000 / kRate);
  const double octaveAbove = -10 * std::log10(1 + std::pow(r, 16));
  const struct {
    const char* shape;
    std::vector<CabinetStage> stages;
    double hz, db;
  } cases[] = {
      {"high-pass corner", {{CabinetStage::kHighPass, 45}}, 45, corner},
      {"high-pass stop band", {{CabinetStage::kHighPass, 45}}, 4.5, -40.0},
      {"high-pass pass band", {{CabinetStage::kHighPass, 45}}, 4500, 0.0},
      {"peak centre", {{CabinetStage::kPeak, 82, 2.5, 16}}, 82, 16.0},
      {"peak far below", {{CabinetStage::kPeak, 8800, 2, 22}}, 100, 0.0},
      {"dip centre", {{CabinetStage::kPeak, 300, 0.7, -3}}, 300, -3.0},
      {"steep cut corner", {{CabinetStage::kSteepCut, 1000}}, 1000, corner},
      {"steep cut octave above", {{CabinetStage::kSteepCut, 1000}}, 2000, octaveAbove},
      {"steep cut octave below", {{CabinetStage::kSteepCut, 1000}}, 500, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_NEAR(Cabinet(c.stages, kRate).responseDb(c.hz), c.db, 0.1);
  }
}

// What the filter does to a sine is what its response says, for the cabinet the set is recorded
// through, from the speakers' low roll-off to the cut above 10 kHz; and a second run of the same
// sine gives the same samples (every run starts from rest).
TEST(Cabinet, FiltersSinesAsItsResponseSays) {
  const Cabinet cabinet(defaultCabinet(), kRate);
  for (const double hz :
       {30.0, 82.0, 110.0, 300.0, 1000.0, 3000.0, 6300.0, 8000.0, 8800.0, 11000.0, 14000.0}) {
    SCOPED_TRACE(hz);
    const std::vector<float> in = sine(hz, 1.0, 0.01);
    std::vector<float> out = in;
    cabinet.process(out);
    // The second half, long after the filters settled.
    const double gain =
        an::amplitudeDb(an::rms(out, out.size() / 2, out.size()) / an::rms(in, in.size() / 2, in.size()));
    EXPECT_NEAR(gain, cabinet.responseDb(hz), 0.1);
    std::vector<float> again = in;
    cabinet.process(again);
    EXPECT_EQ(again, out);
  }
  // The shape in the words it was chosen by: the low E's fundamental lifted over the mids, the
  // speakers giving out below it, the top lifted up to 9 kHz and cut steeply above 10 kHz.
  const double mids = cabinet.responseDb(1000);
  EXPECT_GT(cabinet.responseDb(82) - mids, 12);
  EXPECT_LT(cabinet.responseDb(20) - mids, -10);
  EXPECT_GT(cabinet.responseDb(8000) - mids, 15);
  EXPECT_LT(cabinet.responseDb(14000) - mids, -30);
}

const std::filesystem::path kSetSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// A riff's worth of segments through the instrument as the set records them, both sides summed:
// chug beats and a bass chug on the low string, power chords, a chug after a chord, fretted
// notes from the low strings up. The low E's fundamental (80 Hz band) and the next band up are
// within 8 dB of the loudest band; the top falls gently, 6.3 kHz at -25 to -12 dB and 8 kHz at
// -35 to -20 dB; no band from 10 kHz up holds more than -40 dB of the whole.
TEST(AmpChainSpectrum, ALowEndAndAirWithoutFizzOverARiffsSegments) {
  if (!std::filesystem::exists(kSetSoundFont))
    GTEST_SKIP() << "needs " << kSetSoundFont << " (fluid-soundfont-gm)";
  Instrument instrument(kSetSoundFont);
  const char* names[] = {
      "120_52_25_52_25_52_25_52_25_1",
      "120_52_50_52_50_2",
      "180_52_25_52_25_52_25_52_25_3",
      "120_455_50_452_50",
      "120_255_50_52_50",
      "120_257_100",
      "180_253_50_52_50",
      "120_55_50_57_50",
      "120_59_50_60_50",
      "180_62_50_64_50",
      "120_67_50_69_50",
      "120_64_100",
  };
  std::vector<float> riff;
  for (const char* name : names) {
    const std::optional<SegmentRecipe> recipe = parseSegmentName(name);
    ASSERT_TRUE(recipe) << name;
    const StereoRecording r = instrument.recordTake(*recipe);
    for (std::size_t i = 0; i < r.left.size(); ++i) riff.push_back(0.5f * (r.left[i] + r.right[i]));
  }
  an::LongTermSpectrum spectrum;
  spectrum.add(riff);
  const std::vector<an::Band> bands = an::thirdOctaveBands(spectrum);
  const std::vector<double> reLoudest = an::reLoudestDb(bands);
  std::string table;
  for (std::size_t b = 0; b < bands.size(); ++b)
    table += std::to_string(bands[b].centre) + " Hz " + std::to_string(reLoudest[b]) + " dB\n";
  SCOPED_TRACE(table);
  const auto level = [&](double centre) {
    for (std::size_t b = 0; b < bands.size(); ++b)
      if (bands[b].centre == centre) return reLoudest[b];
    ADD_FAILURE() << "no band at " << centre << " Hz";
    return 0.0;
  };
  EXPECT_GE(level(80), -8);
  EXPECT_GE(level(100), -8);
  EXPECT_GE(level(6300), -25);
  EXPECT_LE(level(6300), -12);
  EXPECT_GE(level(8000), -35);
  EXPECT_LE(level(8000), -20);
  for (const an::Band& band : bands) {
    if (band.centre < 10000) continue;
    EXPECT_LE(10 * std::log10(band.power / spectrum.total()), -40) << band.centre << " Hz";
  }
}

}  // namespace
}  // namespace riff
