#include "analysis/pitch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/tone.h"

namespace riff::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kWindowMs = 20, kHopMs = 5;
constexpr double kFineLagMs = 10;  // the lag of the finer reading: this many ms of whole periods

// The normalised autocorrelation of the window x[from, from + n) at lag `lag`.
double autocorrelation(std::span<const float> x, std::size_t from, std::size_t n, std::size_t lag) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = from; i < from + n; ++i) {
    const double a = x[i], b = x[i + lag];
    ab += a * b;
    aa += a * a;
    bb += b * b;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The lag in [low, high] where the autocorrelation peaks, refined between samples by the
// parabola through the peak and its neighbours.
double peakLag(std::span<const float> x, std::size_t from, std::size_t n, std::size_t low, std::size_t high) {
  std::size_t best = low;
  double bestR = -2;
  for (std::size_t lag = low; lag <= high; ++lag) {
    const double r = autocorrelation(x, from, n, lag);
    if (r > bestR) {
      bestR = r;
      best = lag;
    }
  }
  const double before = autocorrelation(x, from, n, best - 1), after = autocorrelation(x, from, n, best + 1);
  const double curve = before - 2 * bestR + after;
  const double shift = curve < 0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
  return static_cast<double>(best) + shift;
}

// The time at which the line through two points reaches `level`.
double crossing(double t0, double c0, double t1, double c1, double level) {
  return c1 == c0 ? t1 : t0 + (level - c0) / (c1 - c0) * (t1 - t0);
}

struct Point {
  double t, c;
};

}  // namespace

Contour pitchContour(std::span<const float> x, double referenceHz, double lowCents, double highCents) {
  Contour out;
  const std::size_t window = samplesIn(kWindowMs), hop = samplesIn(kHopMs);
  const double rate = kRate;
  const auto lowLag =
      static_cast<std::size_t>(std::floor(rate / (referenceHz * std::pow(2.0, highCents / 1200))));
  const auto highLag =
      static_cast<std::size_t>(std::ceil(rate / (referenceHz * std::pow(2.0, lowCents / 1200))));
  if (lowLag < 2) return out;
  const std::size_t fineLag = samplesIn(kFineLagMs);
  // The longest lag a window reads: whole periods come to at most the longer of the two.
  const std::size_t reach = std::max(highLag, fineLag) + 3;
  for (std::size_t from = 0; from + window + reach <= x.size(); from += hop) {
    out.timeMs.push_back((static_cast<double>(from) + static_cast<double>(window) / 2) * 1000 / rate);
    double energy = 0;
    for (std::size_t i = from; i < from + window; ++i) energy += static_cast<double>(x[i]) * x[i];
    if (energy <= 1e-12 * static_cast<double>(window)) {
      out.cents.push_back(kNaN);
      continue;
    }
    const double period = peakLag(x, from, window, lowLag, highLag);
    // The same period read over several of them: the error of a reading shared among them.
    const double periods = std::max(1.0, std::floor(static_cast<double>(fineLag) / period));
    const double around = periods * period;
    const auto fineLow = static_cast<std::size_t>(std::max(2.0, std::floor(around - 2)));
    const auto fineHigh = static_cast<std::size_t>(std::ceil(around + 2));
    const double fine = peakLag(x, from, window, fineLow, fineHigh) / periods;
    out.cents.push_back(1200 * std::log2(rate / fine / referenceHz));
  }
  return out;
}

BendShape bendShape(const Contour& contour, double lengthMs) {
  BendShape shape{kNaN, kNaN, kNaN, kNaN};
  std::vector<Point> points;
  const double heldEnd = 0.9 * lengthMs;
  for (std::size_t i = 0; i < contour.cents.size(); ++i)
    if (!std::isnan(contour.cents[i]) && contour.timeMs[i] <= heldEnd)
      points.push_back({contour.timeMs[i], contour.cents[i]});
  if (points.size() < 4) return shape;

  const auto medianOver = [&](double from) {
    std::vector<double> v;
    for (const Point& p : points)
      if (p.t >= from) v.push_back(p.c);
    return v.empty() ? kNaN : median(v);
  };
  // The first point at or above 90 % of `height`, and the rise to it from the last point below
  // 10 % before it, in ms; the end of the rise is NaN when the contour never gets there.
  const auto rise = [&](double height, double& end) {
    end = kNaN;
    std::size_t top = 0;
    while (top < points.size() && points[top].c < 0.9 * height) ++top;
    if (top == points.size()) return kNaN;
    end = top == 0
              ? points[0].t
              : crossing(points[top - 1].t, points[top - 1].c, points[top].t, points[top].c, 0.9 * height);
    std::size_t bottom = top;
    while (bottom > 0 && points[bottom - 1].c >= 0.1 * height) --bottom;
    if (bottom == 0) {
      // Above 10 % from the first point (a pick's attack sounds sharp): the rise starts from the
      // lowest point before it.
      std::size_t lowest = 0;
      for (std::size_t i = 1; i < top; ++i)
        if (points[i].c < points[lowest].c) lowest = i;
      return end - points[lowest].t;
    }
    const double start = crossing(points[bottom - 1].t, points[bottom - 1].c, points[bottom].t,
                                  points[bottom].c, 0.1 * height);
    return end - start;
  };

  double end = kNaN;
  const double guess = medianOver(0.6 * lengthMs);
  if (std::isnan(guess) || guess <= 0) return shape;
  rise(guess, end);
  if (std::isnan(end)) return shape;
  const double height = medianOver(end);
  if (std::isnan(height) || height <= 0) return shape;
  const double riseMs = rise(height, end);
  if (std::isnan(end)) return shape;
  shape.heightCents = medianOver(end);
  shape.riseMs = riseMs;

  std::vector<Point> held;
  for (const Point& p : points)
    if (p.t >= end) held.push_back(p);
  if (held.size() < 2 || held.back().t - held.front().t < 30) return shape;
  double mean = 0;
  for (const Point& p : held) mean += p.c;
  mean /= static_cast<double>(held.size());
  // Least squares of c - mean = a sin(wt) + b cos(wt) for each rate; the rate that leaves the
  // least is the vibrato's.
  double bestResidual = std::numeric_limits<double>::infinity();
  for (double hz = 2; hz <= 12 + 1e-9; hz += 0.05) {
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, yy = 0;
    for (const Point& p : held) {
      const double w = 2 * std::numbers::pi * hz * p.t / 1000;
      const double s = std::sin(w), c = std::cos(w), y = p.c - mean;
      ss += s * s;
      sc += s * c;
      cc += c * c;
      ys += y * s;
      yc += y * c;
      yy += y * y;
    }
    const double det = ss * cc - sc * sc;
    if (std::abs(det) < 1e-12) continue;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    const double residual = yy - (a * ys + b * yc);
    if (residual < bestResidual) {
      bestResidual = residual;
      shape.vibratoHz = hz;
      shape.vibratoCents = 2 * std::hypot(a, b);
    }
  }
  return shape;
}

double contourDistance(const Contour& a, const Contour& b, double untilMs) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.cents.size() && i < b.cents.size(); ++i) {
    if (a.timeMs[i] > untilMs || std::isnan(a.cents[i]) || std::isnan(b.cents[i])) continue;
    sum += (a.cents[i] - b.cents[i]) * (a.cents[i] - b.cents[i]);
    ++n;
  }
  return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : kNaN;
}

}  // namespace riff::analysis
