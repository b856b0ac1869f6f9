// The pitch of a played note over time, and the shape of a bend read from it: how high it goes,
// how fast it rises, the vibrato on the held part.
#pragma once

#include <span>
#include <vector>

namespace riff::analysis {

// A pitch contour: at timeMs[i] (a window's centre, from the start of the stretch) the pitch in
// cents against a reference; NaN where the window is silent.
struct Contour {
  std::vector<double> timeMs;
  std::vector<double> cents;
};

// The pitch of x by normalised autocorrelation in 20 ms windows every 5 ms, in cents against
// `referenceHz`. The period is looked for from `lowCents` to `highCents` about the reference
// (which keeps octave errors out), then read again at the multiple of it nearest 10 ms for a
// finer reading. Only windows whose samples, the lags included, lie in x are taken.
Contour pitchContour(std::span<const float> x, double referenceHz, double lowCents = -100,
                     double highCents = 200);

// The shape of a bend from its contour over a note of `lengthMs`, in cents against the unbent
// pitch. The held part runs from the end of the rise to 90 % of the note; the height is the
// median of the held part (found from a first guess, the median over 60 % to 90 % of the note,
// then again from the held part that guess gives); the rise is the time from the contour's last
// upward crossing of 10 % of the height to its first of 90 % (crossings read between points), or
// from the lowest point before that when the contour starts above 10 %, as a sharp attack does.
// The vibrato is the sinusoid (2 to 12 Hz) fitted to the held part by least squares about its
// mean: its rate, and its peak to peak in cents. Fields the contour cannot give (too few points,
// a held part shorter than 30 ms) are NaN.
struct BendShape {
  double heightCents, riseMs, vibratoHz, vibratoCents;
};
BendShape bendShape(const Contour& contour, double lengthMs);

// The RMS difference of two contours in cents over the points both give up to `untilMs`; NaN when
// they have none in common.
double contourDistance(const Contour& a, const Contour& b, double untilMs);

}  // namespace riff::analysis
