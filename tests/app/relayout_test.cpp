// Every screen laid out anew when the window changes shape: the splash, the start screen, the
// main screen, both pages and a playback under way follow the visible area, keep what they
// showed, and their controls act at their new places.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher.h"
#include "app/saved_state.h"
#include "app_harness.h"
#include "engine/sdl/window.h"
#include "support/drawn_tab.h"

namespace riff::app {
namespace {

using engine::Point;

// Window shapes in pixels, each taken to its letterbox's visible area: a tall phone with a notch
// over its safe area, a wide landscape window and a square one.
struct Shape {
  const char* name;
  int pixelWidth, pixelHeight;
  float safeTop;
};
constexpr Shape kShapes[] = {
    {"portrait 360 x 800, safe area 30 down", 360, 800, 30},
    {"landscape 1000 x 500", 1000, 500, 0},
    {"square 600 x 600", 600, 600, 0},
};

VisibleArea areaOf(const Shape& shape) {
  const engine::sdl::Letterbox box = engine::sdl::computeLetterbox(shape.pixelWidth, shape.pixelHeight);
  return {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight, shape.safeTop};
}

constexpr float kNear = 0.01f;

// An upright box in root coordinates.
struct Extent {
  float left, top, right, bottom;
};

Extent extentOf(const engine::DisplayObject& object) {
  const Point at = engine::positionInRoot(object);
  float w = 0, h = 0;
  if (const auto* r = dynamic_cast<const engine::Rect*>(&object)) {
    w = r->width;
    h = r->height;
  } else if (const auto* i = dynamic_cast<const engine::Image*>(&object)) {
    w = i->width;
    h = i->height;
  }
  return {at.x - w / 2, at.y - h / 2, at.x + w / 2, at.y + h / 2};
}

std::string describe(const engine::DisplayObject& object) {
  if (const auto* i = dynamic_cast<const engine::Image*>(&object)) return "image " + i->path;
  if (const auto* t = dynamic_cast<const engine::Text*>(&object)) return "text \"" + t->text + "\"";
  return object.name.empty() ? "an unnamed object" : object.name;
}

void expectInside(const Extent& e, const VisibleArea& a, const std::string& what) {
  EXPECT_GE(e.left, a.left - kNear) << what;
  EXPECT_LE(e.right, a.left + a.width + kNear) << what;
  EXPECT_GE(e.top, a.top - kNear) << what;
  EXPECT_LE(e.bottom, a.top + a.height + kNear) << what;
}

// Every object of a group, shown or hidden, lies inside the visible area: rectangles and images
// whole, texts by their anchor, lines by both ends. A scroll view counts by its viewport, which
// clips what it holds.
void expectAllInside(const engine::Stage& stage, const engine::Group& group, const VisibleArea& a) {
  for (const auto& child : group.children()) {
    if (const auto* g = dynamic_cast<const engine::Group*>(child.get())) {
      if (const auto clip = stage.clipOf(*g)) {
        const Point at = engine::positionInRoot(*g);
        expectInside({at.x + clip->left, at.y + clip->top, at.x + clip->left + clip->width,
                      at.y + clip->top + clip->height},
                     a, "the viewport of " + g->name);
      } else {
        expectAllInside(stage, *g, a);
      }
    } else if (const auto* l = dynamic_cast<const engine::Line*>(child.get())) {
      const Point at = engine::positionInRoot(*l);
      expectInside({at.x + std::min(l->x1, l->x2), at.y + std::min(l->y1, l->y2),
                    at.x + std::max(l->x1, l->x2), at.y + std::max(l->y1, l->y2)},
                   a, "a line");
    } else {
      expectInside(extentOf(*child), a, describe(*child));
    }
  }
}

const engine::Rect& named(const engine::Group& group, const std::string& name) {
  for (const auto& child : group.children()) {
    if (child->name == name) return dynamic_cast<const engine::Rect&>(*child);
  }
  ADD_FAILURE() << "no " << name << " in " << group.name;
  return dynamic_cast<const engine::Rect&>(*group.children().front());
}

// The top bar across the visible area at the safe area's top, the bottom bar across it at its
// foot, nothing of either outside it.
void expectBars(const engine::Stage& stage, const engine::Group& top, const engine::Group& bottom,
                const VisibleArea& a) {
  const Extent topBar = extentOf(named(top, "top bar"));
  EXPECT_NEAR(topBar.top, a.top + a.safeTop, kNear);
  EXPECT_NEAR(topBar.bottom, a.top + a.safeTop + 40, kNear);
  EXPECT_NEAR(topBar.left, a.left, kNear);
  EXPECT_NEAR(topBar.right, a.left + a.width, kNear);
  const Extent bottomBar = extentOf(named(bottom, "bottom bar"));
  EXPECT_NEAR(bottomBar.bottom, a.top + a.height, kNear);
  EXPECT_NEAR(bottomBar.top, a.top + a.height - 60, kNear);
  EXPECT_NEAR(bottomBar.left, a.left, kNear);
  EXPECT_NEAR(bottomBar.right, a.left + a.width, kNear);
  expectAllInside(stage, top, a);
  if (&bottom != &top) expectAllInside(stage, bottom, a);
}

// The viewport of a scroll view between the top bar (with the `strip` below it: the main
// screen's practice strip) and the bottom bar, across the whole width.
void expectBetweenTheBars(const engine::ScrollView& view, const VisibleArea& a, float strip = 0) {
  const Point at = engine::positionInRoot(view.view());
  EXPECT_NEAR(at.x, a.left, kNear);
  EXPECT_NEAR(at.y, a.top + a.safeTop + 40 + strip, kNear);
  EXPECT_NEAR(view.area().width, a.width, kNear);
  EXPECT_NEAR(view.area().height, a.height - a.safeTop - 100 - strip, kNear);
}

class Relayout : public test::AppTest {
 protected:
  // The tab's numbers as drawn: their texts in event order.
  std::vector<std::string> numbers() {
    std::vector<std::string> texts;
    for (const engine::Text* text : app->screen().tab().numbers()) texts.push_back(text->text);
    return texts;
  }
  std::vector<int> lit() {
    return riff::test::litNumbers(app->screen().tab(), app->screen().tabStyle().highlightColour);
  }
  void settle() { platform.advance(kDeferMs); }
  using AppTest::tap;
  void tap(const engine::Widget& widget) {
    const Point at = engine::positionInRoot(widget.view());
    engine::tap(*stage, at.x, at.y);
  }
};

TEST_F(Relayout, TheMainScreenFollowsTheVisibleAreaWithItsRiffItsLooksAndItsOverlay) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const VisibleArea a = areaOf(shape);
    launch();
    tap(app->screen().taps().create);
    settle();
    tap(app->screen().taps().create);
    settle();
    tap(app->screen().taps().star);
    app->screen().tabView().scrollTo(30);
    app->screen().midiWarning().visible = true;
    const std::vector<std::string> before = numbers();
    const ControlLooks looks = app->screen().looks();
    ASSERT_EQ(looks.star, StarFace::filled);

