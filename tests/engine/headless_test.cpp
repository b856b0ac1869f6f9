#include "engine/headless.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace riff::engine {
namespace {

using RecordingAudioTest = test::TempFolderTest;

TEST_F(RecordingAudioTest, WritesEveryCallDownAndNumbersLoadedSoundsFromOne) {
  std::ofstream(dir / "temp.wav") << "RIFF";
  std::ofstream(dir / "click.wav") << "RIFF";
  RecordingAudio audio;
  EXPECT_EQ(audio.load(dir / "temp.wav"), 1);
  EXPECT_EQ(audio.load(dir / "missing.wav"), 0);
  EXPECT_EQ(audio.load(dir), 0);  // a folder is no sound
  EXPECT_EQ(audio.load(dir / "click.wav"), 2);
  audio.play(1, 1, 0);
  audio.play(2, 3, -1);
  audio.setVolume(1, 1);
  audio.setVolume(3, 0.25f);
  audio.stopAll();
  audio.release(1);
  audio.release(1);
  audio.play(1, 1, 0);
  EXPECT_EQ(audio.load(dir / "temp.wav"), 3);  // numbers are not reused
  EXPECT_EQ(audio.lines,
            (std::vector<std::string>{"load temp.wav -> 1", "load missing.wav -> 0",
                                      "load " + dir.filename().string() + " -> 0", "load click.wav -> 2",
                                      "play 1 channel 1 loops 0", "play 2 channel 3 loops -1", "volume 1 1",
                                      "volume 3 0.25", "stop all", "release 1", "release 1",
                                      "play 1 channel 1 loops 0", "load temp.wav -> 3"}));
}

TEST(ScriptedDialogs, ScriptedAnswersComeThroughTheTimersAfterTheCallerFinishes) {
  HeadlessPlatform platform;
  platform.dialogs.answers = {1, -1};
  std::vector<int> got;
  platform.dialogs.alert("MIDI", "Save the riff?", {"Cancel", "Save"}, [&](int i) { got.push_back(i); });
  EXPECT_TRUE(got.empty());  // not yet: the caller goes on first
  platform.dialogs.alert("Quit", "Leave?", {"No", "Yes"}, [&](int i) { got.push_back(10 + i); });
  platform.advance(0);
  EXPECT_EQ(got, (std::vector{1, 9}));
  ASSERT_EQ(platform.dialogs.alerts.size(), 2u);
  EXPECT_EQ(platform.dialogs.alerts[0].title, "MIDI");
  EXPECT_EQ(platform.dialogs.alerts[0].message, "Save the riff?");
  EXPECT_EQ(platform.dialogs.alerts[0].buttons, (std::vector<std::string>{"Cancel", "Save"}));
  EXPECT_EQ(platform.dialogs.alerts[1].title, "Quit");
  EXPECT_EQ(platform.dialogs.waiting(), 0u);
}

TEST(ScriptedDialogs, AnAlertWithoutAScriptedAnswerWaitsToBeAnswered) {
  HeadlessPlatform platform;
  std::vector<int> got;
  platform.dialogs.alert("A", "first", {"OK"}, [&](int i) { got.push_back(i); });
  platform.dialogs.alert("B", "second", {"OK", "Cancel"}, [&](int i) { got.push_back(10 + i); });
  platform.advance(1000);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(platform.dialogs.waiting(), 2u);
  platform.dialogs.answerWaiting(0);
  platform.dialogs.answerWaiting(1);
  EXPECT_EQ(got, (std::vector{0, 11}));
  EXPECT_THROW(platform.dialogs.answerWaiting(0), std::logic_error);
  EXPECT_FALSE(platform.dialogs.quitRequested);
  platform.dialogs.requestQuit();
  EXPECT_TRUE(platform.dialogs.quitRequested);
}

TEST(HeadlessPlatform, TwoPlatformsKeepTheirOwnTime) {
  HeadlessPlatform a, b;
  int firedA = 0, firedB = 0;
  a.timers.after(100, [&] { ++firedA; });
  b.timers.after(100, [&] { ++firedB; });
  a.advance(100);
  EXPECT_EQ(firedA, 1);
  EXPECT_EQ(firedB, 0);
  EXPECT_DOUBLE_EQ(b.clock.nowMs(), 0);
}

}  // namespace
}  // namespace riff::engine
