// The spectrum of long stretches of sound, over many of them: the mean power spectrum of
// overlapping frames, and its power gathered into fractional-octave bands (the third octaves a
// mix engineer reads, finer bands for the notches of a sum of two channels).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace riff::analysis {

// The long-term power spectrum of every stretch added: Hann-windowed frames of kFrame samples,
// half a frame apart, their power spectra summed (bins 0 to kFrame / 2). A stretch shorter than
// a frame is one frame, windowed over its length and zero-padded; the tail after the last whole
// frame is left out.
class LongTermSpectrum {
 public:
  static constexpr std::size_t kFrame = 16384;  // 2.7 Hz bins: several in the 25 Hz band

  void add(std::span<const float> x);
  double binHz() const;
  const std::vector<double>& power() const { return power_; }
  // The power of every bin together.
  double total() const;
  std::size_t frames() const { return frames_; }

 private:
  std::vector<double> power_ = std::vector<double>(kFrame / 2 + 1, 0.0);
  std::size_t frames_ = 0;
};

// A band of a spectrum: its nominal centre, its edges [low, high) and the power of the bins whose
// frequency lies in it.
struct Band {
  double centre, low, high;
  double power;
};

// The 30 third-octave bands of IEC 61260 with nominal centres 25 Hz to 20 kHz (exact centres
// 1000 * 10^(n / 10) Hz, edges 10^(1/20) either side). Bins past the last edge are in none.
std::vector<Band> thirdOctaveBands(const LongTermSpectrum& s);

// Bands `1 / perOctave` octave wide from `fromHz` up to the last that ends at or below `toHz`,
// edges fromHz * 2^(k / perOctave), over `s`; the centre is the edges' geometric mean.
std::vector<Band> fractionalOctaveBands(const LongTermSpectrum& s, double fromHz, double toHz, int perOctave);

// The level of each band in dB against the loudest of them (0 dB for the loudest, kFloorDb for
// a silent band or when all are silent).
std::vector<double> reLoudestDb(const std::vector<Band>& bands);

// What a sum of two channels keeps of their power, band by band: 10 log10(P_sum / (P_left +
// P_right)) for bands cut alike from the three spectra (+3 dB where the channels are alike, 0 dB
// where they are independent, far below where they cancel); kFloorDb for a band silent in both.
std::vector<double> sumRatioDb(const std::vector<Band>& sum, const std::vector<Band>& left,
                               const std::vector<Band>& right);

// The indices of the values lying more than `depthDb` under the values' median: the notches of a
// comb filter in a sum ratio.
std::vector<std::size_t> notches(const std::vector<double>& db, double depthDb);

}  // namespace riff::analysis
