#include "instrument/cabinet.h"

#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace riff {

namespace {

// An eighth-order Butterworth low-pass is four second-order sections at the same corner, of
// quality 1 / (2 cos((2k + 1) pi / 16)) for k = 0 to 3.
constexpr int kCutSections = 4;

// A closed-back 4x12, miked close, behind the high-gain amplifier (amp.cpp). Chosen against the
// amplifier's own output over composed riffs, by third-octave bands re the loudest: the low E's
// fundamental (82 Hz) comes up from -20 dB to about -5, the top falls gently from 5 kHz (6.3 kHz
// near -15 dB, 8 kHz near -28) instead of stopping at 6.5 kHz, and nothing from 10 kHz up
// reaches -40 dB of the whole.
const std::vector<CabinetStage> kDefaultCabinet = {
    // The speakers give out below the low E.
    {CabinetStage::kHighPass, 45},
    // The sealed box's resonance, on the open low E the riffs pedal on.
    {CabinetStage::kPeak, 82, 2.5, 16},
    // The low-mid dip of a close microphone, which keeps the low end from turning to mud.
    {CabinetStage::kPeak, 300, 0.7, -3},
    // The microphone's presence over the top octaves: the amplifier's tone falls steeply above
    // 6.5 kHz, and these two lifts bring 6 to 10 kHz back as a gentle slope.
    {CabinetStage::kPeak, 7200, 2, 10},
    {CabinetStage::kPeak, 8800, 2, 22},
    // Above the speakers' range: no fizz.
    {CabinetStage::kSteepCut, 10000},
};

struct Angle {
  double cosw, alpha;
};
Angle angleOf(double hz, double q, double rate) {
  const double w = 2 * std::numbers::pi * hz / rate;
  return {std::cos(w), std::sin(w) / (2 * q)};
}

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace

Biquad Biquad::highPass(double hz, double q, double rate) {
  const Angle c = angleOf(hz, q, rate);
  return normalised((1 + c.cosw) / 2, -(1 + c.cosw), (1 + c.cosw) / 2, 1 + c.alpha, -2 * c.cosw, 1 - c.alpha);
}

Biquad Biquad::lowPass(double hz, double q, double rate) {
  const Angle c = angleOf(hz, q, rate);
  return normalised((1 - c.cosw) / 2, 1 - c.cosw, (1 - c.cosw) / 2, 1 + c.alpha, -2 * c.cosw, 1 - c.alpha);
}

Biquad Biquad::peak(double hz, double q, double gainDb, double rate) {
  const Angle c = angleOf(hz, q, rate);
  const double a = std::pow(10.0, gainDb / 40);
  return normalised(1 + c.alpha * a, -2 * c.cosw, 1 - c.alpha * a, 1 + c.alpha / a, -2 * c.cosw,
                    1 - c.alpha / a);
}

double Biquad::responseDb(double hz, double rate) const {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / rate), z2 = z1 * z1;
  const std::complex<double> h = (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
  return 20 * std::log10(std::abs(h));
}

const std::vector<CabinetStage>& defaultCabinet() { return kDefaultCabinet; }

Cabinet::Cabinet(const std::vector<CabinetStage>& stages, double sampleRate) : rate_(sampleRate) {
  for (const CabinetStage& s : stages) {
    switch (s.kind) {
      case CabinetStage::kHighPass: sections_.push_back(Biquad::highPass(s.hz, s.q, rate_)); break;
      case CabinetStage::kPeak: sections_.push_back(Biquad::peak(s.hz, s.q, s.db, rate_)); break;
      case CabinetStage::kLowPass: sections_.push_back(Biquad::lowPass(s.hz, s.q, rate_)); break;
      case CabinetStage::kSteepCut:
        for (int k = 0; k < kCutSections; ++k) {
          const double angle = std::numbers::pi * (2 * k + 1) / (4.0 * kCutSections);
          sections_.push_back(Biquad::lowPass(s.hz, 1 / (2 * std::cos(angle)), rate_));
        }
        break;
    }
  }
}

void Cabinet::process(std::span<float> samples) const {
  // Transposed direct form II, every section in double precision for each sample in turn.
  std::vector<std::array<double, 2>> state(sections_.size(), {0.0, 0.0});
  for (float& v : samples) {
    double x = v;
    for (std::size_t k = 0; k < sections_.size(); ++k) {
      const Biquad& s = sections_[k];
      std::array<double, 2>& z = state[k];
      const double y = s.b0 * x + z[0];
      z[0] = s.b1 * x - s.a1 * y + z[1];
      z[1] = s.b2 * x - s.a2 * y;
      x = y;
    }
    v = static_cast<float>(x);
  }
}

double Cabinet::responseDb(double hz) const {
  double db = 0;
  for (const Biquad& s : sections_) db += s.responseDb(hz, rate_);
  return db;
}

}  // namespace riff
