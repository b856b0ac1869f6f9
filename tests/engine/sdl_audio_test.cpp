// The practice loop and the paused device, on SDL's disk and dummy drivers: what the mixer hands
// the device, read back from the file the disk driver writes.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/console.h"
#include "engine/sdl/audio.h"
#include "support/temp_folder.h"

namespace riff::engine::sdl {
namespace {

// The test signal: a count-in of `countIn` samples -(1000 + k), then the looping part of
// `pass` samples 1000 + k. Every sample of a pass differs from every other, so a pass's first
// sample (1000) marks where it starts, and a gap or a skip shows as a sample out of turn.
std::vector<std::int16_t> signal(int countIn, int pass) {
  std::vector<std::int16_t> s;
  for (int k = 0; k < countIn; ++k) s.push_back(static_cast<std::int16_t>(-(1000 + k)));
  for (int k = 0; k < pass; ++k) s.push_back(static_cast<std::int16_t>(1000 + k));
  return s;
}

// The signal as interleaved stereo frames, its right side the left's negative: the two sides
// differ in every frame, and a side swapped or a frame split shows.
std::vector<std::int16_t> stereo(const std::vector<std::int16_t>& left) {
  std::vector<std::int16_t> frames;
  for (const std::int16_t v : left) frames.insert(frames.end(), {v, static_cast<std::int16_t>(-v)});
  return frames;
}

void writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int channels) {
  std::ofstream out(file, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto block = static_cast<std::uint16_t>(2 * channels);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(static_cast<std::uint16_t>(channels)), u32(44100), u32(44100u * block), u16(block),
      u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// One frame of the device's output, as the file holds it.
struct Frame {
  std::int16_t left = 0, right = 0;
  bool silent() const { return left == 0 && right == 0; }
  bool operator==(const Frame&) const = default;
};

// The disk driver's file: the mixer's stereo frames, as the device was given them.
std::vector<Frame> readFrames(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size() % sizeof(Frame), 0u) << "the file ends inside a frame";
  std::vector<Frame> frames(bytes.size() / sizeof(Frame));
  std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(Frame));
  return frames;
}

// The frame a sound of `value`s on the left plays: a stereo one (see stereo) its negative on the
// right, a mono one the same value in both sides.
Frame expected(int value, bool isStereo) {
  const auto v = static_cast<std::int16_t>(value);
  return {v, isStereo ? static_cast<std::int16_t>(-v) : v};
}

static_assert(sizeof(Frame) == 4);

std::ostream& operator<<(std::ostream& out, const Frame& f) {
  return out << '(' << f.left << ", " << f.right << ')';
}

// Waits (up to 10 s of real time) until `done`.
template <class Done>
bool waitFor(Done done) {
  const Uint64 start = SDL_GetTicks64();
  while (!done()) {
    if (SDL_GetTicks64() - start > 10000) return false;
    SDL_Delay(2);
  }
  return true;
}

// Mix callbacks counted on the mixer's thread.
std::atomic<int> mixes{0};
void SDLCALL countMix(void*, Uint8*, int) { ++mixes; }

// The disk driver writes its file through a buffered FILE (4 KB): while the device is paused
// the file's size lags what the device was given, by up to 1024 frames. Each test reads the
// file once the device is closed, whole.
class SdlAudioLoop : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    recording = dir / "output.raw";
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "2", 1);  // a buffer every 2 ms: faster than real time
  }
  std::filesystem::path recording;
};

