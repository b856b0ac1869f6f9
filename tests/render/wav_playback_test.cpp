// The rendering as a real player sees it: SDL_mixer, opened in stereo as the app's sound is,
// loads temp.wav whole, its frames as they are.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "generator/generator.h"
#include "instrument/segment.h"
#include "render/sample_set.h"
#include "render/wav.h"

namespace riff {
namespace {

class Mixer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, kChannels, 1024), 0) << Mix_GetError();
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    SDL_Quit();
  }
};

TEST_F(Mixer, LoadsTheWholeRenderingOfRiffsAtBothTempos) {
  const char* samples = std::getenv("RIFF_TEST_SAMPLES");
  ASSERT_NE(samples, nullptr) << "RIFF_TEST_SAMPLES names the fixture sample set";
  RecordingConsole console;
  SampleSet set(samples, std::filesystem::temp_directory_path() / "riff-playback-cache", std::nullopt,
                console);
  Random rng(5);
  Generator generator(rng);
  const std::filesystem::path wav = std::filesystem::temp_directory_path() / "riff-playback-temp.wav";
  bool tempos[2] = {false, false};
  for (int i = 0; i < 40 && !(tempos[0] && tempos[1]); ++i) {
    const Riff& riff = generator.createNotes(Sliders{}, 20 + i);
    tempos[riff.tempo == 180] = true;
    ASSERT_TRUE(createWav(riff, set.header(), set, wav));
    Mix_Chunk* chunk = Mix_LoadWAV(wav.c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // Two passes of sixteen beats, four bytes a frame, read without a conversion.
    const std::string rendered = renderWav(riff, set.header(), set, HeaderSizes::exact).substr(kHeaderSize);
    ASSERT_EQ(chunk->alen, static_cast<Uint32>(2 * samplesFor(riff.tempo, kRiffLength) * 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk->abuf), chunk->alen), rendered);
    Mix_FreeChunk(chunk);
  }
  EXPECT_TRUE(tempos[0] && tempos[1]);
  EXPECT_TRUE(console.lines.empty()) << console.lines.front();
  std::filesystem::remove(wav);
}

}  // namespace
}  // namespace riff