    app->setVisibleArea(a);
    MainScreen& s = app->screen();
    expectBars(*stage, s.topBarGroup(), s.bottomBarGroup(), a);
    expectBetweenTheBars(s.tabView(), a, s.practiceStripHeight());
    EXPECT_FLOAT_EQ(s.tabStyle().width, a.width);
    // The riff drawn anew across the new width, scrolled as it was.
    EXPECT_EQ(numbers(), before);
    EXPECT_NEAR(s.tab().horizontalLines[s.tabStyle().barsPerRow - 1][0]->x2,
                a.width - s.tabStyle().sidePadding, kNear);
    EXPECT_GT(s.tabView().maxScroll(), 0);
    EXPECT_FLOAT_EQ(s.tabView().scrollY(), std::min(30.f, s.tabView().maxScroll()));
    EXPECT_EQ(s.looks(), looks);
    EXPECT_TRUE(imageShown("UI/topstarfilled.png"));
    EXPECT_TRUE(imageShown("UI/backbutton.png"));
    const Point warning = engine::positionInRoot(s.midiWarning());
    EXPECT_TRUE(s.midiWarning().visible);
    EXPECT_NEAR(warning.x, a.left + a.width / 2, kNear);
    EXPECT_NEAR(warning.y, a.top + a.height / 2, kNear);
    // Controls at their new places: Forward, Back and the star along the top, Create below.
    const Point forward = engine::positionInRoot(s.taps().forward->view());
    EXPECT_NEAR(forward.x, a.left + a.width - 0.075f * a.width, kNear);
    EXPECT_NEAR(engine::positionInRoot(s.taps().create->view()).x, a.left + a.width / 8, kNear);
    EXPECT_NEAR(s.taps().create->area().width, a.width / 4, kNear);
    tap(s.taps().star);
    EXPECT_TRUE(app->session().saved().favourites.empty());
    tap(app->screen().taps().back);
    settle();
    EXPECT_EQ(app->session().position(), 0u);

