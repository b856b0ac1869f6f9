// Measures of a band and of two channels: a band-pass filter, the correlation of two signals,
// what their sum keeps of their power, and sounds of a recording that repeat another exactly.
#pragma once

#include <cstddef>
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

// Which sounds of a two-channel recording begin exactly as another of them does: sound i starts
// at starts[i] and is compared over its first lengths[i] samples with every other sound of the
// same length, sample for sample. `left` and `right` say so for each side alone, `both` for the
// two sides of one and the same other sound. A sound running past the end of the recording is
// compared over what it holds of it, and only with another cut to the same length.
struct Repeats {
  std::vector<bool> both, left, right;
};
Repeats repeatedStarts(std::span<const float> left, std::span<const float> right,
                       const std::vector<std::size_t>& starts, const std::vector<std::size_t>& lengths);

}  // namespace riff::analysis
