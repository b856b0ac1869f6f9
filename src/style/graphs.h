// Style graphs (piecewise-linear curves over a slider position 0 to 100), the weighted random
// choice they feed, and option families that join the two.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>

#include <nlohmann/json_fwd.hpp>

#include "style/random.h"

namespace riff {

inline constexpr int kMaxBreakpoints = 11;

// A curve through `count` breakpoints (x strictly ascending, y never negative).
struct StyleGraph {
  int count = 0;
  std::array<double, kMaxBreakpoints> x{};
  std::array<double, kMaxBreakpoints> y{};
};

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
  return g;
}

// A graph over the eleven breakpoints 0, 10, ..., 100, as every option family uses.
constexpr StyleGraph decile(std::initializer_list<double> y) {
  return graph({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, y);
}

// The graph's value at a slider position: the breakpoint's y where the position equals its x,
// the straight line between neighbours otherwise (not rounded), and 1 outside the graph.
double getAverageFromTable(const StyleGraph& graph, double position);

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

// An option family: one graph per option and the value returned for each option.
template <class T, std::size_t N>
struct Family {
  std::array<StyleGraph, N> inputData;
  std::array<T, N> outputData;
  static constexpr int noOfTables = static_cast<int>(N);
};

// Reads every graph of the family at the position and makes the weighted choice among the
// family's values.
template <class T, std::size_t N>
T chooseFromGraphs(double position, const Family<T, N>& family, Random& rng) {
  std::array<double, N> weights;
  for (std::size_t k = 0; k < N; ++k) weights[k] = getAverageFromTable(family.inputData[k], position);
  return family.outputData[multiPartBarChartWeighted(weights, rng) - 1];
}

// Graphs as JSON: {"x": [...], "y": [...]}. from_json rejects lists of unequal or bad length,
// x that is not strictly ascending and negative y.
void to_json(nlohmann::json& j, const StyleGraph& g);
void from_json(const nlohmann::json& j, StyleGraph& g);

}  // namespace riff
