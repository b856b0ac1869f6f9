// Measures of how a recording sounds, over bare mono samples at 44.1 kHz: the level envelope, the
// dip of the level at a boundary, the spectral shape of a stretch, attack and decay, and peak
// level. Pure functions; levels are in dB, times in milliseconds from the start of the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace riff::analysis {

inline constexpr int kRate = 44100;

// Levels this low or lower (silence) read as this many dB, so that silence compares and sorts.
inline constexpr double kFloorDb = -120;

// 20 log10 of an amplitude ratio, no lower than kFloorDb.
double amplitudeDb(double ratio);

// 10 log10 of a power ratio, no lower than kFloorDb.
double powerDb(double ratio);

// Samples as floats in [-1, 1): 16-bit values over 32768.
std::vector<float> toFloat(std::span<const std::int16_t> samples);

// Milliseconds as a whole number of samples, rounded.
std::size_t samplesIn(double ms);

// The RMS of x[from, to), 0 for an empty stretch. Bounds past the end are clipped.
double rms(std::span<const float> x, std::size_t from, std::size_t to);

// The level over time: level[i] is the RMS of the window x[i * hop, i * hop + window), so it
// stands for the time at the window's centre. Only whole windows are taken.
struct Envelope {
  std::size_t window = 0;
  std::size_t hop = 0;
  std::vector<double> level;

  // The sample at the centre of window i.
  double centre(std::size_t i) const {
    return static_cast<double>(i * hop) + static_cast<double>(window) / 2;
  }
};
Envelope envelope(std::span<const float> x, double windowMs = 2, double hopMs = 0.5);

// The dip of the level at sample `at`, between two sounds that fill x[from, at) and x[at, to):
// the lowest envelope level (2 ms windows, 0.5 ms hop) whose window centre lies within 5 ms of
// `at`, in dB against the neighbours' level. The neighbours are x[at - 30 ms, at - 5 ms) and
// x[at + 5 ms, at + 30 ms), each clipped to [from, to); their level is the RMS over both
// together (the mean of their powers when they are equally long). 0 dB means no dip at all;
// kFloorDb when the neighbours are silent.
double dipDb(std::span<const float> x, std::size_t at, std::size_t from, std::size_t to);

// The power spectrum of a stretch: Hann-windowed, zero-padded to a power of two, bins 0 to N/2.
struct Spectrum {
  double binHz = 0;
  std::vector<double> power;
};
Spectrum powerSpectrum(std::span<const float> x);

// The power-weighted mean frequency; 0 Hz for silence.
double centroidHz(const Spectrum& s);

// The power at `hz` and above, in dB against all of the power (0 dB: all of it above).
double shareAboveDb(const Spectrum& s, double hz);

// The time from the start of x until the envelope (2 ms windows, 0.5 ms hop) first comes within
// `withinDb` of its highest level over x, at the window's centre. 0 for silence.
double attackMs(std::span<const float> x, double withinDb);

// The level `atMs` after the start of x against the attack: the RMS of a window of `windowMs`
// centred there, in dB against the highest level of such a window (0.5 ms hop) centred from the
// start up to then. At most 0 dB, negative as the sound decays; kFloorDb when x is silent.
double decayDb(std::span<const float> x, double atMs, double windowMs = 10);

// How long a struck sound takes to fall: the time from the start of x until its envelope of
// `windowMs` RMS windows (0.5 ms hop, read at the window's centre) first lies `belowDb` under
// the envelope's peak, the peak taken over the windows centred within the first `peakWithinMs`.
// The length of x when it never falls that far; 0 for silence or a stretch shorter than a window.
double fallMs(std::span<const float> x, double belowDb = 20, double peakWithinMs = 30, double windowMs = 5);

// How far the level rises at sample `at`: the RMS of x[at, at + afterMs) against that of
// x[at - beforeMs, at - gapMs) (the gap keeps a sound that starts a little early out of the
// level before it), in dB. kFloorDb when the stretch after is silent, and at most -kFloorDb when
// the one before is.
double riseDb(std::span<const float> x, std::size_t at, double beforeMs = 20, double gapMs = 2,
              double afterMs = 20);

// The largest sample's magnitude in dB against full scale (32768); kFloorDb for silence.
double peakDbfs(std::span<const std::int16_t> samples);

// Whether any sample sits at a limit of the 16-bit range, as a clipped recording does.
bool clipped(std::span<const std::int16_t> samples);

// The median of the values, the mean of the middle two for an even count; 0 for none.
double median(std::vector<double> values);

}  // namespace riff::analysis
