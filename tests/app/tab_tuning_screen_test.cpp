// The main screen's tab on another guitar: set by MainScreen::setTuning, drawn anew in place with
// what playback lit and the scroll offset kept, kept by a new layout, inside the tab view at the
// window sizes users have; and rendered as the user sees it, one string line per string.
//
// Set RIFF_TAB_PICTURES to a folder to keep the pictures rendered here (tab-<tuning>-<w>x<h>.png).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "app/main_screen.h"
#include "base/random.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/window.h"
#include "export/layout_tables.h"
#include "generator/generator.h"
#include "support/drawn_tab.h"
#include "support/temp_folder.h"

namespace riff::app {
namespace {

// The first generated riff (seeds from 1) with a power chord rooted on the low string, which
// drop tunings play with one finger, and a note off the low string.
Riff riffWithALowPowerChord() {
  for (std::uint64_t seed = 1;; ++seed) {
    Random rng(seed);
    Generator generator(rng);
    const Riff riff = generator.createNotes(anySliders(rng), 1);
    const LayoutTable& table = layoutTableFor(riff);
    const bool lowChord = std::any_of(riff.events.begin(), riff.events.end(), [&](const NoteEvent& e) {
      const LayoutEntry* entry = table.find(e.note);
      return isPowerChord(e.note) && entry != nullptr && entry->string == kStrings;
    });
    if (lowChord) return riff;
  }
}

// Window sizes in pixels: the smallest the app opens, its default, and a wide desktop window.
struct WindowSize {
  int width, height;
};
constexpr WindowSize kWindows[] = {{320, 480}, {360, 640}, {1280, 800}};

VisibleArea areaOf(WindowSize w) {
  const engine::sdl::Letterbox box = engine::sdl::computeLetterbox(w.width, w.height);
  return {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight, 0};
}

class TabTuningScreen : public test::TempFolderTest {
 protected:
  static void SetUpTestSuite() { SDL_setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void open(WindowSize w) {
    screen.reset();
    stage = std::make_unique<engine::Stage>();
    screen = std::make_unique<MainScreen>(*stage, areaOf(w), false, strings);
  }
  void TearDown() override {
    screen.reset();
    stage.reset();
    TempFolderTest::TearDown();
  }
  // The left and right ends, in root units, of every visible object the tab view's content holds.
  std::vector<std::pair<float, float>> tabExtents() const {
    std::vector<std::pair<float, float>> out;
    for (const auto& child : screen->tabView().content().children()) {
      if (!child->visible) continue;
      const engine::Point at = engine::positionInRoot(*child);
      float left = at.x, right = at.x;
      if (const auto* l = dynamic_cast<const engine::Line*>(child.get())) {
        left = at.x + std::min(l->x1, l->x2) - l->strokeWidth / 2;
        right = at.x + std::max(l->x1, l->x2) + l->strokeWidth / 2;
      } else if (const auto* t = dynamic_cast<const engine::Text*>(child.get())) {
        const float w = tabTextWidth(t->text, t->size);
        left = at.x - t->anchorX * w;
        right = left + w;
      } else if (const auto* r = dynamic_cast<const engine::Rect*>(child.get())) {
        left = at.x - r->width / 2;
        right = at.x + r->width / 2;
      } else if (const auto* i = dynamic_cast<const engine::Image*>(child.get())) {
        left = at.x - i->width / 2;
        right = at.x + i->width / 2;
      }
      out.emplace_back(left, right);
    }
    return out;
  }

  std::unique_ptr<engine::Stage> stage;
  Strings strings;
  std::unique_ptr<MainScreen> screen;
};

TEST_F(TabTuningScreen, SettingATuningDrawsTheRiffAnewForItKeepingTheLightAndTheScroll) {
  const Riff riff = riffWithALowPowerChord();
  open(kWindows[0]);
  screen->drawRiff(riff);
  EXPECT_TRUE(screen->tuning().isEStandard());
  screen->tab().event(5)->number->colour = screen->tabStyle().highlightColour;  // as playback lights it
  screen->tabView().scrollTo(40);

  const Tuning eight = *parseTuning("8-string").tuning;
  screen->setTuning(eight);
  EXPECT_EQ(screen->tuning(), eight);
  const TabObjects& tab = screen->tab();
  EXPECT_EQ(tab.strings, 8);
  EXPECT_NE(tab.horizontalLines[3][7], nullptr);
  EXPECT_EQ(riff::test::litNumbers(tab, screen->tabStyle().highlightColour), std::vector<int>{5});
  EXPECT_FLOAT_EQ(screen->tabView().scrollY(), 40);
  // The riff's low-string numbers now on the eighth line: the same drawing as the tab's own.
  engine::Group alone;
  TabObjects expected;
  drawTab(alone, riff, screen->tabStyle(), expected, eight);
  ASSERT_EQ(tab.numbers().size(), expected.numbers().size());
  for (std::size_t k = 0; k < expected.numbers().size(); ++k) {
    EXPECT_EQ(tab.numbers()[k]->text, expected.numbers()[k]->text) << k;
    EXPECT_FLOAT_EQ(tab.numbers()[k]->y, expected.numbers()[k]->y) << k;
  }

  // The same tuning again leaves the drawing alone; a new layout keeps the tuning.
  const engine::Text* first = tab.event(1)->number;
  screen->setTuning(eight);
  EXPECT_EQ(screen->tab().event(1)->number, first);
  screen->setVisibleArea(areaOf(kWindows[2]));
  EXPECT_EQ(screen->tab().strings, 8);
  // Back to E standard: six lines, as a screen that never left it draws them.
  screen->setTuning(eStandard());
  EXPECT_EQ(screen->tab().strings, 6);
  EXPECT_EQ(screen->tab().horizontalLines[0][6], nullptr);
}

TEST_F(TabTuningScreen, TheTabStaysInsideItsViewAndKeepsAPlayingNumbersRowInView) {
  const Riff riff = riffWithALowPowerChord();
  for (const WindowSize w : kWindows) {
    for (const char* name : {"drop-c", "7-string", "8-string"}) {
      SCOPED_TRACE(std::to_string(w.width) + " x " + std::to_string(w.height) + " " + name);
      open(w);
      screen->setTuning(*parseTuning(name).tuning);
      screen->drawRiff(riff);
      const VisibleArea& a = screen->visibleArea();
      for (const auto& [left, right] : tabExtents()) {
        EXPECT_GE(left, a.left - 0.01f);
        EXPECT_LE(right, a.left + a.width + 0.01f);
      }
      // Each event's row of staves comes into view when its number lights.
      const float viewHeight = screen->tabView().area().height;
      for (int i = 1; i <= static_cast<int>(riff.events.size()); ++i) {
        screen->keepInView(i);
        const engine::Text& number = *screen->tab().event(i)->number;
        const float y = number.y - screen->tabView().scrollY();
        EXPECT_GE(y, 0) << i;
        EXPECT_LE(y, viewHeight) << i;
        // And its stem under it.
        const float stemEnd = screen->tab().event(i)->stem->y2 - screen->tabView().scrollY();
        EXPECT_LE(stemEnd, viewHeight) << i;
      }
    }
  }
}

// The grey level (0-255) of a pixel.
int level(SDL_Surface* s, int x, int y) {
  const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
  return (p[0] + p[1] + p[2]) / 3;
}

TEST_F(TabTuningScreen, RenderedWithOneGreyLinePerStringAndInkOnEveryNumberOfTheFirstRow) {
  const Riff riff = riffWithALowPowerChord();
  const char* kept = std::getenv("RIFF_TAB_PICTURES");
  for (const WindowSize w : kWindows) {
    for (const char* name : {"e-standard", "drop-c", "7-string", "8-string"}) {
      const std::string shot = std::string("tab-") + name + "-" + std::to_string(w.width) + "x" +
                               std::to_string(w.height) + ".png";
      SCOPED_TRACE(shot);
      open(w);
      screen->setTuning(*parseTuning(name).tuning);
      screen->drawRiff(riff);
      const std::filesystem::path png = (kept != nullptr ? std::filesystem::path(kept) : dir) / shot;
      engine::sdl::OffscreenOptions options;
      options.clip = [this](const engine::Group& group) -> std::optional<SDL_FRect> {
        const auto box = stage->clipOf(group);
        if (!box) return std::nullopt;
        return SDL_FRect{box->left, box->top, box->width, box->height};
      };
      ASSERT_TRUE(engine::sdl::renderToPng(stage->root(), w.width, w.height, RIFF_TEST_RESOURCES, png,
                                           kBackground, options));
      SDL_Surface* loaded = IMG_Load(png.c_str());
      ASSERT_NE(loaded, nullptr) << IMG_GetError();
      SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
      ASSERT_NE(picture, nullptr);

      const engine::sdl::Letterbox box = engine::sdl::computeLetterbox(w.width, w.height);
      const auto px = [&](float x) { return static_cast<int>(box.offsetX + x * box.scale); };
      const auto py = [&](float y) { return static_cast<int>(box.offsetY + y * box.scale); };
      const TabObjects& tab = screen->tab();
      const engine::Point origin = engine::positionInRoot(screen->tabView().content());
      // Down a column just inside the first bar's closing line: grey at each string line, white
      // between them and under the lowest.
      const engine::Line& closing = *tab.verticalLines[0][1];
      const float x = origin.x + closing.x1 - 2;
      const float gap = screen->tabStyle().lineGap;
      for (int j = 0; j <= tab.strings; ++j) {
        const float y = origin.y + tab.horizontalLines[0][0]->y1 + static_cast<float>(j) * gap;
        const int lineLevel = level(picture, px(x), py(y));
        const int between = level(picture, px(x), py(y + gap / 2));
        if (j < tab.strings) {
          EXPECT_LT(lineLevel, 230) << "line " << j + 1;
        } else {
          EXPECT_GT(lineLevel, 240) << "below the lowest line";
        }
        EXPECT_GT(between, 240) << "under line " << j + 1;
      }
      // Ink at every number of the first row, the one-finger chord's three included.
      int checked = 0;
      for (const engine::Text* number : tab.numbers()) {
        if (number->text.empty() || number->y > tab.horizontalLines[0][tab.strings - 1]->y1) continue;
        const int cx = px(origin.x + number->x), cy = py(origin.y + number->y);
        // The darkest pixel around its anchor: a "1" is one thin stroke, grey where it falls
        // between two pixels.
        int darkest = 255;
        for (int dy = -4; dy <= 4; ++dy)
          for (int dx = -4; dx <= 4; ++dx) darkest = std::min(darkest, level(picture, cx + dx, cy + dy));
        EXPECT_LT(darkest, 100) << "\"" << number->text << "\"";
        ++checked;
      }
      EXPECT_GT(checked, 3);
      SDL_FreeSurface(picture);
    }
  }
}

}  // namespace
}  // namespace riff::app
