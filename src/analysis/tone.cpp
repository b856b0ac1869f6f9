/*
 * Measures the level, spectrum and timing of sounds sampled at kRate. The windows of envelope
 * serve attackMs, decayDb and fallMs, while powerSpectrum supplies what centroidHz and
 * shareAboveDb read. Ratios become decibels in powerDb and amplitudeDb, whose floor of kFloorDb
 * keeps silence from giving minus infinity. Durations come in as milliseconds and pass through
 * samplesIn, whereas positions such as `at` are sample indices.
 */
#include "analysis/tone.h"

#include "analysis/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace riff::analysis {

namespace {

double sumOfSquares(std::span<const float> x, std::size_t from, std::size_t to) {
  to = std::min(to, x.size());
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return sum;
}

}  // namespace

double powerDb(double ratio) { return ratio > 0 ? std::max(kFloorDb, 10 * std::log10(ratio)) : kFloorDb; }

// An amplitude ratio of 0.5 and a power ratio of 0.25 both read about -6 dB, hence 20 here and 10
// in powerDb.
double amplitudeDb(double ratio) { return ratio > 0 ? std::max(kFloorDb, 20 * std::log10(ratio)) : kFloorDb; }

std::vector<float> toFloat(std::span<const std::int16_t> samples) {
  std::vector<float> out(samples.size());
  // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
  return out;
}

// Rounds to the nearest sample: at 44100 Hz, 0.5 ms is 22.05 samples and gives 22. `ms` must not
// be negative, as the result is unsigned.
std::size_t samplesIn(double ms) { return static_cast<std::size_t>(std::lround(ms * kRate / 1000)); }

double rms(std::span<const float> x, std::size_t from, std::size_t to) {
  // A range running past the end is averaged over the samples it really holds, not over its
  // nominal length.
  to = std::min(to, x.size());
  if (from >= to) return 0;
  return std::sqrt(sumOfSquares(x, from, to) / static_cast<double>(to - from));
}

Envelope envelope(std::span<const float> x, double windowMs, double hopMs) {
  Envelope e;
  e.window = std::max<std::size_t>(1, samplesIn(windowMs));
  e.hop = std::max<std::size_t>(1, samplesIn(hopMs));
  // A sound shorter than one window gives no levels, which callers have to check before looking
  // for a maximum.
  if (x.size() < e.window) return e;
  // Running sums of squares, so that each window costs two look-ups.
  std::vector<double> prefix(x.size() + 1, 0);
  for (std::size_t i = 0; i < x.size(); ++i) prefix[i + 1] = prefix[i] + static_cast<double>(x[i]) * x[i];
  // 1000 samples with a window of 400 and a hop of 100 give 7 windows, the last from 600 to 1000.
  const std::size_t count = (x.size() - e.window) / e.hop + 1;
  e.level.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double sum = prefix[i * e.hop + e.window] - prefix[i * e.hop];
    e.level[i] = std::sqrt(std::max(0.0, sum) / static_cast<double>(e.window));
  }
  return e;
}

// Compares the quietest moment around `at`, where two sounds meet, with the level from 5 to 30 ms
// on either side of it. The 5 ms next to `at` are left out of that level so that the dip does not
// lower its own reference.
double dipDb(std::span<const float> x, std::size_t at, std::size_t from, std::size_t to) {
  to = std::min(to, x.size());
  const std::size_t near = samplesIn(5), far = samplesIn(30);
  // The neighbours, clipped to the two sounds.
  const std::size_t beforeFrom = std::max(from, at >= far ? at - far : 0);
  // Too close to the start this becomes 0, which leaves the range before `at` empty; the checks
  // below then skip it.
  const std::size_t beforeTo = at >= near ? at - near : 0;
  const std::size_t afterFrom = at + near, afterTo = std::min(to, at + far);
  double sum = 0;
  std::size_t count = 0;
  if (beforeFrom < beforeTo) {
    sum += sumOfSquares(x, beforeFrom, beforeTo);
    count += beforeTo - beforeFrom;
  }
  if (afterFrom < afterTo) {
    sum += sumOfSquares(x, afterFrom, afterTo);
    count += afterTo - afterFrom;
  }
  const double neighbours = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0;
  if (neighbours <= 0) return kFloorDb;

  // The lowest 2 ms window centred from at - 5 ms to at + 5 ms, in 0.5 ms steps.
  const std::size_t window = samplesIn(2), hop = samplesIn(0.5);
  // This start value stands only if no window fits, giving 0 dB. The first window that fits
  // replaces it even when louder, so the result can be above 0 dB.
  double lowest = neighbours;
  bool any = false;
  for (std::size_t centre = at >= near ? at - near : 0; centre <= at + near; centre += hop) {
    // The first test must come first: it keeps the unsigned subtraction in the second from
    // wrapping.
    if (centre < window / 2 || centre - window / 2 + window > x.size()) continue;
    const std::size_t start = centre - window / 2;
    const double level = rms(x, start, start + window);
    lowest = any ? std::min(lowest, level) : level;
    any = true;
  }
  return amplitudeDb(lowest / neighbours);
}

