/*
 * Draws an option in proportion to its weight, and carries style graphs to and from JSON. A choice
 * sums the weights into a whole total, then walks the list until the running sum reaches the draw.
 * The JSON holds only the breakpoints, so reading a graph works out its spacing again.
 */
#include "style/graphs.h"

#include <nlohmann/json.hpp>

#include "style/utilities.h"

namespace riff {

int weightTotal(std::span<const double> weights) {
  double sum = 0;
  for (double w : weights) {
    if (w != 0) sum += w;
  }
  return static_cast<int>(round(sum));
}

// With weights 2.5, 0 and 1 the total is 4: draws 1 and 2 give option 1, 3 gives option 3, and 4,
// beyond the sum of 3.5, also gives 3.
int optionForDraw(std::span<const double> weights, int r) {
  double running = 0;
  int last = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] == 0) continue;
    running += weights[i];
    last = static_cast<int>(i) + 1;
    if (running >= r) return last;
  }
  return last;
}

int multiPartBarChartWeighted(std::span<const double> weights, Random& rng) {
  const int total = weightTotal(weights);
  if (total < 1) throw WeightError("weighted choice: the weights add up to less than one draw");
  return optionForDraw(weights, rng.between(1, total));
}

void to_json(nlohmann::json& j, const StyleGraph& g) {
  j = nlohmann::json{{"x", std::span(g.x.data(), g.count)}, {"y", std::span(g.y.data(), g.count)}};
}

void from_json(const nlohmann::json& j, StyleGraph& g) {
  const auto& x = j.at("x");
  const auto& y = j.at("y");
  if (!x.is_array() || !y.is_array() || x.size() != y.size())
    throw std::invalid_argument("style graph: x and y must be lists of the same length");
  if (x.size() < 2 || x.size() > kMaxBreakpoints)
    throw std::invalid_argument("style graph: a graph has 2 to 11 breakpoints");
  // Filled apart from `g`, so a throw halfway leaves the caller's graph as it was.
  StyleGraph out;
  out.count = static_cast<int>(x.size());
  for (int i = 0; i < out.count; ++i) {
    out.x[i] = x[i].get<double>();
    out.y[i] = y[i].get<double>();
    if (out.y[i] < 0) throw std::invalid_argument("style graph: a value is negative");
    if (i > 0 && !(out.x[i - 1] < out.x[i]))
      throw std::invalid_argument("style graph: positions must be strictly ascending");
  }
  out.uniformStep = detail::uniformStepOf(out);
  g = out;
}

}  // namespace riff