TEST_F(SdlAudioLoop, EachPassStartsExactlyOnTheGridAfterTheCountInWithNoGap) {
  // Passes that end inside a buffer of the device (512 frames), so the turn falls mid-buffer;
  // stereo sounds keep their two sides apart and in place, mono ones play in both.
  const struct {
    int countIn, pass;
    bool fromFile, isStereo;
  } cases[] = {{3000, 4000, false, true}, {3000, 4000, false, false}, {3000, 4000, true, true},
               {3000, 4000, true, false}, {0, 1777, false, true},     {700, 300, false, true},
               {700, 300, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count-in " << c.countIn << ", pass " << c.pass
                                    << (c.fromFile ? ", from a WAV file" : ", from samples")
                                    << (c.isStereo ? ", stereo" : ", mono"));
    constexpr int kPasses = 6;
    const std::vector<std::int16_t> left = signal(c.countIn, c.pass);
    const std::vector<std::int16_t> samples = c.isStereo ? stereo(left) : left;
    const int channels = c.isStereo ? 2 : 1;
    std::int64_t heard = 0;
    {
      RecordingConsole console;
      SdlAudio audio(4, console);
      ASSERT_TRUE(audio.ok()) << audio.error();
      Audio::Sound sound = 0;
      if (c.fromFile) {
        writeWav(dir / "loop.wav", samples, channels);
        sound = audio.load(dir / "loop.wav");
      } else {
        sound = audio.loadSamples(samples, channels);
      }
      ASSERT_NE(sound, 0);
      audio.playLoop(sound, c.countIn);
      ASSERT_TRUE(waitFor([&] { return audio.loopPosition().value_or(0) >= c.countIn + kPasses * c.pass; }));
      heard = *audio.loopPosition();
      audio.stopLoop();
      EXPECT_EQ(audio.loopPosition(), std::nullopt);
      EXPECT_TRUE(console.lines.empty());
    }  // closes the device: the recording is complete
    const std::vector<Frame> out = readFrames(recording);
    std::size_t start = 0;
    while (start < out.size() && out[start].silent()) ++start;
    ASSERT_LT(start, out.size()) << "nothing was heard";
    // The position, in frames, never runs ahead of what the device was given.
    EXPECT_LE(start + static_cast<std::size_t>(heard), out.size());
    for (int k = 0; k < c.countIn; ++k)
      ASSERT_EQ(out[start + static_cast<std::size_t>(k)], expected(-(1000 + k), c.isStereo)) << k;
    std::vector<std::size_t> marks;
    for (std::size_t i = start; i < out.size(); ++i)
      if (out[i].left == 1000) marks.push_back(i);
    ASSERT_GE(marks.size(), static_cast<std::size_t>(kPasses));
    EXPECT_EQ(marks[0], start + static_cast<std::size_t>(c.countIn));
    for (std::size_t n = 0; n + 1 < marks.size(); ++n) {
      // Within 1 ms (44 frames) is the need; the mixer does it exactly.
      EXPECT_EQ(marks[n + 1] - marks[n], static_cast<std::size_t>(c.pass)) << "pass " << n;
      for (int k = 0; k < c.pass; ++k)
        ASSERT_EQ(out[marks[n] + static_cast<std::size_t>(k)], expected(1000 + k, c.isStereo))
            << "pass " << n << " frame " << k;
    }
  }
}

TEST_F(SdlAudioLoop, ASoundPlayedOnceEndsAndAnotherLoopReplacesTheOneThatPlays) {
  const std::vector<std::int16_t> first = signal(0, 2000), second = signal(500, 1500);
  {
    RecordingConsole console;
    SdlAudio audio(4, console);
    ASSERT_TRUE(audio.ok()) << audio.error();
    const Audio::Sound once = audio.loadSamples(first), looped = audio.loadSamples(second);
    EXPECT_EQ(audio.loadSamples({}), 0);
    EXPECT_EQ(audio.loadSamples({}, 2), 0);
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(audio.loadSamples({1, 2, 3}, 2), 0);  // half a frame
    EXPECT_EQ(audio.loadSamples({1, 2, 3}, 3), 0);
    EXPECT_EQ(console.lines, (std::vector<std::string>{
                                 "cannot make a stereo sound of 3 samples: an odd count leaves half a frame",
                                 "cannot make a sound of 3 channels: only mono and stereo"}));
    audio.playLoop(once, 2000);  // loopFrom at the end: once
    ASSERT_TRUE(waitFor([&] { return !audio.loopPosition(); }));
    ASSERT_TRUE(waitFor([&] { return audio.idle(); }));
    audio.playLoop(looped, 500);
    ASSERT_TRUE(waitFor([&] { return audio.loopPosition().value_or(0) >= 500 + 3 * 1500; }));
    audio.release(looped);  // stops the loop it plays
    EXPECT_EQ(audio.loopPosition(), std::nullopt);
    audio.playLoop(looped, 0);  // released: nothing
    EXPECT_EQ(audio.loopPosition(), std::nullopt);
  }
  const std::vector<Frame> out = readFrames(recording);
  std::vector<std::size_t> marks;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i].left == 1000) marks.push_back(i);
  ASSERT_GE(marks.size(), 4u);
  // The first sound once, to its end and no further; then the second's count-in and passes.
  for (int k = 0; k < 2000; ++k)
    ASSERT_EQ(out[marks[0] + static_cast<std::size_t>(k)], expected(1000 + k, false)) << k;
  EXPECT_TRUE(out[marks[0] + 2000].silent());
  EXPECT_EQ(out[marks[1] - 500], expected(-1000, false));
  EXPECT_EQ(marks[2] - marks[1], 1500u);
  EXPECT_EQ(marks[3] - marks[2], 1500u);
}

