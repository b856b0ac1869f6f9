// The main screen as a user sees it: rendered to a PNG through SDL's software renderer and
// checked for what is on it, not byte for byte.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "app/advanced_page.h"
#include "app/app.h"
#include "app/favourites_page.h"
#include "engine/headless.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/window.h"
#include "support/drawn_tab.h"
#include "support/silent_segments.h"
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
    app = std::make_unique<App>(Services{stage, platform.timers, platform.audio, platform.dialogs, console,
                                         platform.folders, segments},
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
  riff::test::SilentSegments segments;  // never played here
  std::unique_ptr<App> app;
  SDL_Surface* picture = nullptr;
};

TEST_F(MainScreenPicture, ShowsTheBarsTheStavesAndTheNumbersOfARiffWhereTheyBelong) {
  const engine::Point create = engine::positionInRoot(app->screen().taps().create->view());
  engine::tap(stage, create.x, create.y);
  platform.advance(kDeferMs);
  ASSERT_EQ(app->session().position(), 0u);
  render();

  // Dark grey bars at the top (40 high, with the practice strip below it) and the foot (60
  // high); white paper between them.
  const int strip = static_cast<int>(app->screen().practiceStripHeight());
  EXPECT_NEAR(level(160, 5), 38, 6);
  EXPECT_NEAR(level(160, 478), 38, 6);
  EXPECT_GT(level(160, 44 + strip), 240);
  // The six string lines of the first stave: light grey at every tenth unit below its top, at
  // the right end where no number stands; white between them.
  const int staveTop = 40 + strip + 10;
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(level(313, staveTop + 10 * j), 179, 40) << "string line " << j;
  EXPECT_GT(level(313, staveTop + 5), 240);

  // Every number of the first bar: ink around its anchor on its string line.
  const TabObjects& tab = app->screen().tab();
  int checked = 0;
  for (int i = 1; i <= static_cast<int>(tab.events.size()); ++i) {
    const engine::Text* number = tab.event(i)->number;
    if (number->text.empty()) continue;
    const engine::Point at = engine::positionInRoot(*number);
    if (at.y > 40 + 10 + 95 - 10) continue;  // the first stave only: the view is not scrolled
    EXPECT_GT(darkPixels(static_cast<int>(at.x) - 2, static_cast<int>(at.y) - 5, 10, 10), 3)
        << "number " << i << " \"" << number->text << "\"";
    ++checked;
  }
  EXPECT_GT(checked, 2);
  // The stems under the first stave are ink too.
  const engine::Line* stem = &riff::test::drawnAt(tab, 1, &TabEvent::stem);
  const engine::Point stemAt = engine::positionInRoot(*stem);
  const int sx = static_cast<int>(stemAt.x + stem->x1), sy = static_cast<int>(stemAt.y + stem->y1 + 7);
  EXPECT_LT(std::min({level(sx - 1, sy), level(sx, sy), level(sx + 1, sy)}), 100);
}

// The two pages drawn with the real images and fonts, at two pixels per content unit, with the
// scroll view's clip as the window draws it.
class PagePicture : public test::TempFolderTest {
 protected:
  static void SetUpTestSuite() { SDL_setenv("SDL_VIDEODRIVER", "dummy", 1); }

  void SetUp() override {
    TempFolderTest::SetUp();
    screen = std::make_unique<MainScreen>(stage, VisibleArea{}, false, strings);
    advanced = std::make_unique<AdvancedPage>(stage, screen->advancedPageGroup(), VisibleArea{}, strings,
                                              session.advanced());
    advanced->onSwitch = [this](std::size_t i, bool on) { session.setSwitch(i, on); };
    advanced->onSlide = [this](std::size_t i, int value) { session.setPosition(i, value); };
    favourites = std::make_unique<FavouritesPage>(stage, screen->favoritesPageGroup(), VisibleArea{});
    favourites->onRowTapped = [this](int row) {
      session.tapFavouriteRow(static_cast<std::size_t>(row - 1));
      favourites->showSelection(row, session.selectedFavourite().has_value());
    };
  }
  void TearDown() override {
    if (picture != nullptr) SDL_FreeSurface(picture);
    advanced.reset();
    favourites.reset();
    screen.reset();
    TempFolderTest::TearDown();
  }

