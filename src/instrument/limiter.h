// A look-ahead peak limiter over a whole recording: the gain comes down ahead of every sample
// that would stand above the ceiling, so that none does, and recovers smoothly after it. Quiet
// stretches pass untouched. Deterministic and stateless between calls: the same input always
// gives the same output.
#pragma once

#include <span>

namespace riff {

struct LimiterSettings {
  double ceiling;         // the largest magnitude a sample leaves with
  int lookAheadFrames;    // how far ahead the gain starts to come down: the attack's length
  double releaseSeconds;  // the time constant of the gain's recovery
  double sampleRate;
};

// Limits `samples` in place.
void limitPeaks(std::span<float> samples, const LimiterSettings& settings);

}  // namespace riff
