#include "instrument/limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace riff {
namespace {

constexpr double kRate = 44100;
constexpr LimiterSettings kSettings{0.25, 88, 0.050, kRate};

std::vector<float> sine(double hz, double amplitude, std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
  return x;
}

double peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double p = 0;
  for (std::size_t i = from; i < to; ++i) p = std::max(p, static_cast<double>(std::fabs(x[i])));
  return p;
}

// A quiet 1 kHz tone with a burst of twice the ceiling in its middle: nothing leaves above the
// ceiling, the gain is already coming down just ahead of the burst (no step at its first sample),
// the burst stays close to the ceiling rather than being crushed, and well after the burst the
// tone is back at its level. The same input gives the same output.
TEST(Limiter, HoldsABurstUnderTheCeilingAndLetsTheRestThrough) {
  const std::size_t n = 66150, from = 20000, to = 22205;  // 1.5 s, a 50 ms burst
  std::vector<float> x = sine(1000, 0.1, n);
  for (std::size_t i = from; i < to; ++i) x[i] *= 5;  // 0.5, twice the ceiling
  std::vector<float> y = x;
  limitPeaks(y, kSettings);

  EXPECT_LE(peak(y, 0, n), 0.25);
  EXPECT_GT(peak(y, from, to), 0.24);
  EXPECT_LT(std::fabs(y[from - 40] / x[from - 40]), 0.9);  // the look-ahead's ramp
  EXPECT_EQ(y[from - 200], x[from - 200]);                 // before it, untouched
  EXPECT_NEAR(peak(y, to + 22050, n), 0.1, 0.001);         // recovered 0.5 s after

  std::vector<float> again = x;
  limitPeaks(again, kSettings);
  EXPECT_EQ(again, y);
}

// A signal that never reaches the ceiling leaves bit for bit as it came, including one that
// touches it exactly.
TEST(Limiter, PassesASignalUnderTheCeilingUntouched) {
  for (const double amplitude : {0.05, 0.2, 0.25}) {
    std::vector<float> x = sine(440, amplitude, 8000);
    x[4000] = static_cast<float>(amplitude);
    const std::vector<float> before = x;
    limitPeaks(x, kSettings);
    EXPECT_EQ(x, before) << amplitude;
  }
}

}  // namespace
}  // namespace riff