TEST_F(SdlAudioLoop, AfterAStopTheNextSoundIsHeardWithNothingOfTheOneStopped) {
  // The first sound repeats until stopped; the second plays once after the device has paused.
  // Between the stop and the second sound the device gets silence only: no buffer of the
  // first sound comes back when it resumes.
  constexpr int kPass = 1500, kSecond = 3000;
  const struct {
    bool firstLoops, stopAll, secondLoops;
  } cases[] = {{true, false, true},
               {true, true, true},
               {false, true, true},
               {true, false, false},
               {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << (c.firstLoops ? "the loop" : "a channel")
                                    << ", stopped by " << (c.stopAll ? "stopAll" : "stopLoop") << ", second "
                                    << (c.secondLoops ? "the loop" : "a channel"));
    // The first sound mono, the second stereo.
    const std::vector<std::int16_t> first = signal(0, kPass), second = stereo(signal(kSecond, 0));
    {
      RecordingConsole console;
      SdlAudio audio(4, console);
      ASSERT_TRUE(audio.ok()) << audio.error();
      const Audio::Sound one = audio.loadSamples(first), two = audio.loadSamples(second, 2);
      if (c.firstLoops) {
        audio.playLoop(one, 0);
        ASSERT_TRUE(waitFor([&] { return audio.loopPosition().value_or(0) >= 4 * kPass; }));
      } else {
        audio.withMixer([] { Mix_SetPostMix(countMix, nullptr); });
        const int before = mixes;
        audio.play(one, 1, -1);
        ASSERT_TRUE(waitFor([&] { return mixes >= before + 8; }));  // 4096 frames and more
        audio.withMixer([] { Mix_SetPostMix(nullptr, nullptr); });
      }
      if (c.stopAll) {
        audio.stopAll();
      } else {
        audio.stopLoop();
      }
      ASSERT_TRUE(waitFor([&] { return audio.idle(); }));
      SDL_Delay(20);  // paused a while, as between two presses of Play
      if (c.secondLoops) {
        audio.playLoop(two, kSecond);  // once
        ASSERT_TRUE(waitFor([&] { return !audio.loopPosition(); }));
      } else {
        audio.play(two, 2, 0);
      }
      ASSERT_TRUE(waitFor([&] { return audio.idle(); }));
      EXPECT_TRUE(console.lines.empty());
    }
    const std::vector<Frame> out = readFrames(recording);
    std::size_t at = 0;
    while (at < out.size() && out[at].silent()) ++at;
    ASSERT_LT(at, out.size()) << "nothing was heard";
    // The first sound, pass after pass without a break, up to the stop.
    const std::size_t firstFrom = at;
    while (at < out.size() && out[at] == expected(1000 + static_cast<int>((at - firstFrom) % kPass), false))
      ++at;
    ASSERT_GE(at - firstFrom, static_cast<std::size_t>(2 * kPass))
        << "the first sound was heard for less than two passes";
    // Then silence until the second sound begins.
    const std::size_t stoppedAt = at;
    while (at < out.size() && out[at].silent()) ++at;
    ASSERT_LT(at, out.size()) << "the second sound was not heard";
    EXPECT_EQ(out[at], expected(-1000, true))
        << "frame " << at << ", " << at - stoppedAt << " after the stop, is not silence "
        << "nor the second sound's first";
    const std::size_t secondFrom = at;
    for (int k = 0; k < kSecond; ++k)
      ASSERT_EQ(out[secondFrom + static_cast<std::size_t>(k)], expected(-(1000 + k), true))
          << "second sound, frame " << k;
    for (at = secondFrom + kSecond; at < out.size(); ++at)
      ASSERT_TRUE(out[at].silent()) << "frame " << at - secondFrom - kSecond << " after the second sound";
  }
}

TEST(SdlAudioIdle, TheDevicePausesAndItsThreadSleepsWhileNothingPlays) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  RecordingConsole console;
  SdlAudio audio(4, console);
  ASSERT_TRUE(audio.ok()) << audio.error();
  ASSERT_NE(audio.device(), 0u);
  audio.withMixer([] { Mix_SetPostMix(countMix, nullptr); });
  const auto status = [&] { return SDL_GetAudioDeviceStatus(audio.device()); };
  // A sleeping mixer fills no buffer, not even of silence.
  const auto sleepsQuietly = [&] {
    if (!waitFor([&] { return audio.idle(); })) return false;
    const int before = mixes;
    SDL_Delay(60);  // five buffers of the dummy driver
    return status() == SDL_AUDIO_PAUSED && mixes == before;
  };
  EXPECT_TRUE(sleepsQuietly()) << "before any sound";

  const Audio::Sound tone = audio.loadSamples(std::vector<std::int16_t>(2205, 3000));  // 50 ms
  audio.play(tone, 1, 0);
  EXPECT_EQ(status(), SDL_AUDIO_PLAYING);  // at once: the next buffer mixes it
  EXPECT_FALSE(audio.idle());
  EXPECT_TRUE(sleepsQuietly()) << "after a sound that ended by itself";

  audio.playLoop(tone, 0);
  EXPECT_EQ(status(), SDL_AUDIO_PLAYING);
  SDL_Delay(100);  // two passes and more: the loop keeps it awake
  EXPECT_FALSE(audio.idle());
  EXPECT_EQ(status(), SDL_AUDIO_PLAYING);
  audio.stopLoop();
  EXPECT_TRUE(sleepsQuietly()) << "after stopLoop";

  audio.play(tone, 2, -1);
  audio.playLoop(tone, 0);
  audio.stopAll();
  EXPECT_TRUE(sleepsQuietly()) << "after stopAll";

  audio.setVolume(-1, 0.5f);  // a call that plays nothing wakes it only for itself
  EXPECT_TRUE(sleepsQuietly()) << "after setVolume";
  audio.withMixer([] { Mix_SetPostMix(nullptr, nullptr); });
}

}  // namespace
}  // namespace riff::engine::sdl
