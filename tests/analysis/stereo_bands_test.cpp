#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/bands.h"
#include "analysis/stereo.h"
#include "analysis/tone.h"

namespace riff::analysis {
namespace {

// Independent white noise of `n` samples, uniform in [-0.5, 0.5), the same for a seed everywhere.
std::vector<float> noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<float> x(n);
  for (float& v : x) v = static_cast<float>(static_cast<double>(gen()) / 4294967296.0 - 0.5);
  return x;
}

std::vector<float> sines(std::size_t n, const std::vector<std::pair<double, double>>& hzAndAmplitude) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    double v = 0;
    for (const auto& [hz, a] : hzAndAmplitude)
      v += a * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
    x[i] = static_cast<float>(v);
  }
  return x;
}

double bandDb(const std::vector<Band>& bands, const std::vector<double>& db, double centre) {
  for (std::size_t i = 0; i < bands.size(); ++i)
    if (bands[i].centre == centre) return db[i];
  ADD_FAILURE() << "no band at " << centre << " Hz";
  return 0;
}

TEST(ThirdOctaves, BandsAreTheStandardThirty) {
  const std::vector<Band> bands = thirdOctaveBands(LongTermSpectrum());
  ASSERT_EQ(bands.size(), 30u);
  EXPECT_EQ(bands.front().centre, 25);
  EXPECT_EQ(bands.back().centre, 20000);
  EXPECT_NEAR(bands[16].low, 891.25, 0.01);  // the 1 kHz band
  EXPECT_NEAR(bands[16].high, 1122.02, 0.01);
  for (std::size_t i = 1; i < bands.size(); ++i) EXPECT_DOUBLE_EQ(bands[i].low, bands[i - 1].high);
}

// White noise has the same power in every hertz, so each third octave holds 10^(1/10) times the
// power of the one below it: 1 dB a band. Pure tones at band centres land whole in their band.
TEST(ThirdOctaves, WhiteNoiseRisesOneDbABandAndTonesLandInTheirBand) {
  LongTermSpectrum white;
  white.add(noise(10 * kRate, 1));
  const std::vector<Band> bands = thirdOctaveBands(white);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (bands[i].centre < 160 || bands[i].centre > 16000) continue;  // few bins, or cut by Nyquist
    const double re1k = powerDb(bands[i].power / bands[16].power);
    EXPECT_NEAR(re1k, static_cast<double>(i) - 16, 0.5) << bands[i].centre << " Hz";
  }

  LongTermSpectrum tones;
  // The exact centres of the 80 Hz, 1 kHz and 8 kHz bands, at 0, -6 and -26 dB; added as two
  // stretches, one shorter than a frame.
  const auto x =
      sines(3 * kRate, {{1000 * std::pow(10.0, -1.1), 1}, {1000, 0.5}, {1000 * std::pow(10.0, 0.9), 0.05}});
  tones.add(std::span<const float>(x).first(2 * kRate));
  tones.add(std::span<const float>(x).last(LongTermSpectrum::kFrame / 2));
  const std::vector<Band> toneBands = thirdOctaveBands(tones);
  const std::vector<double> db = reLoudestDb(toneBands);
  EXPECT_NEAR(bandDb(toneBands, db, 80), 0, 0.1);
  EXPECT_NEAR(bandDb(toneBands, db, 1000), -6.02, 0.1);
  EXPECT_NEAR(bandDb(toneBands, db, 8000), -26.02, 0.1);
  for (double empty : {25.0, 50.0, 125.0, 400.0, 2500.0, 12500.0, 20000.0})
    EXPECT_LT(bandDb(toneBands, db, empty), -60) << empty << " Hz";
  EXPECT_NEAR(powerDb(toneBands[25].power / tones.total()), 10 * std::log10(0.05 * 0.05 / 1.2525), 0.1);

  EXPECT_EQ(reLoudestDb(thirdOctaveBands(LongTermSpectrum())), std::vector<double>(30, kFloorDb));
}

