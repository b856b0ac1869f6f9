// The main screen as a user sees it: rendered to a PNG through SDL's software renderer and
// checked for what is on it, not byte for byte.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/headless.h"
#include "engine/sdl/renderer.h"
#include "support/temp_folder.h"

namespace riff::app {
namespace {

class MainScreenPicture : public test::TempFolderTest {
 protected:
  static void SetUpTestSuite() { SDL_setenv("SDL_VIDEODRIVER", "dummy", 1); }

  void SetUp() override {
    TempFolderTest::SetUp();
    platform.folders = {RIFF_TEST_RESOURCES, dir / "documents", dir / "temp"};
    std::filesystem::create_directories(platform.folders.documents);
    Options options;
    options.seed = 11;
    app = std::make_unique<App>(
        Services{stage, platform.timers, platform.audio, platform.dialogs, console, platform.folders},
        options);
    app->start();
  }

  // Renders the screen at one pixel per content unit and keeps the pixels.
  void render() {
    const auto png = dir / "screen.png";
    ASSERT_TRUE(engine::sdl::renderToPng(stage.root(), 320, 480, RIFF_TEST_RESOURCES, png, kBackground));
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(picture, nullptr);
  }
  void TearDown() override {
    if (picture != nullptr) SDL_FreeSurface(picture);
    app.reset();
    TempFolderTest::TearDown();
  }

  // The grey level (0-255) of a pixel: the mean of its red, green and blue.
  int level(int x, int y) const {
    const auto* p = static_cast<const unsigned char*>(picture->pixels) + y * picture->pitch + x * 4;
    return (p[0] + p[1] + p[2]) / 3;
  }
  // How many pixels of a box are dark (ink on the white tab).
  int darkPixels(int left, int top, int width, int height) const {
    int n = 0;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) n += level(x, y) < 100;
    return n;
  }

  engine::HeadlessPlatform platform;
  engine::Stage stage;
  RecordingConsole console;
  std::unique_ptr<App> app;
  SDL_Surface* picture = nullptr;
};

TEST_F(MainScreenPicture, ShowsTheBarsTheStavesAndTheNumbersOfARiffWhereTheyBelong) {
  const engine::Point create = engine::positionInRoot(app->screen().taps().create->view());
  engine::tap(stage, create.x, create.y);
  platform.advance(kDeferMs);
  ASSERT_EQ(app->notes().createCounter, 1);
  render();

  // Dark grey bars at the top (40 high) and the foot (60 high); white paper between them.
  EXPECT_NEAR(level(160, 5), 38, 6);
  EXPECT_NEAR(level(160, 478), 38, 6);
  EXPECT_GT(level(160, 44), 240);
  // The six string lines of the first stave: light grey at every tenth unit below its top, at
  // the right end where no number stands; white between them.
  const int staveTop = 40 + 10;
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(level(313, staveTop + 10 * j), 179, 40) << "string line " << j;
  EXPECT_GT(level(313, staveTop + 5), 240);

  // Every number of the first bar: ink around its anchor on its string line.
  const TabObjects& tab = app->screen().tab();
  int checked = 0;
  for (const auto& [i, number] : tab.tabText) {
    if (i >= TabObjects::kUpperNumber || number->text.empty()) continue;
    const engine::Point at = engine::positionInRoot(*number);
    if (at.y > 40 + 10 + 95 - 10) continue;  // the first stave only: the view is not scrolled
    EXPECT_GT(darkPixels(static_cast<int>(at.x) - 2, static_cast<int>(at.y) - 5, 10, 10), 3)
        << "number " << i << " \"" << number->text << "\"";
    ++checked;
  }
  EXPECT_GT(checked, 2);
  // The stems under the first stave are ink too.
  const engine::Line* stem = tab.rhythmVerticalLines.at(1);
  const engine::Point stemAt = engine::positionInRoot(*stem);
  const int sx = static_cast<int>(stemAt.x + stem->x1), sy = static_cast<int>(stemAt.y + stem->y1 + 7);
  EXPECT_LT(std::min({level(sx - 1, sy), level(sx, sy), level(sx + 1, sy)}), 100);
}

}  // namespace
}  // namespace riff::app
