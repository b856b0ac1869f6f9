/*
 * Tests the small helpers for rounding, counting JSON elements and saving or loading JSON files,
 * and the seeded random source. The file tests work in a fresh folder for each test and count its
 * entries to show that no temporary file remains after a save, whether it succeeded or failed.
 */
#include "style/utilities.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/random.h"

#include "support/temp_folder.h"

namespace riff {
namespace {

// Halves go towards positive infinity, as floor(value + 0.5) does: -2.5 gives -2, where std::round
// would give -3.
TEST(Round, RoundsHalvesUp) {
  const std::pair<double, double> cases[] = {{2.5, 3}, {2.4, 2}, {-2.5, -2}, {-2.6, -3},
                                             {0.5, 1}, {7, 7},   {3.49, 3}};
  for (auto [value, expected] : cases) EXPECT_EQ(round(value), expected) << value;
}

TEST(TableLength, CountsListElementsAndNamedFields) {
  EXPECT_EQ(tablelength(nlohmann::json::array({"a", "b", "c", "d", "e"})), 5u);
  // The "tot" field is counted like the others, hence 6 and not the 5 it states. A plain number
  // has no elements and gives 0.
  EXPECT_EQ(tablelength(nlohmann::json{{"1", 5}, {"2", 6}, {"3", 7}, {"4", 8}, {"5", 9}, {"tot", 5}}), 6u);
  EXPECT_EQ(tablelength(nlohmann::json(3)), 0u);
}

class TableFiles : public test::TempFolderTest {};

TEST_F(TableFiles, SaveThenLoadGivesBackAnEqualRecord) {
  const nlohmann::json record = {{"name", "riff"},    {"count", 3},
                                 {"on", true},        {"ratio", 0.25},
                                 {"list", {1, 2, 3}}, {"nested", {{"tot", 2}, {"items", {"a", "b"}}}}};
  ASSERT_TRUE(saveTable(record, dir, "state.json"));
  EXPECT_TRUE(doesFileExist("state.json", dir));
  const auto back = loadTable(dir, "state.json");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, record);
  // A second save replaces the first and leaves no temporary file behind.
  ASSERT_TRUE(saveTable(nlohmann::json{{"v", 2}}, dir, "state.json"));
  EXPECT_EQ(*loadTable(dir, "state.json"), (nlohmann::json{{"v", 2}}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);
}

TEST_F(TableFiles, MissingOrUndecodableFilesLoadAsNothing) {
  EXPECT_FALSE(loadTable(dir, "never.json").has_value());
  EXPECT_FALSE(doesFileExist("never.json", dir));
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(dir / "broken.json") << "{\"cut\": [1, 2";
  EXPECT_FALSE(loadTable(dir, "broken.json").has_value());
  EXPECT_TRUE(doesFileExist("broken.json", dir));
}

TEST_F(TableFiles, AFailedSaveReportsFalseAndKeepsTheOldFile) {
  ASSERT_TRUE(saveTable(nlohmann::json{{"kept", 1}}, dir, "state.json"));
  EXPECT_FALSE(saveTable(nlohmann::json{{"v", 1}}, dir / "no-such-folder", "state.json"));
  // A target that cannot be replaced (a folder of that name) fails and leaves no temp file.
  std::filesystem::create_directories(dir / "blocked.json" / "inside");
  // The folder holds another folder, so it cannot be replaced by renaming a file over it.
  EXPECT_FALSE(saveTable(nlohmann::json{{"v", 1}}, dir, "blocked.json"));
  EXPECT_EQ(*loadTable(dir, "state.json"), (nlohmann::json{{"kept", 1}}));
  // The two entries are state.json and the blocked.json folder; the iterator does not descend, so
  // "inside" is not counted.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            2);
}

// Two sources with the same seed must agree on every draw. Each of the six values is expected
// 10000 times with a standard deviation of about 91, so a margin of 600 only fails on a real bias.
TEST(RandomSource, BetweenCoversItsBoundsUniformlyAndSeedsReproduce) {
  Random a(42), b(42);
  std::array<int, 6> counts{};
  for (int i = 0; i < 60000; ++i) {
    const int v = a.between(1, 6);
    ASSERT_EQ(v, b.between(1, 6));
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[v - 1];
  }
  for (int c : counts) EXPECT_NEAR(c, 10000, 600);
  EXPECT_EQ(a.between(5, 5), 5);
  EXPECT_EQ(a.between(-3, -3), -3);
}

// The comparison is strict on whole draws from 1 to 100: a chance of 1 never succeeds, and a
// chance of 100 still fails on a draw of 100, giving 0.99.
TEST(RandomSource, PercentTestActsBelowTheChance) {
  Random rng(9);
  int hundred = 0, one = 0, half = 0;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    hundred += rng.percent(100);
    one += rng.percent(1);
    half += rng.percent(3.5);  // draws 1, 2 and 3
  }
  EXPECT_EQ(one, 0);
  EXPECT_NEAR(hundred / double(kDraws), 0.99, 0.005);
  EXPECT_NEAR(half / double(kDraws), 0.03, 0.006);
}

// The generator's output is pinned by its seed on every toolchain: these first values of the
// source are part of that contract. Regenerate only on purpose, from a build that is known good.
TEST(RandomSource, FirstValuesForASeedArePinned) {
  // The values depend on how between maps the source to a range as well as on the source itself,
  // so a change to either, or one extra draw, breaks this.
  Random rng(1);
  std::vector<int> values;
  for (int i = 0; i < 8; ++i) values.push_back(rng.between(1, 100));
  EXPECT_EQ(values, (std::vector<int>{71, 53, 58, 40, 70, 15, 8, 39}));
}

}  // namespace
}  // namespace riff
