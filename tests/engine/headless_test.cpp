#include "engine/headless.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace riff::engine {
namespace {

using RecordingAudioTest = test::TempFolderTest;

TEST_F(RecordingAudioTest, WritesEveryCallDownAndNumbersLoadedSoundsFromOne) {
  // Four bytes are no playable sound, yet they load: the file has to exist, not to decode.
  std::ofstream(dir / "temp.wav") << "RIFF";
  std::ofstream(dir / "click.wav") << "RIFF";
  RecordingAudio audio;
  EXPECT_EQ(audio.load(dir / "temp.wav"), 1);
  EXPECT_EQ(audio.load(dir / "missing.wav"), 0);
  EXPECT_EQ(audio.load(dir), 0);  // a folder is no sound
  // The two failed loads before this one used up no number, so the second good file gets 2.
  EXPECT_EQ(audio.load(dir / "click.wav"), 2);
  audio.play(1, 1, 0);
  audio.play(2, 3, -1);
  audio.setVolume(1, 1);
  audio.setVolume(3, 0.25f);
  audio.stopAll();
  audio.release(1);
  // A repeated release and a play of a released sound are still written down, as the lines below
  // show.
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

TEST_F(RecordingAudioTest, WritesTheLoopsCallsDownAndPlaysTheLoopInTheClocksTime) {
  std::ofstream(dir / "riff.wav") << "RIFF";
  // Starts at 500, not 0, so a position counted from the clock's zero instead of from playLoop
  // would show.
  VirtualClock clock(500);
  RecordingAudio audio(&clock);
  const Audio::Sound made = audio.loadSamples(std::vector<std::int16_t>(44100));  // one second
  EXPECT_EQ(made, 1);
  EXPECT_EQ(audio.loadSamples({}), 0);
  const Audio::Sound file = audio.load(dir / "riff.wav");
  EXPECT_EQ(audio.loopPosition(), std::nullopt);

  audio.playLoop(made, 11025);
  clock.advance(250);
  // 250 ms at 44100 samples a second is 11025. That it equals the loop start is chance: playing
  // begins at sample 0, not at the loop start.
  EXPECT_EQ(audio.loopPosition(), 11025);
  clock.advance(1000);  // past the end: it goes on from the loop start
  // The position counts all samples played and does not wrap: 1250 ms gives 55125, though the
  // sound has only 44100. loopPlace turns such a count into a place in the sound.
  EXPECT_EQ(audio.loopPosition(), 55125);
  audio.stopLoop();
  EXPECT_EQ(audio.loopPosition(), std::nullopt);

  audio.playLoop(made, 44100);  // from the end: once, over after its second
  clock.advance(999);
  // 999 ms is 44055.9 samples, rounded down. One more millisecond reaches 44100, the length, and
  // the position is gone.
  EXPECT_EQ(audio.loopPosition(), 44055);
  clock.advance(1);
  EXPECT_EQ(audio.loopPosition(), std::nullopt);

  // The same start past the end of a sound made from samples would mean playing once. Here 5000 ms
  // gives 220500 and the loop still runs.
  audio.playLoop(file, 1 << 30);  // a file's length is not known: it goes on
  clock.advance(5000);
  EXPECT_EQ(audio.loopPosition(), 5 * 44100);
  audio.stopAll();
  EXPECT_EQ(audio.loopPosition(), std::nullopt);
  audio.playLoop(made, 0);
  // Releasing the sound that loops also ends the loop, with no "stop loop" line of its own.
  audio.release(made);
  EXPECT_EQ(audio.loopPosition(), std::nullopt);
  audio.playLoop(made, 0);  // released: written down, and nothing plays
  audio.playLoop(7, 0);     // never made
  EXPECT_EQ(audio.loopPosition(), std::nullopt);
  EXPECT_EQ(audio.lines, (std::vector<std::string>{
                             "samples 44100 -> 1", "samples 0 -> 0", "load riff.wav -> 2",
                             "loop 1 from 11025", "stop loop", "loop 1 from 44100", "loop 2 from 1073741824",
                             "stop all", "loop 1 from 0", "release 1", "loop 1 from 0", "loop 7 from 0"}));
}

TEST(RecordingAudio, KeepsWhatLoadSamplesWasGivenAndCountsAStereoSoundInFrames) {
  VirtualClock clock(0);
  RecordingAudio audio(&clock);
  std::vector<std::int16_t> frames;  // 100 ms of stereo frames, the two sides apart
  // Makes 8820 samples, which are 4410 frames. The left side counts up and the right stays at -7.
  for (int k = 0; k < 4410; ++k) frames.insert(frames.end(), {static_cast<std::int16_t>(k), -7});
  const Audio::Sound both = audio.loadSamples(frames, 2);
  EXPECT_EQ(audio.loadSamples({1, 2, 3}, 2), 0);  // half a frame
  EXPECT_EQ(audio.loadSamples({1, 2, 3}, 3), 0);
  EXPECT_EQ(audio.loadSamples({}, 2), 0);
  const Audio::Sound mono = audio.loadSamples({4, 5, 6});
  // The loop start is in frames too: 4410 is the end of this sound, while in samples it would be
  // the middle. 99.9 ms is 4405.59 frames, rounded down to 4405.
  audio.playLoop(both, 4410);  // once: over after its 4410 frames
  clock.advance(99.9);
  EXPECT_EQ(audio.loopPosition(), 4405);
  clock.advance(0.1);
  EXPECT_EQ(audio.loopPosition(), std::nullopt);
  audio.release(both);

  ASSERT_NE(audio.given(both), nullptr);  // kept after its release
  EXPECT_EQ(audio.given(both)->samples, frames);
  EXPECT_EQ(audio.given(both)->channels, 2);
  ASSERT_NE(audio.given(mono), nullptr);
  EXPECT_EQ(audio.given(mono)->samples, (std::vector<std::int16_t>{4, 5, 6}));
  EXPECT_EQ(audio.given(mono)->channels, 1);
  // 0 is what a failed load returns, so it never names a sound; nor does a number not yet handed
  // out.
  EXPECT_EQ(audio.given(0), nullptr);
  EXPECT_EQ(audio.given(mono + 1), nullptr);
  EXPECT_EQ(audio.lines, (std::vector<std::string>{"samples 4410 stereo -> 1", "samples 3 channels 2 -> 0",
                                                   "samples 3 channels 3 -> 0", "samples 0 stereo -> 0",
                                                   "samples 3 -> 2", "loop 1 from 4410", "release 1"}));
}

TEST(RecordingAudio, WithoutAClockALoopStaysAtItsStart) {
  RecordingAudio audio;
  audio.playLoop(audio.loadSamples({1, 2, 3}), 1);
  // Without a clock the position is 0 and not empty: the loop counts as playing, but no time
  // passes for it.
  EXPECT_EQ(audio.loopPosition(), 0);
}

TEST(LoopPlace, FindsThePassAndTheSampleOfAPosition) {
  // A sound of 100 samples whose count-in is the first 40: passes after the first are 60 long.
  const struct {
    // All three are in the same unit. The place is the pass, counted from 0, and the sample within
    // the whole sound, so later passes begin at loopFrom and not at 0.
    std::int64_t played, length, loopFrom;
    LoopPlace place;
  } cases[] = {
      {0, 100, 40, {0, 0}},      {99, 100, 40, {0, 99}},   {100, 100, 40, {1, 40}},
      {159, 100, 40, {1, 99}},   {160, 100, 40, {2, 40}},  {100 + 60 * 7 + 5, 100, 40, {8, 45}},
      {-3, 100, 40, {0, 0}},     {250, 100, 0, {2, 50}},    // the whole sound loops
      {250, 100, 100, {0, 250}}, {250, 100, -1, {0, 250}},  // played once: no later pass
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.played << " of " << c.length << " from " << c.loopFrom);
    // For 525 played of 100 from 40: 425 lie past the first pass, which is 7 full passes of 60 and
    // 5 over, so pass 8, sample 45. A negative count gives the start. With loopFrom at the end or
    // negative the sample runs on past the length, as 250 does.
    EXPECT_EQ(loopPlace(c.played, c.length, c.loopFrom), c.place);
  }
  // Also holds loopPlace and the comparison to being usable at compile time.
  static_assert(loopPlace(160, 100, 40) == LoopPlace{2, 40});
}

TEST(ScriptedDialogs, ScriptedAnswersComeThroughTheTimersAfterTheCallerFinishes) {
  HeadlessPlatform platform;
  // Taken in order, one for each alert. The -1 is no button's index and reaches the handler as it
  // is.
  platform.dialogs.answers = {1, -1};
  std::vector<int> got;
  platform.dialogs.alert("MIDI", "Save the riff?", {"Cancel", "Save"}, [&](int i) { got.push_back(i); });
  EXPECT_TRUE(got.empty());  // not yet: the caller goes on first
  platform.dialogs.alert("Quit", "Leave?", {"No", "Yes"}, [&](int i) { got.push_back(10 + i); });
  platform.advance(0);
  // Advancing by 0 is enough to deliver both, in the order asked. The second handler adds 10, so
  // -1 arrives as 9.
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
  // The argument is the button, not the alert. Each call answers the alert that has waited longest
  // and runs its handler at once, so the second call reaches "B" and gives 10 + 1 = 11. With none
  // left, the call throws.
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
  // Both timers are due at 100 ms, so a clock or timer list shared between the platforms would
  // fire b's too.
  a.advance(100);
  EXPECT_EQ(firedA, 1);
  EXPECT_EQ(firedB, 0);
  EXPECT_DOUBLE_EQ(b.clock.nowMs(), 0);
}

}  // namespace
}  // namespace riff::engine
