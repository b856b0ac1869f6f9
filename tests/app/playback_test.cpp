/*
 * Plays a hand-made riff on a headless platform and checks which tab number is red, which audio
 * calls are logged and when the playback ends. A test draws the tab first, starts the playback,
 * then advances a clock by hand so that timers fire at known times. The playback works on the same
 * tab object the tests inspect, so colours can be read straight from the drawn numbers. One
 * playback covers the riff twice, then clears the highlight and reports its end.
 */
#include "app/playback.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "base/files.h"
#include "engine/headless.h"
#include "support/temp_folder.h"

namespace riff {
namespace {

// Sixteen beats: a power chord, two eighths, a rest, four sixteenths, twelve quarter chugs.
Riff handMadeRiff(int tempo) {
  // The second value of an event is its length in hundredths of a beat: 400 for the first eight
  // events and 1200 for the chugs make 1600, spread over 20 events.
  Riff riff;
  riff.tempo = tempo;
  riff.events = {{257, 100}, {52, 50}, {52, 50}, {kRest, 100}, {64, 25}, {64, 25}, {62, 25}, {60, 25}};
  for (int i = 0; i < 12; ++i) riff.events.push_back({kChug, 100});
  return riff;
}

class PlaybackTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    file = dir / "temp.wav";
    ASSERT_TRUE(writeWholeFile(file, "RIFF"));  // RecordingAudio only asks whether it exists
  }

  // Draws the riff and plays it.
  void play(const Riff& riff) {
    // The tab's entries point at drawn numbers, so the old ones are dropped before the view that
    // holds them is cleared.
    tab = TabObjects{};
    view.clear();
    drawTab(view, riff, style, tab);
    playback.playAudio(0, riff, riff.tempo, file);
  }
  // Moves the clock to `ms` after the start of the test.
  void at(double ms) { platform.advance(ms - platform.clock.nowMs()); }

  // Returns the lit numbers, counted from 1. Each call also checks that the other numbers, and the
  // upper numbers where there are any, have the normal colour.
  std::set<int> red() const {
    std::set<int> lit;
    for (int i = 1; i <= static_cast<int>(tab.events.size()); ++i) {
      const TabEvent& e = *tab.event(i);
      if (e.number->colour == style.highlightColour) {
        lit.insert(i);
      } else {
        EXPECT_EQ(e.number->colour, style.fontColour) << i;
      }
      if (e.upperNumber != nullptr) {
        EXPECT_EQ(e.upperNumber->colour, style.fontColour) << "upper number " << i;
      }
    }
    return lit;
  }

  std::filesystem::path file;
  engine::HeadlessPlatform platform;
  engine::Group view;
  TabStyle style;
  TabObjects tab;
  // Declared last, so it is destroyed before the platform, tab and style it was given.
  Playback playback{platform.audio, platform.timers, tab, style};
};

TEST_F(PlaybackTest, LightsBothPassesAndEndsAtTheTimesOfTheTempo) {
  struct Case {
    int tempo;
    double secondPass, end;  // ms from the call
  };
  // Sixteen beats at 180 take 5333.33 ms. With the 100 ms lead-in the second pass starts at
  // 5433.33 and the end comes at 10766.67.
  for (const Case& c : {Case{180, 5433.33, 10766.67}, Case{120, 8100, 16100}}) {
    SCOPED_TRACE(c.tempo);
    // The clock runs on from case to case, so times are counted from here.
    const double start = platform.clock.nowMs();
    int ended = 0;
    playback.onEnd = [&] { ++ended; };
    play(handMadeRiff(c.tempo));
    const int n = static_cast<int>(tab.events.size());
    ASSERT_EQ(n, 20);
    at(start + 99.99);
    EXPECT_EQ(red(), std::set<int>{});
    at(start + 100);
    EXPECT_EQ(red(), std::set<int>{1});
    at(start + c.secondPass - 0.01);
    EXPECT_EQ(red(), std::set<int>{n});
    at(start + c.secondPass + 0.01);
    EXPECT_EQ(red(), std::set<int>{1});
    at(start + c.end - 0.01);
    EXPECT_EQ(red(), std::set<int>{n});
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(playback.pending());
    at(start + c.end + 0.01);
    EXPECT_EQ(red(), std::set<int>{});
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(playback.pending());
    EXPECT_EQ(platform.timers.count(), 0u);
  }
}