  void render(const char* name) {
    const auto png = dir / name;
    engine::sdl::OffscreenOptions options;
    options.clip = [this](const engine::Group& group) -> std::optional<SDL_FRect> {
      const auto box = stage.clipOf(group);
      if (!box) return std::nullopt;
      return SDL_FRect{box->left, box->top, box->width, box->height};
    };
    ASSERT_TRUE(
        engine::sdl::renderToPng(stage.root(), 640, 960, RIFF_TEST_RESOURCES, png, kBackground, options));
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(picture, nullptr);
  }
  // A pixel at a point in content units.
  const unsigned char* pixel(float x, float y) const {
    const int px = static_cast<int>(2 * x), py = static_cast<int>(2 * y);
    return static_cast<const unsigned char*>(picture->pixels) + py * picture->pitch + px * 4;
  }
  int level(float x, float y) const {
    const unsigned char* p = pixel(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  }
  // The brightest pixel of a box in content units.
  int brightest(float left, float top, float width, float height) const {
    int most = 0;
    for (float y = top; y < top + height; y += 0.5f)
      for (float x = left; x < left + width; x += 0.5f) most = std::max(most, level(x, y));
    return most;
  }

  engine::Stage stage;
  Strings strings;
  Session session;
  std::unique_ptr<MainScreen> screen;
  std::unique_ptr<AdvancedPage> advanced;
  std::unique_ptr<FavouritesPage> favourites;
  SDL_Surface* picture = nullptr;
};

TEST_F(PagePicture, AdvancedShowsEveryNameAndSwitchAndOnlyTheSlidersSwitchedOn) {
  session.openPage(Page::advanced);
  screen->showPage(Page::advanced);
  const auto tapAt = [&](const engine::Widget& w, float dx) {
    const engine::Point at = engine::positionInRoot(w.view());
    engine::tap(stage, at.x + dx, at.y);
  };
  tapAt(advanced->checkbox(kDifficulty), 0);
  tapAt(advanced->checkbox(kRhythm), 0);
  tapAt(advanced->slider(kRhythm), 0.3f * 224);  // 80
  ASSERT_EQ(session.advanced().positions[kRhythm], 80);
  render("advanced.png");

  for (std::size_t i = 0; i < kSliderCount; ++i) {
    SCOPED_TRACE(kSliderNames[i]);
    const float rowY = 40 + static_cast<float>(i + 1) * 440 / 8;
    // The name in white above the switch, from 12 across.
    EXPECT_GT(brightest(12, rowY - 28, 70, 16), 230);
    EXPECT_LT(brightest(4, rowY - 28, 7, 16), 80);
    const bool on = i == kDifficulty || i == kRhythm;
    // The switch: blue when on, grey when off, with its white knob at that end.
    const unsigned char* track = pixel(32 + (on ? -10 : 10), rowY);
    if (on) {
      EXPECT_GT(track[2], track[0] + 100);
    } else {
      EXPECT_NEAR(track[0], track[2], 3);
      EXPECT_GT(track[0], 100);
    }
    EXPECT_GT(level(32 + (on ? 8 : -8), rowY), 240);
    // Its rounded ends: the corner of the switch's box shows the page behind.
    EXPECT_LT(level(14.5f, rowY - 9.5f), 80);
    // The slider's track at a quarter of its length, present only while switched on.
    const int trackLevel = level(64 + 56, rowY);
    if (on) {
      EXPECT_GT(trackLevel, 100);
    } else {
      EXPECT_NEAR(trackLevel, 51, 3);
    }
  }
  // Rhythm's knob stands at 80, white.
  EXPECT_GT(level(64 + 0.8f * 224, 40 + 3 * 440.f / 8), 240);
  // The tuning's row under them: its name, the two arrows' faces at the slider's ends and the
  // tuning's text between them, in white on the page.
  const float tuningY = 40 + 6 * 440.f / 8;
  EXPECT_GT(brightest(12, tuningY - 28, 50, 16), 230);
  EXPECT_GT(brightest(32 - 6, tuningY - 10, 12, 20), 200);
  EXPECT_GT(brightest(288 - 6, tuningY - 10, 12, 20), 200);
  EXPECT_GT(brightest(110, tuningY - 7, 100, 14), 230);
  EXPECT_LT(brightest(50, tuningY - 7, 20, 14), 80);  // nothing between the back arrow and the text
}

TEST_F(PagePicture, FavouritesShowRoundedRowsTheirPressedColoursAndTheSelectionBar) {
  std::vector<FavouriteRow> saved;
  for (int k = 1; k <= 20; ++k)
    saved.push_back({"05/21/24_14:03:" + std::to_string(10 + k) + "_4821" + std::to_string(k),
                     "120 bpm \u00b7 Minor Pentatonic"});
  session.openPage(Page::favourites);
  screen->showPage(Page::favourites);
  favourites->open(saved);
  const auto rowAt = [&](int k) { return engine::positionInRoot(favourites->row(k).view()); };
  engine::tap(stage, rowAt(2).x, rowAt(2).y);
  ASSERT_EQ(session.selectedFavourite(), 1u);
  stage.handle(engine::TouchEvent{engine::Phase::began, rowAt(4).x + 100, rowAt(4).y});  // held down
  render("favourites.png");

  // Row 4 pressed: a light ground at half opacity over the grey 0.2 list, rounded at its
  // corners, its text grey; row 5 at rest: no ground, white text.
  const engine::Point pressed = rowAt(4), rest = rowAt(5);
  EXPECT_NEAR(level(pressed.x + 110, pressed.y), 128, 6);
  EXPECT_NEAR(level(pressed.x - 124.5f, pressed.y), 128, 6);         // the left edge
  EXPECT_NEAR(level(pressed.x - 124.8f, pressed.y - 14.8f), 51, 4);  // the corner cut away
  EXPECT_NEAR(level(pressed.x + 124.8f, pressed.y + 14.8f), 51, 4);
  EXPECT_NEAR(brightest(pressed.x - 120, pressed.y - 8, 150, 16), 153, 12);
  EXPECT_GT(brightest(rest.x - 120, rest.y - 8, 150, 16), 240);
  EXPECT_NEAR(level(rest.x + 110, rest.y), 51, 3);
  // The text starts near the row's left edge.
  EXPECT_LT(brightest(rest.x - 125, rest.y - 8, 5, 16), 80);
  EXPECT_GT(brightest(rest.x - 115, rest.y - 8, 10, 16), 200);
  // The selection bar: a light band across the whole width at row 2, 20 high.
  const float barY = rowAt(2).y;
  for (float x : {2.f, 300.f}) EXPECT_NEAR(level(x, barY), 105, 6) << x;
  EXPECT_NEAR(level(300, barY - 12), 51, 3);
  EXPECT_NEAR(level(300, barY + 12), 51, 3);
  // The bars draw over the list: the top bar's outline and the bottom bar with its words.
  EXPECT_GT(level(160, 40.2f), 200);
  EXPECT_NEAR(level(10, 430), 38, 6);
}

// The bend label as a user sees it at the default window, 360 x 640 pixels (1.125 pixels to the
// unit), on a riff whose first four beats are bends: beside each number at its upper right,
// inside the stave, its figures as tall as the tab's fret numbers and its arrow beside them.
TEST(BendPicture, TheBendLabelReadsAsClearlyAsTheFretNumbersAtTheDefaultWindow) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  Riff riff;
  riff.events = {{152, 100}, {155, 100}, {157, 100}, {160, 100}};
  while (riff.events.size() < 16) riff.events.push_back({52, 100});
  const engine::sdl::Letterbox box = engine::sdl::computeLetterbox(360, 640);
  engine::Stage stage;
  Strings strings;
  MainScreen screen(stage, {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight, 0}, false,
                    strings);
  screen.drawRiff(riff);
  RecordingConsole console;
  engine::sdl::OffscreenOptions options;
  options.console = console;
  const engine::sdl::SurfacePtr picture =
      engine::sdl::renderToSurface(stage.root(), 360, 640, RIFF_TEST_RESOURCES, kBackground, options);
  ASSERT_TRUE(picture);
  const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
      SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
  ASSERT_TRUE(rgba);
  // The pixels of ink (darker than mid grey) in a box given in content units: the rows and
  // columns they span.
  struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
    int width() const { return left < 0 ? 0 : right - left + 1; }
  };
  const auto inkIn = [&](float left, float top, float width, float height) {
    const auto px = [&](float x) { return static_cast<int>(box.offsetX + x * box.scale); };
    const auto py = [&](float y) { return static_cast<int>(box.offsetY + y * box.scale); };
    Ink ink;
    for (int y = std::max(0, py(top)); y < std::min(py(top + height), rgba->h); ++y) {
      for (int x = std::max(0, px(left)); x < std::min(px(left + width), rgba->w); ++x) {
        const auto* p = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch + x * 4;
        if ((p[0] + p[1] + p[2]) / 3 >= 128) continue;
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
        ink.left = ink.left < 0 ? x : std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
      }
    }
    return ink;
  };
  const TabObjects& tab = screen.tab();
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE("bend " + std::to_string(i));
    const engine::Text& label = riff::test::drawnAt(tab, i, &TabEvent::bendLabel);
    ASSERT_EQ(label.text, kBendLabel);
    const engine::Point at = engine::positionInRoot(label);
    // By its number: from its right, between its string line and the one above.
    const Ink bend = inkIn(at.x - 1, at.y - 5, 32, 10);
    const engine::Point number = engine::positionInRoot(riff::test::drawnAt(tab, i, &TabEvent::number));
    const Ink fret = inkIn(number.x - 5, number.y - 5, 10, 10);
    ASSERT_GT(fret.height(), 0);
    EXPECT_GE(bend.height() + 1, fret.height());
    EXPECT_GE(bend.width(), 3 * fret.width());
    EXPECT_GT(bend.left, fret.right);
    EXPECT_LT(bend.top, fret.top);
    const float barLine = engine::positionInRoot(*tab.verticalLines[0][0]).x + tab.verticalLines[0][0]->x1;
    EXPECT_GT(bend.left, static_cast<int>(box.offsetX + barLine * box.scale));
  }
}

