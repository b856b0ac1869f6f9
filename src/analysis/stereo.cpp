/*
 * Filters a signal to a band and compares two channels by correlation, by the power of their sum
 * and by exact repeats. The filter sections remember their last two inputs and outputs, so samples
 * must pass through them in order. SumPower keeps running sums of squares and forms the ratio in
 * db(), so loud stretches weigh more than quiet ones.
 */
#include "analysis/stereo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "analysis/tone.h"

namespace riff::analysis {

namespace {

// One second-order section (the audio cookbook's high-pass and low-pass), direct form I.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  // `hz` must lie between 0 and half of kRate and `q` above 0, which keeps alpha positive and the
  // filter stable.
  static Biquad make(bool highPass, double hz, double q) {
    const double w = 2 * std::numbers::pi * hz / kRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    const double b1 = highPass ? -(1 + c) : 1 - c;
    const double b0 = highPass ? (1 + c) / 2 : (1 - c) / 2;
    // Dividing by a0 here spares the division for each sample; the history members keep their zero
    // defaults.
    return {b0 / a0, b1 / a0, b0 / a0, -2 * c / a0, (1 - alpha) / a0};
  }
  double operator()(double x) {
    // The output is formed before the history moves on, and the older values are shifted first so
    // that none is lost.
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The Q of the two sections of a fourth-order Butterworth filter.
constexpr std::array<double, 2> kButterworthQ = {0.54119610, 1.30656296};

}  // namespace

std::vector<float> bandPass(std::span<const float> x, double lowHz, double highHz) {
  // At its corner a section's gain equals its Q, so a pair gives 0.541 * 1.307 = 0.707, which is
  // -3 dB. The sections are built anew on each call, so a signal filtered in pieces would restart
  // from rest at each piece.
  std::array<Biquad, 4> sections = {
      Biquad::make(true, lowHz, kButterworthQ[0]), Biquad::make(true, lowHz, kButterworthQ[1]),
      Biquad::make(false, highHz, kButterworthQ[0]), Biquad::make(false, highHz, kButterworthQ[1])};
  std::vector<float> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    double v = x[i];
    for (Biquad& s : sections) v = s(v);
    out[i] = static_cast<float>(v);
  }
  return out;
}

double correlation(std::span<const float> a, std::span<const float> b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0;
  // The means are taken out first, so a constant offset does not pass for likeness.
  double meanA = 0, meanB = 0;
  for (std::size_t i = 0; i < n; ++i) {
    meanA += a[i];
    meanB += b[i];
  }
  meanA /= static_cast<double>(n);
  meanB /= static_cast<double>(n);
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double da = a[i] - meanA, db = b[i] - meanB;
    ab += da * db;
    aa += da * da;
    bb += db * db;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

void SumPower::add(std::span<const float> left, std::span<const float> right) {
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double l = left[i], r = right[i];
    // The sum is not halved: l = r = 0.5 adds 1 here and 0.25 to each side, a ratio of 2 or +3 dB.
    sum_ += (l + r) * (l + r);
    left_ += l * l;
    right_ += r * r;
  }
}

double SumPower::db() const { return left_ + right_ > 0 ? powerDb(sum_ / (left_ + right_)) : kFloorDb; }

Repeats repeatedStarts(std::span<const float> left, std::span<const float> right,
                       const std::vector<std::size_t>& starts, const std::vector<std::size_t>& lengths) {
  const std::size_t n = std::min(starts.size(), lengths.size());
  Repeats out{std::vector<bool>(n), std::vector<bool>(n), std::vector<bool>(n)};
  // The first `length` samples of x from a and from b, as far as x holds them, and equally far.
  const auto same = [](std::span<const float> x, std::size_t a, std::size_t b, std::size_t length) {
    const std::size_t endA = std::min(x.size(), a + length), endB = std::min(x.size(), b + length);
    // With 100 samples and a length of 20, starts 90 and 95 hold 10 and 5 samples and do not
    // match. A start past the end or a length of 0 matches nothing.
    if (a >= endA || b >= endB || endA - a != endB - b) return false;
    return std::equal(x.begin() + static_cast<std::ptrdiff_t>(a),
                      x.begin() + static_cast<std::ptrdiff_t>(endA),
                      x.begin() + static_cast<std::ptrdiff_t>(b));
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j || lengths[i] != lengths[j]) continue;
      const bool l = same(left, starts[i], starts[j], lengths[i]);
      const bool r = same(right, starts[i], starts[j], lengths[i]);
      out.left[i] = out.left[i] || l;
      out.right[i] = out.right[i] || r;
      // Both sides must match the same j: a left side repeating one sound and a right side
      // repeating another set `left` and `right` but not `both`.
      out.both[i] = out.both[i] || (l && r);
    }
  }
  return out;
}

}  // namespace riff::analysis