// Two channels mixed from shared and independent noise: a share s of each side's power in
// common gives a correlation of s and a sum keeping 1 + s of the two powers.
TEST(Stereo, CorrelationAndSumOfKnownMixtures) {
  const std::size_t n = 4 * kRate;
  const std::vector<float> common = noise(n, 2), ownL = noise(n, 3), ownR = noise(n, 4);
  struct Case {
    std::string name;
    double share;  // of each side's power in common; -1 for one side the other negated
  };
  const std::vector<Case> cases = {{"one signal", 1},
                                   {"independent", 0},
                                   {"0.2 in common", 0.2},
                                   {"half in common", 0.5},
                                   {"0.7 in common", 0.7}};
  for (const Case& c : cases) {
    std::vector<float> l(n), r(n);
    const double a = std::sqrt(c.share), b = std::sqrt(1 - c.share);
    for (std::size_t i = 0; i < n; ++i) {
      l[i] = static_cast<float>(a * common[i] + b * ownL[i]);
      r[i] = static_cast<float>(a * common[i] + b * ownR[i]);
    }
    EXPECT_NEAR(correlation(l, r), c.share, 0.01) << c.name;
    // The band-pass treats both sides alike: the correlation of the band stays.
    EXPECT_NEAR(correlation(bandPass(l, 150, 5000), bandPass(r, 150, 5000)), c.share, 0.02) << c.name;
    SumPower sum;
    sum.add(l, r);
    EXPECT_NEAR(sum.db(), 10 * std::log10(1 + c.share), 0.05) << c.name;
  }
  std::vector<float> negated = common;
  for (float& v : negated) v = -v;
  EXPECT_NEAR(correlation(common, negated), -1, 1e-9);
  SumPower cancelled;
  cancelled.add(common, negated);
  EXPECT_EQ(cancelled.db(), kFloorDb);
  EXPECT_EQ(correlation(std::vector<float>(100, 0.5f), common), 0);
  EXPECT_EQ(SumPower().db(), kFloorDb);
}

TEST(Stereo, BandPassKeepsTheBandAndCutsOutside) {
  struct Case {
    double hz;
    double db;
    double tolerance;
  };
  const std::vector<Case> cases = {
      {1000, 0, 0.05},    {150, -3.01, 0.1},
      {5000, -3.01, 0.1}, {75, -24.1, 0.3},  // an octave below the low edge: 24 dB an octave
      {10000, -27, 3},  // an octave above: at least that, more as the digital filter nears Nyquist
  };
  for (const Case& c : cases) {
    const std::vector<float> x = sines(kRate, {{c.hz, 0.5}});
    const std::vector<float> y = bandPass(x, 150, 5000);
    // Past the filter's settling, against the input's level.
    const double db = amplitudeDb(rms(y, kRate / 2, y.size()) / rms(x, kRate / 2, x.size()));
    EXPECT_NEAR(db, c.db, c.tolerance) << c.hz << " Hz";
  }
}

