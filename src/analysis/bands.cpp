/*
 * Gathers the power of long recordings into frequency bands and reads those bands as levels in dB.
 * LongTermSpectrum adds up the power of its frames without dividing by their number, and both band
 * functions cut that sum with powerBetween. The ratios in sumRatioDb therefore need three spectra
 * fed with the same stretches. Its dB values can go on to notches, which returns positions in that
 * list.
 */
#include "analysis/bands.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/fft.h"
#include "analysis/tone.h"

namespace riff::analysis {

namespace {

// The power of the bins of `s` from `low` to below `high` Hz.
double powerBetween(const LongTermSpectrum& s, double low, double high) {
  const std::vector<double>& p = s.power();
  const double bin = s.binHz();
  // Rounding up picks the lowest bin at or above `low`: with 2.7 Hz bins, 22.4 Hz is bin 8.3, so
  // the sum starts at bin 9. The lower bound of 0 keeps a negative edge from reaching the unsigned
  // cast.
  const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(low / bin)));
  double sum = 0;
  // `high` is left out, so bands sharing an edge do not both count a bin lying on it.
  for (std::size_t k = first; k < p.size() && static_cast<double>(k) * bin < high; ++k) sum += p[k];
  return sum;
}

}  // namespace

void LongTermSpectrum::add(std::span<const float> x) {
  if (x.empty()) return;
  // A stretch shorter than a frame is windowed over its own length, so that its ends do not
  // spread power across the spectrum.
  const std::size_t length = std::min(x.size(), kFrame);
  std::vector<double> hann(length);
  const double last = length > 1 ? static_cast<double>(length) : 1;
  for (std::size_t i = 0; i < length; ++i)
    hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / last);
  std::vector<std::complex<double>> a(kFrame);
  const auto frame = [&](std::size_t from) {
    // The transform overwrites its buffer, so it is cleared for each frame; the zeros past
    // `length` are the padding of a short stretch.
    std::fill(a.begin(), a.end(), 0.0);
    for (std::size_t i = 0; i < length; ++i) a[i] = hann[i] * x[from + i];
    fft(a);
    // The input is real, so the bins above kFrame / 2 would mirror these.
    for (std::size_t k = 0; k <= kFrame / 2; ++k) power_[k] += std::norm(a[k]);
    ++frames_;
  };
  // 40000 samples give frames from 0, 8192 and 16384; one from 24576 would run past the end.
  for (std::size_t from = 0; from + length <= x.size(); from += kFrame / 2) frame(from);
}

double LongTermSpectrum::binHz() const { return static_cast<double>(kRate) / static_cast<double>(kFrame); }

double LongTermSpectrum::total() const {
  double sum = 0;
  for (double p : power_) sum += p;
  return sum;
}

std::vector<Band> thirdOctaveBands(const LongTermSpectrum& s) {
  static constexpr double kNominal[] = {25,   31.5, 40,   50,   63,   80,   100,   125,   160,   200,
                                        250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,
                                        2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
  std::vector<Band> bands;
  int n = -16;  // 25 Hz is ten to the -1.6 of 1 kHz
  for (double nominal : kNominal) {
    const double exact = 1000 * std::pow(10.0, n++ / 10.0);
    const double edge = std::pow(10.0, 1.0 / 20);
    bands.push_back({nominal, exact / edge, exact * edge, powerBetween(s, exact / edge, exact * edge)});
  }
  return bands;
}

std::vector<Band> fractionalOctaveBands(const LongTermSpectrum& s, double fromHz, double toHz,
                                        int perOctave) {
  std::vector<Band> bands;
  for (int k = 0;; ++k) {
    // Both edges are worked out from k, so rounding does not build up and one band's `high` is
    // exactly the next one's `low`. `fromHz` must be above 0, or the edges would never pass `toHz`
    // and end the loop.
    const double low = fromHz * std::pow(2.0, static_cast<double>(k) / perOctave);
    const double high = fromHz * std::pow(2.0, static_cast<double>(k + 1) / perOctave);
    // The tolerance keeps a last band whose edge rounds to just over `toHz`: 100 to 400 Hz at 3
    // per octave gives six bands.
    if (high > toHz * (1 + 1e-9)) break;
    bands.push_back({std::sqrt(low * high), low, high, powerBetween(s, low, high)});
  }
  return bands;
}

std::vector<double> reLoudestDb(const std::vector<Band>& bands) {
  double loudest = 0;
  for (const Band& b : bands) loudest = std::max(loudest, b.power);
  std::vector<double> db;
  for (const Band& b : bands) db.push_back(loudest > 0 ? powerDb(b.power / loudest) : kFloorDb);
  return db;
}

std::vector<double> sumRatioDb(const std::vector<Band>& sum, const std::vector<Band>& left,
                               const std::vector<Band>& right) {
  std::vector<double> db;
  for (std::size_t i = 0; i < sum.size() && i < left.size() && i < right.size(); ++i) {
    const double apart = left[i].power + right[i].power;
    db.push_back(apart > 0 ? powerDb(sum[i].power / apart) : kFloorDb);
  }
  return db;
}

std::vector<std::size_t> notches(const std::vector<double>& db, double depthDb) {
  // The median works on a copy, so the indices below still refer to the caller's order.
  const double middle = median(db);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < db.size(); ++i)
    if (db[i] < middle - depthDb) out.push_back(i);
  return out;
}

}  // namespace riff::analysis
