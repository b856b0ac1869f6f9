/*
 * Checks how segment names map to recipes and how takes are chosen, without any audio. Names are
 * parsed, measured and printed back to the same text; recipes then give take counts and file
 * sizes, and a running use number gives the performances for the left and right sides.
 */
#include "instrument/segment.h"

#include <algorithm>
#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace riff {
namespace {

TEST(SegmentNames, RoundTripAndGiveExactLengths) {
  struct Case {
    const char* name;
    std::size_t events;
    int position;
    int samples;
  };
  // Durations are hundredths of a beat at 44100 samples a second: at 180 a beat is 44100 * 60 /
  // 180 = 14700 samples, so 66 gives 9702. An unpaired last field is the beat position, 0 when
  // left out.
  const Case cases[] = {
      {"180_64_50_66_50", 2, 0, 14700},
      {"120_52_25_52_25_52_25_52_25_3", 4, 3, 22050},
      {"180_r_50_52_50_2", 2, 2, 14700},
      {"120_m_50_72_50", 2, 0, 22050},
      {"120_64_50", 1, 0, 11025},
      {"180_60_66", 1, 0, 9702},
      {"180_62_66_64_68", 2, 0, 19698},
      {"120_62_66_64_68", 2, 0, 29547},
      {"180_52_17_54_17_55_17_57_17_59_17_60_15", 6, 0, 14700},
  };
  for (const Case& c : cases) {
    const auto recipe = parseSegmentName(c.name);
    ASSERT_TRUE(recipe.has_value()) << c.name;
    EXPECT_EQ(recipe->events.size(), c.events) << c.name;
    EXPECT_EQ(recipe->beatPosition, c.position) << c.name;
    EXPECT_EQ(recipe->samples(), c.samples) << c.name;
    EXPECT_EQ(segmentName(*recipe), c.name);
  }
  EXPECT_EQ(parseSegmentName("120_r_50_52_50_2")->events[0].code, kRest);
  EXPECT_EQ(parseSegmentName("120_m_50_52_50")->events[0].code, kMuted);
}

TEST(SegmentNames, RejectWhatNoRecordingCanBe) {
  // A written position of 0 or a leading zero would give one recipe two names, and the round trip
  // could not hold for both.
  for (const char* bad : {"", "120", "121_64_50", "120_64", "120_64_49", "120_064_50", "120_64_50_5",
                          "120_64_50_0", "120_x_50", "120_64_50_3_1", "120_-1_50", "120__50", "120_64_50_",
                          "120_89_100", "120_300_100", "120_354_100", "120_999_100"}) {
    EXPECT_FALSE(parseSegmentName(bad).has_value()) << bad;
  }
}

// Chug segments have kChugTakes stereo takes, the rest one; take 1 is the bare name's file.
TEST(SegmentTakes, ChugSegmentsHaveSeveralTakesInFilesOfTheirOwn) {
  const struct {
    const char* name;
    int takes;
  } cases[] = {{"120_52_25_52_25_52_25_52_25_3", kChugTakes},
               {"180_64_50_452_50", kChugTakes},
               {"120_64_50_66_50", 1},
               {"180_255_100", 1},
               {"120_m_50_r_50", 1}};
  // One chug among the events is enough, as 452 after 64 shows.
  for (const auto& c : cases) EXPECT_EQ(takesOf(*parseSegmentName(c.name)), c.takes) << c.name;
  EXPECT_EQ(segmentFileName("120_64_50"), "120_64_50.wav");
  EXPECT_EQ(segmentFileName("120_52_100", 2), "120_52_100~2.wav");
  EXPECT_EQ(segmentFileBytes(*parseSegmentName("180_64_50_66_50")), 14700u * 4);
}

// Every ordered pair of two different performances sounds once before any pair repeats; take 1
// plays as recorded first, and each use changes both sides.
TEST(SegmentTakes, UsesWalkEveryPairOfDifferentPerformancesChangingBothSides) {
  for (const int takes : {1, 2, 3}) {
    SCOPED_TRACE(takes);
    const int n = 2 * takes, cycle = n * (n - 1);
    EXPECT_EQ(performancesFor(0, takes), (PerformancePair{{1, 0}, {1, 1}}));
    std::set<std::pair<int, int>> seen;
    for (int use = 0; use < cycle; ++use) {
      const PerformancePair p = performancesFor(use, takes);
      // Numbers the performances from 0 to n - 1: take 2, channel 1 is 3.
      const int left = 2 * (p.left.take - 1) + p.left.channel,
                right = 2 * (p.right.take - 1) + p.right.channel;
      EXPECT_NE(left, right);
      EXPECT_GE(p.left.take, 1);
      EXPECT_LE(std::max(p.left.take, p.right.take), takes);
      seen.insert({left, right});
      // At the last use this reaches into the next cycle, so the wrap must change both sides too.
      const PerformancePair next = performancesFor(use + 1, takes);
      EXPECT_FALSE(next.left == p.left || next.right == p.right) << use;
      EXPECT_EQ(performancesFor(use + cycle, takes), p);
    }
    // The set drops duplicates, so reaching cycle entries (30 for three takes) in as many uses
    // means no pair came twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(cycle));
  }
}

}  // namespace
}  // namespace riff
