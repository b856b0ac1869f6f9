#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/tone.h"

namespace riff::analysis {
namespace {

// A signal of `ms` milliseconds whose sample at time t (ms) is f(t).
std::vector<float> make(double ms, const std::function<double(double)>& f) {
  std::vector<float> x(samplesIn(ms));
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<float>(f(static_cast<double>(i) * 1000 / kRate));
  return x;
}

double sine(double hz, double t) { return std::sin(2 * std::numbers::pi * hz * t / 1000); }

TEST(Envelope, WindowsAreWholeAndCentredAtTheirMiddle) {
  const std::vector<float> x(1000, 0.25f);
  const Envelope e = envelope(x);  // 2 ms = 88 samples, 0.5 ms = 22
  EXPECT_EQ(e.window, 88u);
  EXPECT_EQ(e.hop, 22u);
  ASSERT_EQ(e.level.size(), (1000u - 88) / 22 + 1);
  for (double l : e.level) EXPECT_NEAR(l, 0.25, 1e-6);
  EXPECT_DOUBLE_EQ(e.centre(3), 3 * 22 + 44);
  EXPECT_TRUE(envelope(std::vector<float>(87, 1.0f)).level.empty());
}

TEST(Spectrum, CentroidAndShareAboveOfKnownMixtures) {
  struct Case {
    std::string name;
    std::function<double(double)> f;
    double centroid;  // Hz
    double aboveDb;   // the share at 1 kHz and above
  };
  const std::vector<Case> cases = {
      {"200 Hz sine", [](double t) { return sine(200, t); }, 200, kFloorDb},
      {"1500 Hz sine", [](double t) { return sine(1500, t); }, 1500, 0},
      {"5 kHz sine", [](double t) { return 0.1 * sine(5000, t); }, 5000, 0},
      // Equal powers below and above 1 kHz: half of it above, the centroid halfway.
      {"500 + 3000 Hz", [](double t) { return sine(500, t) + sine(3000, t); }, 1750, -3.01},
      // Three times the amplitude below: a tenth of the power above.
      {"3 x 400 + 2000 Hz", [](double t) { return 3 * sine(400, t) + sine(2000, t); }, 560, -10.0},
  };
  for (const Case& c : cases) {
    const Spectrum s = powerSpectrum(make(80, c.f));
    EXPECT_NEAR(centroidHz(s), c.centroid, c.centroid * 0.01) << c.name;
    if (c.aboveDb <= kFloorDb) {
      EXPECT_LT(shareAboveDb(s, 1000), -60) << c.name;
    } else {
      EXPECT_NEAR(shareAboveDb(s, 1000), c.aboveDb, 0.05) << c.name;
    }
  }
  const Spectrum silence = powerSpectrum(std::vector<float>(3528, 0.0f));
  EXPECT_EQ(centroidHz(silence), 0);
  EXPECT_EQ(shareAboveDb(silence, 1000), kFloorDb);
}

TEST(Dip, KnownShapesAroundABoundaryAt50Ms) {
  constexpr double kAt = 50;
  struct Case {
    std::string name;
    std::function<double(double)> f;
    double fromMs, toMs;  // the two sounds' extent
    double dipDb;
    double tolerance;
  };
  const std::vector<Case> cases = {
      {"steady level", [](double) { return 0.5; }, 0, 100, 0, 0.01},
      // A linear fade to nothing over 5 ms and back: the 2 ms window at the boundary holds
      // |t| / 5 ms, whose RMS is (1 / 5) / sqrt(3) of the level.
      {"linear fade over 5 ms", [](double t) { return 0.5 * std::min(1.0, std::abs(t - kAt) / 5); }, 0, 100,
       20 * std::log10(0.2 / std::sqrt(3.0)), 0.2},
      {"4 ms of silence", [](double t) { return std::abs(t - kAt) < 2 ? 0.0 : 0.5; }, 0, 100, kFloorDb, 0},
      // A step down by half with no dip: the lowest window is the quieter side, against the
      // RMS of both sides.
      {"step to half", [](double t) { return t < kAt ? 0.5 : 0.25; }, 0, 100,
       20 * std::log10(0.25 / std::sqrt((0.25 + 0.0625) / 2)), 0.05},
      // Loud sound outside the two notes does not count: only 10 ms before the boundary is the
      // previous note's.
      {"neighbours clipped to the notes", [](double t) { return t < kAt - 10 ? 1.0 : 0.25; }, kAt - 10, 100,
       0, 0.01},
      {"same, unclipped", [](double t) { return t < kAt - 10 ? 1.0 : 0.25; }, 0, 100,
       20 * std::log10(0.25 / std::sqrt((20 * 1.0 + 5 * 0.0625 + 25 * 0.0625) / 50)), 0.1},
  };
  for (const Case& c : cases) {
    const std::vector<float> x = make(100, c.f);
    EXPECT_NEAR(dipDb(x, samplesIn(kAt), samplesIn(c.fromMs), samplesIn(c.toMs)), c.dipDb, c.tolerance)
        << c.name;
  }
  EXPECT_EQ(dipDb(std::vector<float>(4410, 0.0f), 2205, 0, 4410), kFloorDb);
}

// The attack is read at the first window centre on the 0.5 ms grid at or after the moment the
// level comes within range.
TEST(Attack, TimeToWithinSomeDbOfThePeak) {
  struct Case {
    std::string name;
    std::function<double(double)> f;
    double withinDb;
    double ms;  // when the level of a 2 ms window centred there comes within range
  };
  const auto ramp = [](double t) { return std::min(1.0, t / 100); };  // full level at 100 ms
  const std::vector<Case> cases = {
      {"step at 20 ms", [](double t) { return t < 20 ? 0.0 : 0.5; }, 3, 20},
      // A tenth of the level once a hundredth of the window is loud: its centre 0.98 ms early.
      {"step at 20 ms, within 20 dB", [](double t) { return t < 20 ? 0.0 : 0.5; }, 20, 19.02},
      {"ramp, within 3 dB", ramp, 3, 100 * std::pow(10.0, -3.0 / 20)},
      {"ramp, within 6 dB", ramp, 6, 100 * std::pow(10.0, -6.0 / 20)},
      {"loud from the start", [](double) { return 0.5; }, 3, 1},
  };
  for (const Case& c : cases) {
    const double ms = attackMs(make(200, c.f), c.withinDb);
    EXPECT_GE(ms, c.ms - 0.05) << c.name;
    EXPECT_LE(ms, c.ms + 0.55) << c.name;
  }
  EXPECT_EQ(attackMs(std::vector<float>(4410, 0.0f), 3), 0);
}

TEST(Decay, LevelAtATimeAgainstTheAttack) {
  struct Case {
    std::string name;
    std::function<double(double)> f;
    double db;
  };
  const std::vector<Case> cases = {
      {"steady", [](double) { return 0.5; }, 0},
      // The window at 60 ms is the first one (centred at 5 ms) shifted by 55 ms.
      {"exponential, 20 ms", [](double t) { return 0.5 * std::exp(-t / 20); },
       20 * std::log10(std::exp(-55.0 / 20))},
      {"down tenfold at 30 ms", [](double t) { return t < 30 ? 0.5 : 0.05; }, -20},
      // A slow attack: the reference is the loudest window up to 60 ms, here the last 10 ms of
      // the rise, whose RMS is sqrt(37 / 48).
      {"rising then falling", [](double t) { return t < 40 ? t / 40 : 0.1; },
       20 * std::log10(0.1 / std::sqrt(37.0 / 48))},
      {"silence", [](double) { return 0.0; }, kFloorDb},
  };
  for (const Case& c : cases) EXPECT_NEAR(decayDb(make(100, c.f), 60), c.db, 0.1) << c.name;
}

// The 5 ms envelope of an exponential decay is the decay itself, scaled: from the first window
// (centred at 2.5 ms) it falls 20 dB in tau ln 10. Read on the 0.5 ms grid at or after it.
TEST(Fall, TimeToFall20DbUnderThePeak) {
  struct Case {
    std::string name;
    std::function<double(double)> f;
    double ms;
  };
  const auto decay = [](double tau) {
    return [tau](double t) { return 0.5 * std::exp(-t / tau) * sine(300, t + 0.83); };
  };
  const std::vector<Case> cases = {
      {"decay, tau 15 ms", decay(15), 2.5 + 15 * std::log(10.0)},
      {"decay, tau 40 ms", decay(40), 2.5 + 40 * std::log(10.0)},
      // A 30 dB step down at 70 ms: the window falls 20 dB once less than 0.9 % of it is before
      // the step.
      {"step down", [](double t) { return t < 70 ? 0.5 : 0.5 * std::pow(10.0, -1.5); }, 72.46},
      // The peak is looked for in the first 30 ms only: a louder sound at 40 ms is not it.
      {"louder after 30 ms", [](double t) { return t < 10   ? 0.1
                                                   : t < 40 ? 0.005
                                                            : 1.0; }, 12.5},
      {"steady", [](double) { return 0.5; }, 200},
      {"silence", [](double) { return 0.0; }, 0},
  };
  for (const Case& c : cases) {
    const double ms = fallMs(make(200, c.f));
    EXPECT_GE(ms, c.ms - 0.05) << c.name;
    EXPECT_LE(ms, c.ms + 0.55) << c.name;
  }
}

// The level after a moment against the level just before it, a 2 ms gap left out before it.
TEST(Rise, LevelAfterAgainstBefore) {
  struct Case {
    std::string name;
    std::function<double(double)> f;
    double db;
  };
  const auto tone = [](double before, double after) {
    return [before, after](double t) { return (t < 50 ? before : after) * sine(2000, t); };
  };
  const std::vector<Case> cases = {
      {"tenfold", tone(0.05, 0.5), 20},
      {"steady", tone(0.3, 0.3), 0},
      {"halved", tone(0.4, 0.2), -6.02},
      // A pick landing 1.5 ms early falls in the gap, not in the level before.
      {"early by 1.5 ms", [](double t) { return (t < 48.5 ? 0.05 : 0.5) * sine(2000, t); }, 20},
      {"from silence", tone(0, 0.5), -kFloorDb},
      {"into silence", tone(0.5, 0), kFloorDb},
  };
  for (const Case& c : cases) EXPECT_NEAR(riseDb(make(100, c.f), samplesIn(50)), c.db, 0.1) << c.name;
}

TEST(Level, PeakAndClipping) {
  struct Case {
    std::vector<std::int16_t> samples;
    double dbfs;
    bool clipped;
  };
  const std::vector<Case> cases = {
      {{1000, -500, 0}, 20 * std::log10(1000 / 32768.0), false},
      {{100, -16384}, -6.02, false},
      {{-32767, 32766}, 20 * std::log10(32767 / 32768.0), false},
      {{0, 32767}, 20 * std::log10(32767 / 32768.0), true},
      {{-32768, 5}, 0, true},
      {{0, 0}, kFloorDb, false},
      {{}, kFloorDb, false},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(peakDbfs(c.samples), c.dbfs, 0.01) << c.samples.size() << " samples";
    EXPECT_EQ(clipped(c.samples), c.clipped) << c.samples.size() << " samples";
  }
}

TEST(Median, OddEvenAndNone) {
  EXPECT_EQ(median({5, -1, 3}), 3);
  EXPECT_EQ(median({4, 1, 3, 10}), 3.5);
  EXPECT_EQ(median({-30}), -30);
  EXPECT_EQ(median({}), 0);
}

}  // namespace
}  // namespace riff::analysis
