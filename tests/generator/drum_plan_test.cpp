// The drummer's part, read off hand-made riffs.
#include "generator/drum_plan.h"

#include <gtest/gtest.h>

#include "support/small_riffs.h"

namespace riff {
namespace {

// Keeps the plan's order and any doubled hit, so comparing with an expected list also catches hits
// that are out of order or repeated.
std::vector<int> timesOf(const std::vector<DrumHit>& hits, Drum drum) {
  std::vector<int> times;
  for (const DrumHit& h : hits)
    if (h.drum == drum) times.push_back(h.at);
  return times;
}

TEST(DrumPlan, KicksOnChugsAndPowerChordsAndTheBackbeatFollowsTheRiffsOwnTempo) {
  // With four beats of 100 to the bar, these are beats 2 and 4; the half-time list has beat 3
  // alone, at 200, 600 and so on.
  const std::vector<int> backbeat120 = {100, 300, 500, 700, 900, 1100, 1300, 1500};
  const std::vector<int> halfTime180 = {200, 600, 1000, 1400};
  const struct {
    const char* what;
    Riff riff;
    std::vector<int> kicks;
    std::vector<int> snares;
  } cases[] = {
      {"four sixteenth chugs, then a power chord",
       test::padded({{kChug, 25}, {kChug, 25}, {kChug, 25}, {kChug, 25}, {kPowerChord + 57, 100}}, 120),
       {0, 25, 50, 75, 100},
       backbeat120},
      {"the same riff at 180 is in half time",
       test::padded({{kChug, 50}, {kPowerChord + 57, 50}}, 180),
       {0, 50},
       halfTime180},
      {"a bass chug kicks; notes, bends, harmonics, muted hits and rests do not",
       test::padded(
           {{64, 50}, {kBassChug + 55, 50}, {kBend + 64, 100}, {355, 100}, {kMuted, 50}, {kRest, 50}}, 120),
       {50},
       backbeat120},
      {"chugs in the last bar and the closing triplet",
       test::after(12, {{kChug, 50}, {kChug, 50}, {64, 100}, {kPowerChord + 52, 66}, {kChug, 66}, {64, 68}}),
       {1200, 1250, 1400, 1466},
       backbeat120},
      {"no chug at all: no kick", test::padded({{64, 100}}, 180), {}, halfTime180},
  };
  // In the closing-triplet case the first chug falls at 1200, after twelve beats. The durations
  // 50, 50 and 100 then lead to the power chord at 1400, and its 66 to the last chug at 1466.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Kicks, snares and the crash must come out the same whichever cymbal keeps time.
    for (const Timekeeper keeper : {Timekeeper::hiHat, Timekeeper::ride}) {
      const std::vector<DrumHit> hits = drumPlan(c.riff, keeper);
      EXPECT_EQ(timesOf(hits, Drum::kick), c.kicks);
      EXPECT_EQ(timesOf(hits, Drum::snare), c.snares);
      EXPECT_EQ(timesOf(hits, Drum::crash), std::vector<int>{0});
      // Eighths on the timekeeper, but where the crash stands; none on the other cymbal.
      const Drum cymbal = keeper == Timekeeper::ride ? Drum::ride : Drum::closedHiHat;
      const Drum other = keeper == Timekeeper::ride ? Drum::closedHiHat : Drum::ride;
      std::vector<int> eighths;
      for (int at = kEighth; at < kRiffLength; at += kEighth) eighths.push_back(at);
      EXPECT_EQ(timesOf(hits, cymbal), eighths);
      EXPECT_TRUE(timesOf(hits, other).empty());
      // Equal times are allowed because drums sound together: in the first case a kick and a snare
      // both fall at 100.
      for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].at, hits[i].at) << i;
      for (const DrumHit& h : hits) {
        EXPECT_GE(h.velocity, 1);
        EXPECT_LE(h.velocity, 127);
        if (h.drum == cymbal) {
          // The equality works both ways: a hit on the beat must be louder than 80, and one off
          // the beat must be 80 or softer.
          EXPECT_EQ(h.at % kBeatLength == 0, h.velocity > 80) << "accent on the beat, at " << h.at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace riff
