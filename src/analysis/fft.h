// The FFT the measures share.
#pragma once

#include <complex>
#include <vector>

namespace riff::analysis {

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& a);

}  // namespace riff::analysis
