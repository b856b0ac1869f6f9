#include "instrument/limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace riff {

void limitPeaks(std::span<float> samples, const LimiterSettings& settings) {
  const std::size_t n = samples.size();
  if (n == 0) return;
  const auto ahead = static_cast<std::size_t>(std::max(1, settings.lookAheadFrames));
  // The gain each sample needs on its own to stay at the ceiling.
  std::vector<double> needed(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double level = std::fabs(static_cast<double>(samples[i]));
    needed[i] = level > settings.ceiling ? settings.ceiling / level : 1.0;
  }
  // The least of it over the next `ahead` samples (a sliding minimum, its candidates kept in a
  // queue in increasing order), then averaged over the last `ahead` of those minima: every
  // minimum averaged at a sample covers that sample, so the average never exceeds what it
  // needs, and the gain comes down as a straight ramp over the look-ahead instead of a step.
  std::vector<double> lowest(n);
  std::deque<std::size_t> window;
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (; next < n && next <= i + ahead; ++next) {
      while (!window.empty() && needed[window.back()] >= needed[next]) window.pop_back();
      window.push_back(next);
    }
    while (window.front() < i) window.pop_front();
    lowest[i] = needed[window.front()];
  }
  // The recovery: the gain rises towards 1 exponentially, never above what the ramp allows.
  const double recovery = 1.0 - std::exp(-1.0 / (settings.releaseSeconds * settings.sampleRate));
  // Before the recording the minima count as its first: a recording that starts over the ceiling
  // starts with the gain down, never with a step at its first loud sample. Once the last `ahead` minima
  // are all 1 again the sum is reset, so that no rounding it gathered keeps the gain under 1.
  double sum = static_cast<double>(ahead) * lowest[0], gain = lowest[0];
  std::size_t limiting = lowest[0] < 1.0 ? ahead : 0;  // minima under 1 among the last `ahead`
  for (std::size_t i = 0; i < n; ++i) {
    const double leaving = i >= ahead ? lowest[i - ahead] : lowest[0];
    limiting += (lowest[i] < 1.0 ? 1 : 0);
    limiting -= (leaving < 1.0 ? 1 : 0);
    sum = limiting == 0 ? static_cast<double>(ahead) : sum + lowest[i] - leaving;
    const double ramp = std::min(sum / static_cast<double>(ahead), needed[i]);  // rounding kept off
    gain = std::min(ramp, gain + (1.0 - gain) * recovery);
    samples[i] = static_cast<float>(static_cast<double>(samples[i]) * gain);
  }
}

}  // namespace riff