Spectrum powerSpectrum(std::span<const float> x) {
  // The transform needs a power of two, so 3000 samples are padded with zeros to 4096.
  std::size_t n = 2;
  while (n < x.size()) n <<= 1;
  std::vector<std::complex<double>> a(n);
  const double last = x.size() > 1 ? static_cast<double>(x.size() - 1) : 1;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / last);
    a[i] = hann * x[i];
  }
  fft(a);
  Spectrum s;
  // The spacing follows the padded size, not the number of samples given.
  s.binHz = static_cast<double>(kRate) / static_cast<double>(n);
  s.power.resize(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) s.power[k] = std::norm(a[k]);
  return s;
}

double centroidHz(const Spectrum& s) {
  double weighted = 0, total = 0;
  for (std::size_t k = 0; k < s.power.size(); ++k) {
    // Power 1 at 100 Hz and 3 at 200 Hz give (100 + 600) / 4 = 175 Hz.
    weighted += static_cast<double>(k) * s.binHz * s.power[k];
    total += s.power[k];
  }
  return total > 0 ? weighted / total : 0;
}

double shareAboveDb(const Spectrum& s, double hz) {
  double above = 0, total = 0;
  for (std::size_t k = 0; k < s.power.size(); ++k) {
    if (static_cast<double>(k) * s.binHz >= hz) above += s.power[k];
    total += s.power[k];
  }
  return total > 0 ? powerDb(above / total) : kFloorDb;
}

double attackMs(std::span<const float> x, double withinDb) {
  const Envelope e = envelope(x);
  if (e.level.empty()) return 0;
  const double highest = *std::max_element(e.level.begin(), e.level.end());
  if (highest <= 0) return 0;
  // `withinDb` must not be negative: the loudest window then meets the threshold, which is what
  // ends the search below.
  const double threshold = highest * std::pow(10.0, -withinDb / 20);
  std::size_t i = 0;
  while (e.level[i] < threshold) ++i;
  return e.centre(i) * 1000 / kRate;
}

double decayDb(std::span<const float> x, double atMs, double windowMs) {
  const std::size_t window = std::max<std::size_t>(1, samplesIn(windowMs));
  const std::size_t centre = samplesIn(atMs);
  const std::size_t start = centre >= window / 2 ? centre - window / 2 : 0;
  // If the sound ends before `start`, this is 0 and the result falls to kFloorDb.
  const double level = rms(x, start, start + window);
  // Windows of the same length starting from 0 up to `start`: centred up to `atMs`.
  const Envelope e = envelope(x.first(std::min(x.size(), start + window)), windowMs, 0.5);
  // Starting from `level` keeps the result at or below 0 dB, and gives a value to compare with
  // when the envelope is empty.
  double attack = level;
  for (double l : e.level) attack = std::max(attack, l);
  return attack > 0 ? amplitudeDb(level / attack) : kFloorDb;
}

double fallMs(std::span<const float> x, double belowDb, double peakWithinMs, double windowMs) {
  const Envelope e = envelope(x, windowMs, 0.5);
  if (e.level.empty()) return 0;
  const double within = static_cast<double>(samplesIn(peakWithinMs));
  std::size_t peak = 0;
  // The peak is sought only near the start, so a later swell does not become the reference.
  for (std::size_t i = 1; i < e.level.size() && e.centre(i) <= within; ++i)
    if (e.level[i] > e.level[peak]) peak = i;
  if (e.level[peak] <= 0) return 0;
  const double threshold = e.level[peak] * std::pow(10.0, -belowDb / 20);
  // The time returned is counted from the start of the sound, not from the peak.
  for (std::size_t i = peak + 1; i < e.level.size(); ++i)
    if (e.level[i] <= threshold) return e.centre(i) * 1000 / kRate;
  // A sound that never falls that far counts as lasting its whole length.
  return static_cast<double>(x.size()) * 1000 / kRate;
}

double riseDb(std::span<const float> x, std::size_t at, double beforeMs, double gapMs, double afterMs) {
  const std::size_t before = samplesIn(beforeMs), gap = samplesIn(gapMs);
  // The gap leaves out the samples just before `at`, so a slightly early onset does not raise the
  // earlier level. It has to be shorter than `beforeMs`, or the range is empty and its level 0.
  const double earlier = rms(x, at >= before ? at - before : 0, at >= gap ? at - gap : 0);
  const double later = rms(x, at, at + samplesIn(afterMs));
  // Silence after `at` is tested first, so silence on both sides reads as kFloorDb and not as the
  // largest rise.
  if (later <= 0) return kFloorDb;
  return earlier > 0 ? std::min(-kFloorDb, amplitudeDb(later / earlier)) : -kFloorDb;
}

double peakDbfs(std::span<const std::int16_t> samples) {
  int peak = 0;
  // Widening to int first lets -32768 become 32768, which reads as 0 dB.
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return amplitudeDb(peak / 32768.0);
}

bool clipped(std::span<const std::int16_t> samples) {
  return std::any_of(samples.begin(), samples.end(),
                     [](std::int16_t s) { return s == 32767 || s == -32768; });
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t mid = values.size() / 2;
  // This reorders the values, which is why they are taken by copy. Those before `mid` are then no
  // greater than the one at it, so for an even count their maximum is the lower middle value: 4,
  // 1, 3, 2 gives (2 + 3) / 2 = 2.5.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
  const double upper = values[mid];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
  return (lower + upper) / 2;
}

}  // namespace riff::analysis
