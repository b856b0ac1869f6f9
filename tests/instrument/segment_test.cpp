#include "instrument/segment.h"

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
  for (const char* bad : {"", "120", "121_64_50", "120_64", "120_64_49", "120_064_50", "120_64_50_5",
                          "120_64_50_0", "120_x_50", "120_64_50_3_1", "120_-1_50", "120__50", "120_64_50_",
                          "120_89_100", "120_300_100", "120_354_100", "120_999_100"}) {
    EXPECT_FALSE(parseSegmentName(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace riff
