// Style graphs (piecewise-linear curves over a slider position 0 to 100), the weighted random
// choice they feed, and option families that join the two.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>

#include <nlohmann/json_fwd.hpp>

#include "base/random.h"

namespace riff {

inline constexpr int kMaxBreakpoints = 11;

// A curve through `count` breakpoints (x strictly ascending, y never negative).
struct StyleGraph {
  int count = 0;
  std::array<double, kMaxBreakpoints> x{};
  std::array<double, kMaxBreakpoints> y{};
  // The spacing of the breakpoints when they start at 0 and are evenly spaced, else 0; lets a
  // reading find its segment without a search.
  double uniformStep = 0;
};

namespace detail {
constexpr double uniformStepOf(const StyleGraph& g) {
  if (g.x[0] != 0) return 0;
  const double step = g.x[1] - g.x[0];
  for (int k = 1; k < g.count; ++k)
    if (g.x[k] != step * k) return 0;
  return step;
}
}  // namespace detail

// A graph with breakpoints of its own. Mismatched or overlong lists fail at compile time.
constexpr StyleGraph graph(std::initializer_list<double> x, std::initializer_list<double> y) {
  if (x.size() != y.size() || x.size() > kMaxBreakpoints || x.size() < 2)
    throw "style graph: x and y must have the same length, 2 to 11";
  StyleGraph g;
  int i = 0;
  for (double v : x) g.x[i++] = v;
  i = 0;
  for (double v : y) g.y[i++] = v;
  g.count = static_cast<int>(x.size());
  for (int k = 1; k < g.count; ++k)
    if (!(g.x[k - 1] < g.x[k])) throw "style graph: x must be strictly ascending";
  g.uniformStep = detail::uniformStepOf(g);
  return g;
}

// A graph over the eleven breakpoints 0, 10, ..., 100, as every option family uses.
constexpr StyleGraph decile(std::initializer_list<double> y) {
  return graph({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, y);
}

// The graph's value at a slider position: the breakpoint's y where the position equals its x,
// the straight line between neighbours otherwise (not rounded), and 1 outside the graph.
constexpr double getAverageFromTable(const StyleGraph& g, double position) {
  const auto between = [&](int i) {
    return g.y[i] + (position - g.x[i]) / (g.x[i + 1] - g.x[i]) * (g.y[i + 1] - g.y[i]);
  };
  if (g.uniformStep > 0 && position >= 0 && position <= g.x[g.count - 1]) {
    // Evenly spaced breakpoints: the segment is found by division (exact at the breakpoints).
    const auto i = static_cast<int>(position / g.uniformStep);
    return position == g.x[i] ? g.y[i] : between(i);
  }
  // x is strictly ascending, so one pass finds the breakpoint equal to the position or the
  // first pair that brackets it.
  for (int i = 0; i < g.count; ++i) {
    if (position == g.x[i]) return g.y[i];
    if (position < g.x[i]) return i == 0 ? 1 : between(i - 1);
  }
  return 1;  // above the last breakpoint, or not a number
}

// Thrown when a weight list has no whole-number draw to offer: a fault in the data tables.
struct WeightError : std::logic_error {
  using std::logic_error::logic_error;
};

// Chooses an option with probability proportional to its weight and returns its position
// (from 1) in the list handed in. Zero weights are never chosen. Throws WeightError when the
// rounded total of the weights is below 1.
int multiPartBarChartWeighted(std::span<const double> weights, Random& rng);

// The two halves of the weighted choice. The total drawn up to: the non-zero weights' sum,
// rounded halves up. The option (from 1) that a draw r from 1 to that total chooses: each
// option covers a run of draws as long as its weight, in list order; a draw beyond the sum
// (rounding raised the total) takes the last non-zero option.
int weightTotal(std::span<const double> weights);
int optionForDraw(std::span<const double> weights, int r);

inline constexpr int kWholePositions = 101;  // slider positions 0 to 100

// An option family: one graph per option and the value returned for each option. At build
// time it also reads every graph at every whole position, keeping the running sums of the
// weights, so that a choice at a slider position is a draw and a scan.
template <class T, std::size_t N>
struct Family {
  std::array<StyleGraph, N> inputData;
  std::array<T, N> outputData;
  static constexpr int noOfTables = static_cast<int>(N);

  struct Reading {
    std::array<double, N> runningSum{};  // of the weights up to each option, in option order
    int total = 0;                       // the rounded sum: draws run from 1 to it
    int lastWeighted = 0;                // the last option (from 1) with a non-zero weight
  };
  std::array<Reading, kWholePositions> readings{};

  constexpr Family(const std::array<StyleGraph, N>& graphs, const std::array<T, N>& values)
      : inputData(graphs), outputData(values) {
    for (int position = 0; position < kWholePositions; ++position) {
      Reading& r = readings[position];
      double sum = 0;
      for (std::size_t k = 0; k < N; ++k) {
        const double w = getAverageFromTable(graphs[k], position);
        if (w != 0) {
          sum += w;
          r.lastWeighted = static_cast<int>(k) + 1;
        }
        r.runningSum[k] = sum;
      }
      const double floor = static_cast<double>(static_cast<long long>(sum));
      r.total = static_cast<int>(sum - floor >= 0.5 ? floor + 1 : floor);
    }
  }
};

// Reads every graph of the family at the position and makes the weighted choice among the
// family's values. Throws WeightError where the family offers no draw.
template <class T, std::size_t N>
T chooseFromGraphs(double position, const Family<T, N>& family, Random& rng) {
  const auto whole = static_cast<int>(position);
  if (whole == position && whole >= 0 && whole < kWholePositions) {
    const auto& reading = family.readings[whole];
    if (reading.total < 1) throw WeightError("weighted choice: the weights add up to less than one draw");
    const int r = rng.between(1, reading.total);
    for (std::size_t k = 0; k < N; ++k) {
      // The first option whose run reaches the draw; zero weights add nothing, so an option
      // found here always has a weight.
      if (reading.runningSum[k] >= r) return family.outputData[k];
    }
    return family.outputData[reading.lastWeighted - 1];
  }
  std::array<double, N> weights;
  for (std::size_t k = 0; k < N; ++k) weights[k] = getAverageFromTable(family.inputData[k], position);
  return family.outputData[multiPartBarChartWeighted(weights, rng) - 1];
}

// Graphs as JSON: {"x": [...], "y": [...]}. from_json rejects lists of unequal or bad length,
// x that is not strictly ascending and negative y.
void to_json(nlohmann::json& j, const StyleGraph& g);
void from_json(const nlohmann::json& j, StyleGraph& g);

}  // namespace riff
