#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/pitch.h"
#include "analysis/tone.h"

namespace riff::analysis {
namespace {

// `ms` of a tone whose pitch at time t (ms) is `cents(t)` above `hz`: a sine, or with `harmonics`
// more partials at 1 / n of its amplitude, as a plucked string's are.
std::vector<float> tone(double ms, double hz, const std::function<double(double)>& cents, int harmonics = 1) {
  std::vector<float> x(samplesIn(ms));
  double phase = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double v = 0;
    for (int n = 1; n <= harmonics; ++n) v += std::sin(n * phase) / n;
    x[i] = static_cast<float>(0.3 * v);
    phase += 2 * std::numbers::pi * hz * std::pow(2.0, cents(static_cast<double>(i) * 1000 / kRate) / 1200) /
             kRate;
  }
  return x;
}

TEST(Pitch, SteadyTonesReadInCentsAgainstTheReference) {
  struct Case {
    double hz;
    double cents;
    int harmonics;
  };
  // The guitar's range: the open low E (82 Hz) to the top of the neck, plain and rich in partials.
  const std::vector<Case> cases = {{82.41, 0, 1},  {82.41, 37, 8}, {110, -60, 1},  {130.8, 150, 8},
                                   {220, 12.5, 8}, {659.3, 50, 8}, {659.3, -95, 1}};
  for (const Case& c : cases) {
    const Contour contour =
        pitchContour(tone(
                         300, c.hz * std::pow(2.0, c.cents / 1200), [](double) { return 0.0; }, c.harmonics),
                     c.hz);
    ASSERT_GT(contour.cents.size(), 40u) << c.hz;
    EXPECT_NEAR(contour.timeMs[0], 10, 0.05);
    EXPECT_NEAR(contour.timeMs[1] - contour.timeMs[0], 5, 0.05);
    for (double cents : contour.cents) ASSERT_NEAR(cents, c.cents, 0.5) << c.hz << " Hz, " << c.harmonics;
  }
  // Silence has no pitch.
  const Contour silent = pitchContour(std::vector<float>(samplesIn(100), 0.0f), 110);
  ASSERT_FALSE(silent.cents.empty());
  for (double cents : silent.cents) EXPECT_TRUE(std::isnan(cents));
}

// A bend: flat until `from`, a smooth rise (3u^2 - 2u^3) to `height` by `to`, then a vibrato of
// `vibratoCents` peak to peak at `vibratoHz` about the height. The rise's 10 % and 90 % points lie
// at u = 0.1958 and 0.8042 of it.
struct Bend {
  double from, to, height, vibratoHz, vibratoCents;
  double operator()(double t) const {
    if (t < from) return 0;
    if (t < to) {
      const double u = (t - from) / (to - from);
      return height * u * u * (3 - 2 * u);
    }
    return height + vibratoCents / 2 * std::sin(2 * std::numbers::pi * vibratoHz * (t - to) / 1000);
  }
};

TEST(Pitch, TheShapeOfKnownBends) {
  struct Case {
    std::string name;
    double hz, lengthMs;
    Bend bend;
    double attackCents = 0;  // a pick's attack this sharp at the start, settling to 8 cents by 50 ms
  };
  const std::vector<Case> cases = {
      {"a player's quarter tone", 110, 500, {40, 140, 50, 5.5, 20}},
      {"slow, wide vibrato", 87.3, 500, {50, 250, 60, 4.2, 36}},
      {"fast rise, no vibrato", 130.8, 333, {30, 80, 45, 5, 0}},
      {"a short note, quick vibrato", 123.5, 333, {20, 80, 40, 6.8, 14}},
      // Never under 10 % before the rise: the rise is read from its lowest point (8 cents, at the
      // rise's start) to 90 % of 58 cents, where the smooth rise is at 0.884, u = 0.78.
      {"a sharp attack", 110, 500, {60, 160, 50, 5.5, 0}, 30},
  };
  for (const Case& c : cases) {
    const auto cents = [&](double t) {
      return c.bend(t) + (c.attackCents > 0 ? 8 + (c.attackCents - 8) * std::max(0.0, 1 - t / 50) : 0);
    };
    const double height = c.bend.height + (c.attackCents > 0 ? 8 : 0);
    const double rise =
        c.attackCents > 0 ? 0.78 * (c.bend.to - c.bend.from) : 0.6084 * (c.bend.to - c.bend.from);
    const BendShape shape = bendShape(pitchContour(tone(c.lengthMs, c.hz, cents, 8), c.hz), c.lengthMs);
    EXPECT_NEAR(shape.heightCents, height, 2.5) << c.name;
    // The 20 ms windows spread a rise by a few ms; a vibrato starting upwards lifts the height.
    EXPECT_NEAR(shape.riseMs, rise, 8) << c.name;
    if (c.bend.vibratoCents > 0) {
      EXPECT_NEAR(shape.vibratoHz, c.bend.vibratoHz, 0.4) << c.name;
      EXPECT_NEAR(shape.vibratoCents, c.bend.vibratoCents, 2.5) << c.name;
    } else {
      EXPECT_LT(shape.vibratoCents, 1.5) << c.name;
    }
  }
  // No bend at all, or too short a note: nothing to read.
  EXPECT_TRUE(
      std::isnan(bendShape(pitchContour(tone(500, 110, [](double) { return 0.0; }), 110), 500).heightCents));
  EXPECT_TRUE(std::isnan(bendShape(Contour{}, 500).riseMs));
}

TEST(Pitch, DistanceOfTwoContours) {
  const Bend bend{40, 140, 50, 5.5, 20};
  const std::vector<float> x = tone(500, 110, bend, 8);
  const Contour a = pitchContour(x, 110);
  EXPECT_NEAR(contourDistance(a, a, 450), 0, 1e-12);
  const Contour raised = pitchContour(tone(
                                          500, 110, [&](double t) { return bend(t) + 5; }, 8),
                                      110);
  EXPECT_NEAR(contourDistance(a, raised, 450), 5, 0.3);
  // The same bend half a vibrato cycle out of phase: sqrt(2) times its RMS of 20 / (2 sqrt 2) apart
  // on the held part.
  const Contour shifted = pitchContour(tone(500, 110, Bend{40, 140 + 1000 / 11.0, 50, 5.5, 20}, 8), 110);
  EXPECT_GT(contourDistance(a, shifted, 450), 7);
  EXPECT_TRUE(std::isnan(contourDistance(a, Contour{}, 450)));
}

}  // namespace
}  // namespace riff::analysis