TEST_F(PlaybackTest, TheSoundStartsOnChannelOneAtFullVolumeWithTheFirstNumber) {
  play(handMadeRiff(180));
  // The 41 timers are 20 highlights for each of two passes and one for the end.
  EXPECT_EQ(playback.scrollTimers().size(), 2u * 20 + 2);  // index 0 unused, 2n + 1 timers
  at(99.99);
  EXPECT_EQ(platform.audio.lines, std::vector<std::string>{"load temp.wav -> 1"});
  at(100);
  EXPECT_EQ(platform.audio.lines,
            (std::vector<std::string>{"load temp.wav -> 1", "volume 1 1", "play 1 channel 1 loops 0"}));

  // The next playback releases the sound of this one.
  at(20000);
  platform.audio.lines.clear();
  play(handMadeRiff(180));
  EXPECT_EQ(platform.audio.lines, (std::vector<std::string>{"release 1", "load temp.wav -> 2"}));
}

TEST_F(PlaybackTest, AtMostOneNumberIsRedTheOneWhoseTimeCameLastAndUpperNumbersNeverLight) {
  const Riff riff = handMadeRiff(180);
  std::vector<double> due;  // each highlight's time, both passes
  int t = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const NoteEvent& e : riff.events) {
      due.push_back(Playback::dueMs(t, riff.tempo));
      t += e.sleep;
    }
  }
  std::vector<int> order;
  playback.onLight = [&](int k) { order.push_back(k); };
  play(riff);
  const int n = static_cast<int>(riff.events.size());
  // The shortest note lasts 83.33 ms at this tempo, so steps of 2.5 ms look at every highlight
  // several times.
  for (double now = 0; now < 11000; now += 2.5) {
    at(now);
    std::set<int> expected;
    for (std::size_t i = 0; i < due.size(); ++i) {
      // Later entries overwrite earlier ones, leaving the latest one due. Index 20, the first of
      // the second pass, gives number 1 again.
      if (due[i] <= now) expected = {static_cast<int>(i) % n + 1};
    }
    // After both passes t is 3200, the whole length played, so this is the time of the end.
    if (now >= Playback::dueMs(t, riff.tempo)) expected.clear();  // ended
    ASSERT_EQ(red(), expected) << "at " << now << " ms";
  }
  // The rest's empty number was lit like any other, and each number once per pass.
  ASSERT_EQ(order.size(), 2u * n);
  for (int i = 0; i < 2 * n; ++i) EXPECT_EQ(order[i], i % n + 1);
}

TEST_F(PlaybackTest, AStopLeavesNothingLitAndNothingToFire) {
  struct Case {
    const char* name;
    double stopAt;
    bool soundStarted;
  };
  for (const Case& c :
       {Case{"in the middle of the first pass", 2000, true}, Case{"before the sound started", 50, false}}) {
    SCOPED_TRACE(c.name);
    const double start = platform.clock.nowMs();
    int ended = 0, lit = 0;
    playback.onEnd = [&] { ++ended; };
    playback.onLight = [&](int) { ++lit; };
    platform.audio.lines.clear();
    play(handMadeRiff(180));
    at(start + c.stopAt);
    const int litBeforeStop = lit;
    playback.stop();
    EXPECT_EQ(red(), std::set<int>{});
    EXPECT_FALSE(playback.pending());
    EXPECT_TRUE(playback.scrollTimers().empty());
    EXPECT_EQ(platform.timers.count(), 0u);
    // A copy, to compare with the log once the time of every cancelled timer has passed.
    const std::vector<std::string> lines = platform.audio.lines;
    EXPECT_EQ(lines.back(), "stop all");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "play 1 channel 1 loops 0") == 1, c.soundStarted);

    at(start + 20000);
    EXPECT_EQ(red(), std::set<int>{});
    EXPECT_EQ(lit, litBeforeStop);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(platform.audio.lines, lines);  // no sound starts after the stop
  }
}

TEST_F(PlaybackTest, PlayingAgainWhilePendingStartsOverAndDestroyingCancelsEverything) {
  std::vector<int> order;
  {
    Playback other(platform.audio, platform.timers, tab, style);
    other.onLight = [&](int k) { order.push_back(k); };
    drawTab(view, handMadeRiff(180), style, tab);
    other.playAudio(0, handMadeRiff(180), 180, file);
    at(1000);
    // The first run's fifth number was due at 1100 ms as well, 300 hundredths in, so a timer left
    // over from it would compete with the new run's first number.
    other.playAudio(0, handMadeRiff(180), 180, file);
    at(1100);
    EXPECT_EQ(order.back(), 1);  // the counter starts again at the first number
    EXPECT_EQ(red(), std::set<int>{1});
  }
  EXPECT_EQ(platform.timers.count(), 0u);
  // Starting over loaded a second sound, and the destructor releases that one.
  EXPECT_EQ(platform.audio.lines.back(), "release 2");
  const std::size_t lit = order.size();
  at(20000);
  EXPECT_EQ(order.size(), lit);
}

}  // namespace
}  // namespace riff