    // The busy overlay of a step under way stays up, over the whole visible area, with the
    // controls disabled, until the step ends.
    tap(app->screen().taps().create);
    app->setVisibleArea(areaOf(kShapes[0]));
    app->setVisibleArea(a);
    ASSERT_TRUE(app->screen().blockerShown());
    EXPECT_FALSE(app->screen().taps().create->enabled);
    const engine::Button& blocker = *app->screen().taps().blocker;
    const Point centre = engine::positionInRoot(blocker.view());
    EXPECT_NEAR(centre.x - blocker.area().width / 2, a.left, kNear);
    EXPECT_NEAR(centre.y - blocker.area().height / 2, a.top, kNear);
    EXPECT_NEAR(blocker.area().width, a.width, kNear);
    EXPECT_NEAR(blocker.area().height, a.height, kNear);
    settle();
    EXPECT_EQ(app->session().position(), 1u);
    EXPECT_FALSE(app->screen().blockerShown());
    EXPECT_TRUE(app->screen().taps().create->enabled);
  }
}

TEST_F(Relayout, TextAndTheTabGrowWithTheVisibleAreaAndTheWholeRiffStaysInView) {
  struct Case {
    const char* name;
    int pixelWidth, pixelHeight;
    float leastScale, mostScale;  // of the tab's numbers and the bars' words against the default's
    int barsPerRow;
  };
  const Case cases[] = {
      {"the default window", 360, 640, 1, 1, 1},
      {"twice the default window: the letterbox alone doubles it", 720, 1280, 1, 1, 1},
      {"a wide low window", 1200, 450, 1.5f, 2.5f, 2},
      {"a square window", 600, 600, 1.05f, 1.3f, 1},
      {"a tall narrow window: no wider than a bar", 360, 1400, 1, 1, 1},
  };
  launch();
  tap(app->screen().taps().create);
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->setVisibleArea(areaOf({c.name, c.pixelWidth, c.pixelHeight, 0}));
    MainScreen& s = app->screen();
    const TabStyle& style = s.tabStyle();
    EXPECT_GE(style.fontSize, 11 * c.leastScale - kNear);
    EXPECT_LE(style.fontSize, 11 * c.mostScale + kNear);
    EXPECT_EQ(style.barsPerRow, c.barsPerRow);
    const engine::Text* create = nullptr;
    for (const auto& child : app->screen().bottomBarGroup().children()) {
      if (const auto* t = dynamic_cast<const engine::Text*>(child.get()); t != nullptr && t->text == "Create")
        create = t;
    }
    ASSERT_NE(create, nullptr);
    EXPECT_GE(create->size, 14 * std::min(c.leastScale, 1.6f) - kNear);
    // The numbers of every bar, their stems and beams inside the view without scrolling, where
    // the default window's tab fits too.
    float lowest = 0;
    for (const TabEvent& e : s.tab().events) lowest = std::max(lowest, e.stem->y2);
    if (c.barsPerRow > 1) {
      EXPECT_LE(lowest + style.beamStrokeWidth, s.tabView().area().height);
    }
  }
}

