// Measures of a band and of two channels: a band-pass filter, the correlation of two signals and
// what their sum keeps of their power.
#pragma once

#include <span>
#include <vector>

namespace riff::analysis {

// x through a band-pass from `lowHz` to `highHz`: fourth-order Butterworth high-pass and
// low-pass sections (-3 dB at each edge, 24 dB an octave outside), starting from rest.
std::vector<float> bandPass(std::span<const float> x, double lowHz, double highHz);

// The Pearson correlation of a and b over their common length: 1 for one signal, 0 for
// independent ones, -1 for one and its negation; 0 when either is constant or empty.
double correlation(std::span<const float> a, std::span<const float> b);

// What the mono sum keeps of two channels' power, over every stretch added:
// 10 log10(P(L + R) / (P(L) + P(R))). +3 dB for identical channels, 0 dB for independent ones,
// falling without end as they cancel.
class SumPower {
 public:
  void add(std::span<const float> left, std::span<const float> right);
  double db() const;

 private:
  double sum_ = 0, left_ = 0, right_ = 0;
};

}  // namespace riff::analysis