// A channel and its copy delayed by d: their sum is a comb, 1 + cos(2 pi f d) of twice the
// power, with notches at odd multiples of 1 / 2d (here 501, 1504, 2506 and 3509 Hz; the next, at
// 4511 Hz, falls on the edge of two bands, each a third of the comb's period wide there, and
// shows in neither as deeply).
TEST(Stereo, ADelayedCopyShowsCombNotchesWhereTheyFall) {
  constexpr std::size_t kDelay = 44;
  const std::vector<float> l = noise(8 * kRate, 5);
  std::vector<float> r(l.size(), 0.0f), sum(l.size());
  for (std::size_t i = kDelay; i < l.size(); ++i) r[i] = l[i - kDelay];
  for (std::size_t i = 0; i < l.size(); ++i) sum[i] = l[i] + r[i];
  LongTermSpectrum sl, sr, ss;
  sl.add(l);
  sr.add(r);
  ss.add(sum);
  const std::vector<Band> bands = fractionalOctaveBands(ss, 150, 5000, 12);
  ASSERT_EQ(bands.size(), 60u);  // 150 Hz to 4.85 kHz
  const std::vector<double> ratio =
      sumRatioDb(bands, fractionalOctaveBands(sl, 150, 5000, 12), fractionalOctaveBands(sr, 150, 5000, 12));
  const std::vector<std::size_t> found = notches(ratio, 6);
  const double d = static_cast<double>(kDelay) / kRate;
  for (int k = 0; k < 4; ++k) {
    const double at = (k + 0.5) / d;
    bool near = false;
    for (std::size_t i : found) near = near || (bands[i].low <= at * 1.06 && bands[i].high >= at / 1.06);
    EXPECT_TRUE(near) << "no notch near " << at << " Hz";
  }
  for (std::size_t i : found) {
    // Every notch found lies where the comb is below half its mean.
    const double comb = 1 + std::cos(2 * std::numbers::pi * bands[i].centre * d);
    EXPECT_LT(comb, 0.5) << bands[i].centre << " Hz";
  }
  // The comb's crests at 1 kHz and 2 kHz: the sum twice the power.
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (bands[i].low <= 1002 && bands[i].high > 1002) {
      EXPECT_NEAR(ratio[i], 3.0, 0.3);
    }
  }

  // Independent channels: a flat ratio near 0 dB, no notch.
  LongTermSpectrum il, ir, is;
  const std::vector<float> other = noise(l.size(), 6);
  for (std::size_t i = 0; i < l.size(); ++i) sum[i] = l[i] + other[i];
  il.add(l);
  ir.add(other);
  is.add(sum);
  const std::vector<double> flat =
      sumRatioDb(fractionalOctaveBands(is, 150, 5000, 12), fractionalOctaveBands(il, 150, 5000, 12),
                 fractionalOctaveBands(ir, 150, 5000, 12));
  EXPECT_TRUE(notches(flat, 6).empty());
  EXPECT_NEAR(median(flat), 0, 0.3);
}

// Five sounds of 100 samples in a recording: the third repeats the first on the left only, the
// fourth repeats the first on both sides, the fifth is cut short by the end of the recording.
TEST(Stereo, SoundsThatStartAsAnotherDoes) {
  const std::vector<float> l0 = noise(100, 7), r0 = noise(100, 8);
  std::vector<float> left = noise(500, 9), right = noise(500, 10);
  const auto put = [](std::vector<float>& into, const std::vector<float>& what, std::size_t at) {
    std::copy(what.begin(), what.end(), into.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(left, l0, 0), put(right, r0, 0);
  put(left, l0, 200);
  put(left, l0, 300), put(right, r0, 300);
  const std::vector<std::size_t> starts = {0, 100, 200, 300, 450};
  const Repeats r = repeatedStarts(left, right, starts, {100, 100, 100, 100, 100});
  EXPECT_EQ(r.both, (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(r.left, (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(r.right, (std::vector<bool>{true, false, false, true, false}));

  // Compared over its own length only: the first 50 samples of the fourth repeat the first's, so
  // two 50-sample sounds there are repeats, but not against a 100-sample sound.
  const Repeats shorter = repeatedStarts(left, right, {0, 300, 100}, {50, 50, 100});
  EXPECT_EQ(shorter.both, (std::vector<bool>{true, true, false}));
  // A change of one sample on one side is no repeat on that side.
  right[350] += 1e-3f;
  EXPECT_EQ(repeatedStarts(left, right, starts, {100, 100, 100, 100, 100}).both,
            (std::vector<bool>{false, false, false, false, false}));
  // A sound cut short by the end is no repeat of a whole one that starts as it does (the 50
  // samples at 450 copied to 400), and two cut alike are compared over what there is of them.
  std::vector<float> tail = left;
  std::copy(tail.begin() + 450, tail.end(), tail.begin() + 400);
  EXPECT_FALSE(repeatedStarts(tail, tail, {400, 450}, {100, 100}).both[0]);
  const Repeats cut = repeatedStarts(left, left, {450, 450}, {100, 100});
  EXPECT_EQ(cut.both, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace riff::analysis
