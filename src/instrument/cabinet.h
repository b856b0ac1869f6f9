// The loudspeaker cabinet and its microphone after the amplifier, as a fixed chain of
// second-order filters: the speakers' low roll-off and the box's resonance, the low-mid dip,
// the microphone's lift of the top octaves the amplifier leaves, and a steep cut above the
// speakers' range. Deterministic: the same input gives the same output bit for bit.
#pragma once

#include <span>
#include <vector>

namespace riff {

// A second-order filter section (normalised so that a0 = 1), run in double precision.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

  // The usual audio shapes: `hz` the corner or centre frequency, `q` its quality factor.
  static Biquad highPass(double hz, double q, double rate);
  static Biquad lowPass(double hz, double q, double rate);
  static Biquad peak(double hz, double q, double gainDb, double rate);

  // The magnitude of the response at `hz`, in dB.
  double responseDb(double hz, double rate) const;
};

// One stage of a cabinet's response.
struct CabinetStage {
  enum Kind {
    kHighPass,  // second order at `hz`, quality `q`
    kPeak,      // `db` at `hz`, bandwidth from `q`
    kSteepCut,  // an eighth-order Butterworth low-pass, -3 dB at `hz`
    kLowPass,   // second order at `hz`, quality `q`
  };
  Kind kind;
  double hz;
  double q = 0.7071;
  double db = 0;
};

// The cabinet the sample set is recorded through, in order.
const std::vector<CabinetStage>& defaultCabinet();

// The cabinet's filter at one sample rate. process() starts from rest every time.
class Cabinet {
 public:
  Cabinet(const std::vector<CabinetStage>& stages, double sampleRate);

  // Filters `samples` in place, starting from silence.
  void process(std::span<float> samples) const;

  // The magnitude of the whole response at `hz`, in dB.
  double responseDb(double hz) const;

 private:
  double rate_;
  std::vector<Biquad> sections_;
};

}  // namespace riff
