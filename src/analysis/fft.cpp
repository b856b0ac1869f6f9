/*
 * Computes an unscaled forward transform in place: reordering the input by reversed index bits
 * lets the passes of doubling length combine neighbouring blocks without a second buffer.
 */
#include "analysis/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace riff::analysis {

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // j counts with its bits reversed: for n = 8, i = 1 gives j = 4. Swapping only when i < j keeps
  // a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += len) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < len / 2; ++k) {
        // Both inputs are read before either is overwritten.
        const std::complex<double> even = a[start + k];
        const std::complex<double> odd = a[start + k + len / 2] * w;
        a[start + k] = even + odd;
        a[start + k + len / 2] = even - odd;
        w *= step;
      }
    }
  }
}

}  // namespace riff::analysis