TEST_F(Relayout, TheAdvancedPageKeepsItsSlidersSwitchesAndTheCopyThatCancelPutsBack) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const VisibleArea a = areaOf(shape);
    launch();
    tap(app->screen().taps().create);
    settle();
    tap(app->screen().taps().advanced);
    AdvancedPage* page = &app->advancedPage();
    tap(page->checkbox(kRhythm));
    // The knob from 50 to 80 along a 224-long slider.
    const Point knob = engine::positionInRoot(page->slider(kRhythm).view());
    engine::drag(*stage, knob, {knob.x + 0.3f * 224, knob.y});
    ASSERT_EQ(page->slider(kRhythm).value(), 80);
    tap(&page->tuningOn());  // eb-standard, not applied yet

    app->setVisibleArea(a);
    page = &app->advancedPage();
    ASSERT_EQ(app->session().page(), Page::advanced);
    EXPECT_TRUE(app->screen().advancedPageGroup().visible);
    EXPECT_FALSE(app->screen().topBarGroup().visible);
    expectBars(*stage, app->screen().advancedPageGroup(), app->screen().advancedPageGroup(), a);
    for (std::size_t i = 0; i < kSliderCount; ++i) {
      const float rowY = a.top + a.safeTop + 40 + static_cast<float>(i + 1) * (a.height - 40) / 8;
      const Point box = engine::positionInRoot(page->checkbox(i).view());
      EXPECT_NEAR(box.x, a.left + 0.1f * a.width, kNear) << i;
      EXPECT_NEAR(box.y, rowY, kNear) << i;
      EXPECT_NEAR(page->slider(i).track().width, 0.7f * a.width, kNear) << i;
      EXPECT_EQ(page->checkbox(i).on(), i == kRhythm) << i;
      EXPECT_EQ(page->slider(i).shown(), i == kRhythm) << i;
    }
    EXPECT_EQ(page->slider(kRhythm).value(), 80);
    EXPECT_EQ(page->tuningText().text, "eb-standard  Eb Ab Db Gb Bb eb");

    // The switches and Cancel act where they are now; Cancel puts back what the page showed
    // when it opened, before the new layout.
    tap(page->checkbox(kDifficulty));
    EXPECT_TRUE(page->slider(kDifficulty).shown());
    tap(app->screen().taps().advancedCancel);
    EXPECT_EQ(app->session().page(), Page::main);
    EXPECT_EQ(app->session().advanced().on, (PerSlider<bool>{}));
    EXPECT_EQ(app->advancedPage().slider(kRhythm).value(), 50);
    EXPECT_EQ(app->session().tuning(), eStandard());
    EXPECT_TRUE(app->screen().topBarGroup().visible);
    expectBars(*stage, app->screen().topBarGroup(), app->screen().bottomBarGroup(), a);
  }
}

TEST_F(Relayout, TheFavouritesPageKeepsItsSelectionAndScrollAndLoadsFromTheNewPlaces) {
  // 25 favourites of one riff, more than the list shows at once on any of the shapes.
  launch();
  tap(app->screen().taps().create);
  settle();
  const Riff riff = app->session().riff();
  {
    SavedStateStore store(platform.folders.documents, console);
    SavedState state = store.load().state;
    for (int k = 1; k <= 25; ++k) state.favourites.push_back({"riff " + std::to_string(k), riff});
    ASSERT_TRUE(store.save(state));
  }
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const VisibleArea a = areaOf(shape);
    launch();
    tap(app->screen().taps().favorites);
    ASSERT_EQ(app->session().page(), Page::favourites);
    tap(&app->favouritesPage().row(7));
    app->favouritesPage().list().scrollTo(40);

    app->setVisibleArea(a);
    FavouritesPage& page = app->favouritesPage();
    EXPECT_TRUE(app->screen().favoritesPageGroup().visible);
    expectBars(*stage, app->screen().favoritesPageGroup(), app->screen().favoritesPageGroup(), a);
    expectBetweenTheBars(page.list(), a);
    ASSERT_EQ(page.rowCount(), 25);
    EXPECT_EQ(page.row(7).label()->text, "riff 7");
    EXPECT_EQ(app->session().selectedFavourite(), 6u);
    EXPECT_TRUE(page.selectionBar().visible);
    EXPECT_FLOAT_EQ(page.selectionBar().y, FavouritesPage::rowY(7));
    EXPECT_NEAR(page.selectionBar().width, a.width, kNear);
    EXPECT_FLOAT_EQ(page.list().scrollY(), std::min(40.f, page.list().maxScroll()));
    EXPECT_GT(page.list().maxScroll(), 0);

    // Row 7 where it is now: a tap deselects it, another selects it again; OK loads it.
    tap(&page.row(7));
    EXPECT_FALSE(app->session().selectedFavourite());
    EXPECT_FALSE(page.selectionBar().visible);
    tap(&page.row(7));
    EXPECT_EQ(app->session().selectedFavourite(), 6u);
    tap(app->screen().taps().favoritesOk);
    EXPECT_EQ(app->session().page(), Page::main);
    EXPECT_EQ(app->session().id(), "riff 7");
    EXPECT_EQ(app->screen().looks().star, StarFace::filled);
  }
}

