// The app's start-up, Create and Play, and its frame time, idle and while the tab view scrolls,
// drawn with SDL's software renderer at one pixel per content unit (a GPU renderer is faster
// still).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <filesystem>

#include "app/app.h"
#include "base/files.h"
#include "engine/headless.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/renderer.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"

namespace riff {
namespace {

struct Harness {
  explicit Harness(bool withRiff) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "riff-bench-app";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "documents");
    platform.folders = {RIFF_BENCH_RESOURCES, root / "documents", root / "temp"};
    app = std::make_unique<app::App>(app::Services{stage, platform.timers, platform.audio, platform.dialogs,
                                                   console, platform.folders, samples},
                                     app::Options{});
    app->start();
    if (withRiff) {
      app->create();
      platform.advance(app::kDeferMs);
    }
  }
  engine::HeadlessPlatform platform;
  engine::Stage stage;
  RecordingConsole console;
  // Play's segments, as the desktop's: the sample set of the resources.
  SampleSet samples{std::filesystem::path(RIFF_BENCH_RESOURCES) / "audio", defaultSegmentCache(),
                    defaultSoundFont(), console};
  std::unique_ptr<app::App> app;
};

// From nothing to the main screen with its empty staves: the session, saved state (first launch,
// so the file is written), screens.
void BM_AppStartUp(benchmark::State& state) {
  for (auto _ : state) {
    Harness h(false);
    benchmark::DoNotOptimize(h.app.get());
  }
}
BENCHMARK(BM_AppStartUp)->Unit(benchmark::kMillisecond);

// A Create press to the riff drawn: the create step, the generator, the text tab and the four
// tablature layers. The 100 ms behind the overlay pass on the virtual clock at once.
void BM_CreateToRiffDrawn(benchmark::State& state) {
  Harness h(false);
  for (auto _ : state) {
    h.app->create();
    h.platform.advance(app::kDeferMs);
    benchmark::DoNotOptimize(h.app->screen().tab().events.size());
  }
}
BENCHMARK(BM_CreateToRiffDrawn)->Unit(benchmark::kMillisecond);

// A Play press to the sound's start on SDL_mixer (dummy driver): temp.wav rendered from the
// sample set in the build, loaded whole, the playback timers made, and the sound started on its
// channel. The set is warm (read once before), and the two 100 ms waits (behind the overlay,
// then before the sound) pass on the virtual clock at once. With `rendered` the riff's audio
// is there already (Play after Stop) and only the load and start remain.
void playToSound(benchmark::State& state, bool rendered) {
  const std::filesystem::path samples = std::filesystem::path(RIFF_BENCH_RESOURCES) / "audio";
  if (!std::filesystem::exists(samples / "genericheader.wav")) {
    state.SkipWithError("no sample set in the build: make samples");
    return;
  }
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    benchmark::DoNotOptimize(readWholeFile(entry.path()));
  }
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::sdl::SdlAudio audio;
  if (!audio.ok()) {
    state.SkipWithError(audio.error().c_str());
    return;
  }
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "riff-bench-play";
  std::filesystem::remove_all(root);
  engine::HeadlessPlatform platform;
  platform.folders = {RIFF_BENCH_RESOURCES, root / "documents", root / "temp"};
  std::filesystem::create_directories(platform.folders.documents);
  engine::Stage stage;
  RecordingConsole console;
  SampleSet set(samples, defaultSegmentCache(), defaultSoundFont(), console);
  app::App a({stage, platform.timers, audio, platform.dialogs, console, platform.folders, set},
             app::Options{});
  a.start();
  const auto press = [&] {
    a.playOrStop();
    platform.advance(app::kDeferMs);
    platform.advance(Playback::kStartMs);
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (rendered) {
      if (!a.session().position()) {
        a.create();
        platform.advance(app::kDeferMs);
        press();
      }
      a.stopPlayback();
    } else {
      a.create();  // a new riff, not rendered yet
      platform.advance(app::kDeferMs);
    }
    state.ResumeTiming();
    press();
    benchmark::DoNotOptimize(a.session().playing());
  }
  if (!console.lines.empty() && console.lines.back().find("cannot") != std::string::npos) {
    state.SkipWithError(console.lines.back().c_str());
  }
}
void BM_PlayToSound(benchmark::State& state) { playToSound(state, false); }
void BM_PlayToSoundRendered(benchmark::State& state) { playToSound(state, true); }
BENCHMARK(BM_PlayToSound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayToSoundRendered)->Unit(benchmark::kMillisecond);

void drawFrames(benchmark::State& state, bool scrolling) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  Harness h(true);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 480, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    engine::sdl::SceneRenderer scene(renderer, RIFF_BENCH_RESOURCES);
    scene.setClipHook([&h](const engine::Group& group) -> std::optional<SDL_FRect> {
      const auto box = h.stage.clipOf(group);
      if (!box) return std::nullopt;
      return SDL_FRect{box->left, box->top, box->width, box->height};
    });
    engine::ScrollView& view = h.app->screen().tabView();
    float offset = 0;
    for (auto _ : state) {
      if (scrolling) {
        offset = offset >= view.maxScroll() ? 0 : offset + 3;
        view.scrollTo(offset);
      }
      scene.draw(h.stage.root(), {1, 0, 0, app::kBackground});
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
void BM_FrameIdle(benchmark::State& state) { drawFrames(state, false); }
void BM_FrameScrolling(benchmark::State& state) { drawFrames(state, true); }
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameScrolling)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace riff
