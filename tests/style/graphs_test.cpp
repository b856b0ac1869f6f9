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