TEST_F(Relayout, APlaybackUnderWayGoesOnWithItsSoundAndItsLightOnTheNewTab) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const VisibleArea a = areaOf(shape);
    launch();
    tap(app->screen().taps().create);
    settle();
    const Riff riff = app->session().riff();
    ASSERT_GE(riff.events.size(), 3u);
    tap(app->screen().taps().play);
    settle();
    platform.advance(Playback::kStartMs);
    ASSERT_EQ(lit(), std::vector<int>{1});
    const std::size_t soundCalls = platform.audio.lines.size();

    app->setVisibleArea(a);
    EXPECT_TRUE(app->session().playing());
    EXPECT_TRUE(app->playback().pending());
    EXPECT_EQ(platform.audio.lines.size(), soundCalls);  // nothing stopped or started again
    EXPECT_NEAR(app->screen().tab().horizontalLines[app->screen().tabStyle().barsPerRow - 1][0]->x2,
                a.width - app->screen().tabStyle().sidePadding, kNear);  // drawn anew
    EXPECT_EQ(lit(), std::vector<int>{1});
    EXPECT_TRUE(imageShown("UI/stopicon.png"));
    EXPECT_TRUE(textShown("Stop"));
    expectBars(*stage, app->screen().topBarGroup(), app->screen().bottomBarGroup(), a);

    // The next number lights up on the new tab when its time comes.
    platform.advance(riff.events[0].sleep * 600.0 / riff.tempo);
    EXPECT_EQ(lit(), std::vector<int>{2});

    // Stop where it is now.
    tap(app->screen().taps().play);
    settle();
    EXPECT_FALSE(app->session().playing());
    EXPECT_TRUE(lit().empty());
    EXPECT_FALSE(app->playback().pending());
    EXPECT_TRUE(textShown("Play"));
  }
}

// The launch: the splash, the start screen and then the app each follow the visible area.
class LaunchRelayout : public riff::test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    platform.folders = {dir / "resources", dir / "documents", dir / "temp"};
    std::filesystem::create_directories(platform.folders.documents);
    Options options;
    options.seed = 5;
    launcher = std::make_unique<Launcher>(
        LaunchServices{
            {stage, platform.timers, platform.audio, platform.dialogs, console, platform.folders, segments},
            platform.store,
            platform.capture},
        options);
    launcher->launch();
  }
  void TearDown() override {
    launcher.reset();
    TempFolderTest::TearDown();
  }
  void tap(const engine::Widget& widget) {
    const Point at = engine::positionInRoot(widget.view());
    engine::tap(stage, at.x, at.y);
  }

  engine::HeadlessPlatform platform;
  engine::Stage stage;
  RecordingConsole console;
  test::SilentSegments segments;  // never played here
  std::unique_ptr<Launcher> launcher;
};

// Where the start screen's objects belong in a visible area, and that they all lie in it.
void expectStartScreenAt(const engine::Stage& stage, StartScreen& s, const VisibleArea& a) {
  const float cx = a.left + a.width / 2, cy = a.top + a.height / 2;
  const auto at = [](const engine::Button* b) { return engine::positionInRoot(b->view()); };
  const auto& b = s.buttons();
  const auto expectAt = [](Point p, float x, float y, const char* what) {
    EXPECT_NEAR(p.x, x, kNear) << what;
    EXPECT_NEAR(p.y, y, kNear) << what;
  };
  expectAt(at(b.start), cx, cy - 0.25f * a.height, "Start");
  expectAt(at(b.help), cx - 0.25f * a.width, cy + 0.1f * a.height, "Help");
  expectAt(at(b.legal), cx + 0.25f * a.width, cy + 0.1f * a.height, "Legal");
  expectAt(at(b.update), cx, cy + 0.35f * a.height, "Update");
  expectAt(at(b.pageTap), cx, a.top + 0.4375f * a.height, "page tap area");
  expectAt(at(b.advertBack), cx, a.top + a.height - 50, "other-apps back");
  expectAt(engine::positionInRoot(s.notice()), cx, a.top + a.height - 10, "notice");
  for (std::size_t i = 0; i < kOtherAppCount; ++i)
    expectAt(at(b.adverts[i]), cx, a.top + 25 + 33 * static_cast<float>(i), "other app");
  if (s.page() != nullptr)
    expectAt(engine::positionInRoot(*s.page()), cx, a.top + 0.4375f * a.height, "page");
  const Extent background = extentOf(named(s.group(), "background"));
  EXPECT_NEAR(background.left, a.left, kNear);
  EXPECT_NEAR(background.top, a.top, kNear);
  EXPECT_NEAR(background.right, a.left + a.width, kNear);
  EXPECT_NEAR(background.bottom, a.top + a.height, kNear);
  expectAllInside(stage, s.group(), a);
}

