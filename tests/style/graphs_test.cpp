#include "style/graphs.h"

#include <array>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace riff {
namespace {

constexpr StyleGraph kSteps = graph({0, 60, 90, 100}, {0, 1, 2, 5});
constexpr StyleGraph kFalling = decile({100, 100, 80, 70, 35, 10, 10, 10, 10, 0, 0});

TEST(StyleGraph, ReadsBreakpointsExactlyAndInterpolatesBetween) {
  struct Case {
    const StyleGraph* graph;
    double position;
    double expected;
  };
  const Case cases[] = {
      {&kSteps, 60, 1},   {&kSteps, 100, 5},     {&kSteps, 0, 0},    {&kSteps, 95, 3.5},
      {&kSteps, 30, 0.5}, {&kFalling, 35, 52.5}, {&kFalling, 95, 0}, {&kFalling, 15, 90},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(getAverageFromTable(*c.graph, c.position), c.expected) << "at " << c.position;
  }
}

TEST(StyleGraph, ReadsOneOutsideItsRange) {
  for (double position : {-1.0, 101.0, -0.5, 100.5}) {
    EXPECT_EQ(getAverageFromTable(kSteps, position), 1) << position;
    EXPECT_EQ(getAverageFromTable(kFalling, position), 1) << position;
  }
}

TEST(WeightedChoice, EachOptionCoversARunOfDrawsAsLongAsItsWeight) {
  struct Case {
    std::vector<double> weights;
    int total;
    std::vector<int> optionPerDraw;  // the option chosen by draws 1, 2, ...
  };
  const Case cases[] = {
      {{0, 3, 0, 2}, 5, {2, 2, 2, 4, 4}},
      {{2.5, 2.5}, 5, {1, 1, 2, 2, 2}},
      {{0.5, 1}, 2, {2, 2}},
      {{0.5}, 1, {1}},
      {{0, 0, 7}, 7, {3, 3, 3, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(weightTotal(c.weights), c.total);
    for (int r = 1; r <= c.total; ++r) {
      EXPECT_EQ(optionForDraw(c.weights, r), c.optionPerDraw[r - 1]) << "draw " << r;
    }
  }
}

TEST(WeightedChoice, ChoosesInProportionAndNeverAZeroWeight) {
  Random rng(7);
  const std::array<double, 4> weights = {0, 3, 0, 1};
  std::map<int, int> seen;
  constexpr int kDraws = 40000;
  for (int i = 0; i < kDraws; ++i) ++seen[multiPartBarChartWeighted(weights, rng)];
  EXPECT_EQ(seen.count(1) + seen.count(3), 0u);
  // 3 in 4 expected; the bound is many standard deviations wide.
  EXPECT_NEAR(seen[2] / double(kDraws), 0.75, 0.02);
}

TEST(WeightedChoice, ATotalBelowOneIsADataError) {
  Random rng(1);
  const std::array<double, 3> zeros = {0, 0, 0};
  const std::array<double, 2> tiny = {0.2, 0.2};
  EXPECT_THROW(multiPartBarChartWeighted(zeros, rng), WeightError);
  EXPECT_THROW(multiPartBarChartWeighted(tiny, rng), WeightError);
}

TEST(FamilyChoice, ReturnsTheValueOfTheOnlyWeightedOption) {
  constexpr Family<const char*, 3> family = {
      {decile({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}), decile({100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       decile({0, 100, 100, 100, 100, 100, 100, 100, 100, 100, 0})},
      {"top", "bottom", "middle"}};
  Random rng(3);
  for (int i = 0; i < 50; ++i) {
    EXPECT_STREQ(chooseFromGraphs(0, family, rng), "bottom");
    EXPECT_STREQ(chooseFromGraphs(100, family, rng), "top");
    EXPECT_STREQ(chooseFromGraphs(50, family, rng), "middle");
  }
}

// At a whole position a family draws against the running sums it read at build time; each
// option covers the draws from just above the sum before it up to its own sum, so a draw equal
// to an option's sum still takes that option.
TEST(FamilyChoice, AtWholePositionsADrawTakesTheFirstOptionWhoseRunReachesIt) {
  constexpr Family<int, 3> even = {
      {decile({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), decile({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
       decile({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
      {1, 2, 3}};
  Random rng(4);
  std::map<int, int> seen;
  constexpr int kDraws = 30000;
  for (int i = 0; i < kDraws; ++i) ++seen[chooseFromGraphs(i % 101, even, rng)];
  for (int option : {1, 2, 3}) EXPECT_NEAR(seen[option] / double(kDraws), 1.0 / 3, 0.02) << option;

  // Draw for draw, the family chooses as the weighted choice over its graphs' readings does, at
  // whole positions and between them, with whole, fractional and zero weights.
  constexpr Family<int, 4> mixed = {
      {decile({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), decile({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
       decile({0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0}), decile({3, 0, 3, 0.5, 3, 0, 3, 0, 3, 0, 3})},
      {10, 20, 30, 40}};
  Random a(9), b(9);
  for (int i = 0; i < 2000; ++i) {
    const double position = i % 3 == 0 ? (i % 1000) / 10.0 : i % 101;
    std::array<double, 4> weights{};
    for (std::size_t k = 0; k < weights.size(); ++k)
      weights[k] = getAverageFromTable(mixed.inputData[k], position);
    const int expected = mixed.outputData[multiPartBarChartWeighted(weights, b) - 1];
    ASSERT_EQ(chooseFromGraphs(position, mixed, a), expected) << "at " << position << ", choice " << i;
  }
}

TEST(StyleGraph, RoundTripsThroughJsonAndRejectsBadGraphs) {
  nlohmann::json j = kSteps;
  EXPECT_EQ(j.dump(), R"({"x":[0.0,60.0,90.0,100.0],"y":[0.0,1.0,2.0,5.0]})");
  const auto back = j.get<StyleGraph>();
  EXPECT_EQ(back.count, 4);
  EXPECT_DOUBLE_EQ(getAverageFromTable(back, 95), 3.5);

  for (const char* bad : {R"({"x":[0,10],"y":[1]})", R"({"x":[0,0],"y":[1,1]})", R"({"x":[0,10],"y":[1,-1]})",
                          R"({"x":[0],"y":[1]})", R"({"y":[1,2]})"}) {
    EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<StyleGraph>()) << bad;
  }
}

}  // namespace
}  // namespace riff