// The tab's fret numbers as a user sees them in windows of several shapes: as tall as before in
// the default window, larger in a wide one and in a larger one, with their string line cleared
// either side of them and drawn on beyond.
TEST(TabDigitsPicture, GrowWithTheWindowOverAGapInTheirStringLine) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  Riff riff;
  riff.events = {{57, 100}};
  while (riff.events.size() < 16) riff.events.push_back({52, 100});
  struct Case {
    int width, height;
    int leastRows, mostRows;  // the pixel rows the number "5" spans
  };
  const Case cases[] = {{360, 640, 8, 10}, {1200, 450, 13, 16}, {720, 1280, 17, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const engine::sdl::Letterbox box = engine::sdl::computeLetterbox(c.width, c.height);
    engine::Stage stage;
    Strings strings;
    MainScreen screen(stage, {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight, 0}, false,
                      strings);
    screen.drawRiff(riff);
    RecordingConsole console;
    engine::sdl::OffscreenOptions options;
    options.console = console;
    const engine::sdl::SurfacePtr picture = engine::sdl::renderToSurface(
        stage.root(), c.width, c.height, RIFF_TEST_RESOURCES, kBackground, options);
    ASSERT_TRUE(picture);
    const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
        SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    ASSERT_TRUE(rgba);
    const auto level = [&](int x, int y) {
      const auto* p = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch + x * 4;
      return (p[0] + p[1] + p[2]) / 3;
    };
    const engine::Text& number = riff::test::drawnAt(screen.tab(), 1, &TabEvent::number);
    ASSERT_EQ(number.text, "5");
    const engine::Point at = engine::positionInRoot(number);
    const int cx = static_cast<int>(box.offsetX + at.x * box.scale);
    const int cy = static_cast<int>(box.offsetY + at.y * box.scale);
    const int reach = static_cast<int>(0.7f * number.size * box.scale);  // less than the stem's distance
    int top = -1, bottom = -1, left = cx, right = cx;
    for (int y = cy - reach; y <= cy + reach; ++y) {
      for (int x = cx - reach; x <= cx + reach; ++x) {
        if (level(x, y) >= 128) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    ASSERT_GE(top, 0);
    EXPECT_GE(bottom - top + 1, c.leastRows);
    EXPECT_LE(bottom - top + 1, c.mostRows);
    // Along the string line: paper just beside the number, the grey line further out.
    const int line = static_cast<int>(box.offsetY + at.y * box.scale + 0.5f);
    const int clear = static_cast<int>(screen.tabStyle().lineClearance * box.scale / 2);
    const int further = static_cast<int>(4 * screen.tabStyle().lineClearance * box.scale);
    for (int row : {line - 1, line}) {
      EXPECT_GT(level(right + 1 + clear, row), 240) << row;
      EXPECT_GT(level(left - 1 - clear, row), 240) << row;
    }
    EXPECT_LT(std::min(level(right + further, line), level(right + further, line - 1)), 230);
  }
}

}  // namespace
}  // namespace riff::app