TEST_F(LaunchRelayout, TheSplashTheStartScreenAndTheAppFollowTheWindowInTurn) {
  const VisibleArea tall = areaOf(kShapes[0]), wide = areaOf(kShapes[1]), square = areaOf(kShapes[2]);

  // The splash: its background over the whole visible area, its image in the content area's
  // middle.
  launcher->setVisibleArea(wide);
  ASSERT_NE(launcher->splash(), nullptr);
  const engine::Group& splash = *launcher->splash();
  const Extent background = extentOf(*splash.children()[0]);
  EXPECT_NEAR(background.left, wide.left, kNear);
  EXPECT_NEAR(background.right, wide.left + wide.width, kNear);
  EXPECT_NEAR(background.top, wide.top, kNear);
  EXPECT_NEAR(background.bottom, wide.top + wide.height, kNear);
  EXPECT_EQ(engine::positionInRoot(*splash.children()[1]).x, 160);
  EXPECT_EQ(engine::positionInRoot(*splash.children()[1]).y, 240);

  // The start screen comes laid out for the area the splash had last, and follows the next.
  platform.advance(kSplashMs);
  ASSERT_NE(launcher->startScreen(), nullptr);
  StartScreen& s = *launcher->startScreen();
  {
    SCOPED_TRACE("start screen made for the wide area");
    expectStartScreenAt(stage, s, wide);
  }
  launcher->setVisibleArea(tall);
  {
    SCOPED_TRACE("start screen after a change to the tall area");
    expectStartScreenAt(stage, s, tall);
  }
  // A gallery open across a change of shape: its page moves and the next tap turns it.
  tap(*s.buttons().help);
  ASSERT_EQ(s.pageCounter(), 1);
  launcher->setVisibleArea(square);
  {
    SCOPED_TRACE("gallery page after a change to the square area");
    expectStartScreenAt(stage, s, square);
  }
  EXPECT_TRUE(s.buttons().pageTap->shown());
  tap(*s.buttons().pageTap);
  EXPECT_EQ(s.pageCounter(), 2);
  for (int n = 2; n <= kHelpGallery.pages; ++n) tap(*s.buttons().pageTap);
  EXPECT_EQ(s.page(), nullptr);
  // The other apps' list likewise.
  tap(*s.buttons().update);
  launcher->setVisibleArea(wide);
  EXPECT_TRUE(s.buttons().adverts[11]->shown());
  {
    SCOPED_TRACE("other apps after a change to the wide area");
    expectStartScreenAt(stage, s, wide);
  }
  tap(*s.buttons().advertBack);
  EXPECT_TRUE(s.buttons().start->shown());

  // Start where it is now; the app lays out for the area of the moment and follows the next.
  tap(*s.buttons().start);
  ASSERT_NE(launcher->app(), nullptr);
  App& app = *launcher->app();
  {
    SCOPED_TRACE("main screen made for the wide area");
    expectBars(stage, app.screen().topBarGroup(), app.screen().bottomBarGroup(), wide);
  }
  launcher->setVisibleArea(tall);
  {
    SCOPED_TRACE("main screen after a change to the tall area");
    expectBars(stage, app.screen().topBarGroup(), app.screen().bottomBarGroup(), tall);
    expectBetweenTheBars(app.screen().tabView(), tall, app.screen().practiceStripHeight());
  }
}

}  // namespace
}  // namespace riff::app
