// The app's start-up and its frame time, idle and while the tab view scrolls, drawn with SDL's
// software renderer at one pixel per content unit (a GPU renderer is faster still).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <filesystem>

#include "app/app.h"
#include "engine/headless.h"
#include "engine/sdl/renderer.h"

namespace riff {
namespace {

struct Harness {
  explicit Harness(bool withRiff) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "riff-bench-app";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "documents");
    platform.folders = {RIFF_BENCH_RESOURCES, root / "documents", root / "temp"};
    app = std::make_unique<app::App>(
        app::Services{stage, platform.timers, platform.audio, platform.dialogs, console, platform.folders},
        app::Options{});
    app->start();
    if (withRiff) {
      app->createListener();
      platform.advance(app::kDeferMs);
    }
  }
  engine::HeadlessPlatform platform;
  engine::Stage stage;
  RecordingConsole console;
  std::unique_ptr<app::App> app;
};

// From nothing to the main screen with its empty staves: records, saved state (first launch,
// so the file is written), screens.
void BM_AppStartUp(benchmark::State& state) {
  for (auto _ : state) {
    Harness h(false);
    benchmark::DoNotOptimize(h.app.get());
  }
}
BENCHMARK(BM_AppStartUp)->Unit(benchmark::kMillisecond);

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
