// The Advanced and favourites pages driven as a user drives them: taps on the main screen's
// page controls, switches and rows, drags of sliders and of the list, on the headless
// platform, with the saved state in a real file across launches.
#include "app/advanced_page.h"
#include "app/favourites_page.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_screen.h"
#include "app/saved_state.h"
#include "app/session.h"
#include "base/files.h"
#include "engine/headless.h"
#include "support/temp_folder.h"

namespace riff::app {
namespace {

using engine::Point;

// The main screen with both pages over a session, wired the way the app wires them. Leaving a
// page, saving and loading are written down in `log` ("leave", "save", "load 2").
class Pages : public riff::test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directories(dir / "documents");
  }
  void TearDown() override {
    close();
    TempFolderTest::TearDown();
  }

  // Starts as the app does: the saved state read (written first on a first launch) into a new
  // session, every slider at its saved position and switched off.
  void launch(VisibleArea visible = {}) {
    close();
    area = visible;
    stage = std::make_unique<engine::Stage>();
    store = std::make_unique<SavedStateStore>(dir / "documents", console);
    session = Session(store->load().state, false, false);
    screen = std::make_unique<MainScreen>(*stage, area, false, strings);
    ControlLooks looks = screen->looks();
    looks.advanced = Look::active;
    looks.favorites = Look::active;
    screen->apply(looks);

    advanced = std::make_unique<AdvancedPage>(*stage, screen->advancedPageGroup(), area, strings,
                                              session.advanced());
    advanced->onSwitch = [this](std::size_t i, bool on) { session.setSwitch(i, on); };
    advanced->onSlide = [this](std::size_t i, int value) { session.setPosition(i, value); };
    screen->onAdvanced = [this] { show(session.openPage(Page::advanced)); };
    screen->onAdvancedOk = [this] { show(session.advancedOk()); };
    screen->onAdvancedCancel = [this] { show(session.advancedCancel()); };
    screen->onAdvancedBack = [this] { show(session.advancedCancel()); };

    favourites = std::make_unique<FavouritesPage>(*stage, screen->favoritesPageGroup(), area);
    favourites->onRowTapped = [this](int row) {
      session.tapFavouriteRow(static_cast<std::size_t>(row - 1));
      favourites->showSelection(row, session.selectedFavourite().has_value());
    };
    screen->onFavorites = [this] { show(session.openPage(Page::favourites)); };
    screen->onFavoritesOk = [this] { show(session.favouritesOk()); };
    screen->onFavoritesCancel = [this] { show(session.leavePage()); };
    screen->onFavoritesBack = [this] { show(session.leavePage()); };
    log.clear();
  }
  void close() {
    advanced.reset();
    favourites.reset();
    screen.reset();
    stage.reset();
  }

  void show(const Change& change) {
    if (change.pageChanged) {
      screen->showPage(session.page());
      if (session.page() == Page::favourites) favourites->open(session.favouriteRows());
      if (session.page() == Page::main) log.emplace_back("leave");
    }
    if (change.advancedRestored) advanced->show(session.advanced());
    if (change.riffShown) log.push_back("load " + std::to_string(selectedRow()));
    if (change.save) {
      log.emplace_back("save");
      store->save(session.saved());
    }
  }
  // The device's back key on a page, as the app handles it.
  void deviceBack() { show(session.leavePage()); }
  // The selected favourites row, from 1; 0 for none.
  int selectedRow() const {
    const std::optional<std::size_t> selected = session.selectedFavourite();
    return selected ? static_cast<int>(*selected) + 1 : 0;
  }

  void tap(const engine::Widget& widget, float dx = 0, float dy = 0) {
    const Point at = engine::positionInRoot(widget.view());
    engine::tap(*stage, at.x + dx, at.y + dy);
  }
  // Drags a slider's knob to a value.
  void slide(std::size_t i, int value) {
    const engine::Slider& s = advanced->slider(i);
    const Point at = engine::positionInRoot(s.view());
    const float length = 0.7f * area.width;
    engine::drag(*stage, {at.x + s.knob().x, at.y},
                 {at.x - length / 2 + length * static_cast<float>(value) / 100, at.y});
  }
  // Favourites with the IDs "riff 1", "riff 2", ...
  void starred(int count) {
    session.saved().favourites.clear();
    for (int k = 1; k <= count; ++k)
      session.saved().favourites.push_back({"riff " + std::to_string(k), placeholderRiff()});
  }
  PerSlider<int> savedPositions() const {
    const auto file = nlohmann::json::parse(*readWholeFile(dir / "documents" / "saveTable.json"));
    return file["sliderStartingValues"].get<PerSlider<int>>();
  }

  VisibleArea area;
  Strings strings;
  RecordingConsole console;
  std::unique_ptr<engine::Stage> stage;
  std::unique_ptr<SavedStateStore> store;
  Session session;
  std::unique_ptr<MainScreen> screen;
  std::unique_ptr<AdvancedPage> advanced;
  std::unique_ptr<FavouritesPage> favourites;
  std::vector<std::string> log;
};

TEST_F(Pages, AdvancedRowsStandWhereTheyBelongOnEveryScreenShape) {
  struct Shape {
    VisibleArea area;
    PerSlider<float> rowY;           // the rows' centres: spread over the area below the top bar
    float tuningY;                   // the tuning's row, under them
    float switchX;                   // a tenth of the width in
    float sliderLeft, sliderLength;  // from a fifth of the width, 0.7 of it long
  };
  const Shape shapes[] = {
      {{0, 0, 320, 480, 0}, {95, 150, 205, 260, 315}, 370, 32, 64, 224},
      // Taller, with a safe area at the top.
      {{0, -44.444f, 320, 568.889f, 30},
       {91.6671f, 157.7783f, 223.8894f, 290.0005f, 356.1116f},
       422.2227f,
       32,
       64,
       224},
      // Wider.
      {{-80, 0, 480, 480, 0}, {95, 150, 205, 260, 315}, 370, -32, 16, 336},
  };
  for (const Shape& shape : shapes) {
    const VisibleArea& a = shape.area;
    SCOPED_TRACE(std::to_string(a.width) + " x " + std::to_string(a.height));
    launch(a);
    tap(*screen->taps().advanced);
    ASSERT_EQ(session.page(), Page::advanced);
    for (std::size_t i = 0; i < kSliderCount; ++i) {
      const float rowY = shape.rowY[i];
      const Point box = engine::positionInRoot(advanced->checkbox(i).view());
      EXPECT_NEAR(box.x, shape.switchX, 1e-3) << i;
      EXPECT_NEAR(box.y, rowY, 1e-3) << i;
      // The slider: value 0 at its left end, 100 at its right.
      const engine::Slider& s = advanced->slider(i);
      const Point track = engine::positionInRoot(s.view());
      EXPECT_NEAR(track.x - s.track().width / 2, shape.sliderLeft, 1e-3) << i;
      EXPECT_NEAR(s.track().width, shape.sliderLength, 1e-3) << i;
      EXPECT_NEAR(track.y, rowY, 1e-3) << i;
      const engine::Text& name = advanced->name(i);
      EXPECT_EQ(name.text, kSliderNames[i]);
      EXPECT_EQ(name.colour, engine::kWhite);
      EXPECT_FLOAT_EQ(name.size, 14);
      EXPECT_FLOAT_EQ(name.anchorX, 0);
      const Point at = engine::positionInRoot(name);
      EXPECT_NEAR(at.x, shape.switchX - 20, 1e-3) << i;
      EXPECT_NEAR(at.y, rowY - 20, 1e-3) << i;
      // The switch takes its own taps: the slider's knob at 0 does not reach over it.
      EXPECT_FALSE(s.contains(box.x + advanced->checkbox(i).area().width / 2, box.y)) << i;
    }
    // The tuning's row: its name as the sliders' are, the selector's arrows at the slider's two
    // ends, its text between them; the row clears the bottom bar.
    const Point name = engine::positionInRoot(advanced->tuningName());
    EXPECT_NEAR(name.x, shape.switchX - 20, 1e-3);
    EXPECT_NEAR(name.y, shape.tuningY - 20, 1e-3);
    const Point back = engine::positionInRoot(advanced->tuningBack().view());
    const Point on = engine::positionInRoot(advanced->tuningOn().view());
    EXPECT_NEAR(back.x, shape.switchX, 1e-3);
    EXPECT_NEAR(on.x, shape.sliderLeft + shape.sliderLength, 1e-3);
    EXPECT_NEAR(back.y, shape.tuningY, 1e-3);
    EXPECT_NEAR(on.y, shape.tuningY, 1e-3);
    EXPECT_NEAR(engine::positionInRoot(advanced->tuningText()).x, (back.x + on.x) / 2, 1e-3);
    EXPECT_LT(on.y + advanced->tuningOn().area().height / 2, a.top + a.height - 60);
  }
}

// One user action on the Advanced page, or a relaunch.
struct Step {
  enum Kind { open, toggle, slide, ok, cancel, backArrow, deviceBack, relaunch } kind;
  std::size_t slider = 0;
  int value = 0;
};

// What each way of leaving keeps is the session's (session_test.cpp); here the page's widgets
// show it, and OK's positions reach the file.
TEST_F(Pages, AdvancedWidgetsShowTheChangesKeptOrPutBackByHowThePageIsLeft) {
  using S = Step;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    PerSlider<int> positions;  // in use, as a create reads them
    PerSlider<bool> on;        // switches, the session's and shown sliders alike
    PerSlider<int> file;       // saved starting values
    std::vector<std::string> log;
  };
  const PerSlider<int> fifty{50, 50, 50, 50, 50};
  const PerSlider<bool> off{};
  const Case cases[] = {
      {"fresh install", {}, fifty, off, fifty, {}},
      {"switch on, move, Cancel",
       {{S::open}, {S::toggle, kRhythm}, {S::slide, kRhythm, 80}, {S::cancel}},
       fifty,
       off,
       fifty,
       {"leave"}},
      {"switch on, move, back arrow",
       {{S::open}, {S::toggle, kRhythm}, {S::slide, kRhythm, 80}, {S::backArrow}},
       fifty,
       off,
       fifty,
       {"leave"}},
      {"switch on, move, OK",
       {{S::open}, {S::toggle, kCharacter}, {S::slide, kCharacter, 80}, {S::ok}},
       {50, 80, 50, 50, 50},
       {false, true, false, false, false},
       {50, 80, 50, 50, 50},
       {"leave", "save"}},
      {"switch on, move, OK, relaunch: the new position, switched off",
       {{S::open}, {S::toggle, kCharacter}, {S::slide, kCharacter, 80}, {S::ok}, {S::relaunch}},
       {50, 80, 50, 50, 50},
       off,
       {50, 80, 50, 50, 50},
       {}},
      {"the device's back key keeps the changes without saving",
       {{S::open}, {S::toggle, kRepetition}, {S::slide, kRepetition, 20}, {S::deviceBack}},
       {50, 50, 50, 20, 50},
       {false, false, false, true, false},
       fifty,
       {"leave"}},
      {"Cancel puts back what the page showed when it opened",
       {{S::open},
        {S::toggle, kDifficulty},
        {S::slide, kDifficulty, 70},
        {S::deviceBack},
        {S::open},
        {S::slide, kDifficulty, 20},
        {S::toggle, kDifficulty},
        {S::toggle, kRhythm},
        {S::cancel}},
       {70, 50, 50, 50, 50},
       {true, false, false, false, false},
       fifty,
       {"leave", "leave"}},
      {"a hidden slider keeps its position and shows it again",
       {{S::open},
        {S::toggle, kRhythm},
        {S::slide, kRhythm, 65},
        {S::toggle, kRhythm},
        {S::toggle, kRhythm},
        {S::ok}},
       {50, 50, 65, 50, 50},
       {false, false, true, false, false},
       {50, 50, 65, 50, 50},
       {"leave", "save"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir / "documents");
    std::filesystem::create_directories(dir / "documents");
    launch();
    const auto& taps = screen->taps();
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case S::open: tap(*taps.advanced); break;
        case S::toggle: tap(advanced->checkbox(step.slider)); break;
        case S::slide: slide(step.slider, step.value); break;
        case S::ok: tap(*taps.advancedOk); break;
        case S::cancel: tap(*taps.advancedCancel); break;
        case S::backArrow: tap(*taps.advancedBack); break;
        case S::deviceBack: deviceBack(); break;
        case S::relaunch: launch(); break;
      }
    }
    EXPECT_EQ(session.advanced().positions, c.positions);
    EXPECT_EQ(session.advanced().on, c.on);
    for (std::size_t i = 0; i < kSliderCount; ++i) {
      EXPECT_EQ(advanced->slider(i).value(), c.positions[i]) << i;
      EXPECT_EQ(advanced->checkbox(i).on(), c.on[i]) << i;
      EXPECT_EQ(advanced->slider(i).view().visible, c.on[i]) << i;
    }
    EXPECT_EQ(savedPositions(), c.file);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(session.page(), Page::main);
    EXPECT_FALSE(screen->advancedPageGroup().visible);
  }
}

TEST_F(Pages, AHiddenSliderTakesNoTouchAndMovingOneChangesOnlyItsPosition) {
  launch();
  tap(*screen->taps().advanced);
  const engine::Slider& s = advanced->slider(kCharacter);
  const Point at = engine::positionInRoot(s.view());
  engine::drag(*stage, {at.x, at.y}, {at.x + 50, at.y});  // hidden: nothing moves
  EXPECT_EQ(s.value(), 50);
  tap(advanced->checkbox(kCharacter));
  const AdvancedSettings before = session.advanced();
  slide(kCharacter, 5);
  EXPECT_EQ(session.advanced().positions[kCharacter], 5);
  EXPECT_EQ(session.advanced().on, before.on);
  EXPECT_EQ(session.advanced().openedPositions, before.openedPositions);
  EXPECT_TRUE(log.empty());
}

TEST_F(Pages, FavouritesRowsListTheIdsInSavedOrderWithTheirLooks) {
  launch();
  starred(3);
  tap(*screen->taps().favorites);
  ASSERT_EQ(session.page(), Page::favourites);
  EXPECT_TRUE(screen->favoritesPageGroup().visible);
  // The list: full width, from the top bar's foot to the bottom bar.
  const engine::ScrollView& list = favourites->list();
  EXPECT_FLOAT_EQ(engine::positionInRoot(list.view()).x, 0);
  EXPECT_FLOAT_EQ(engine::positionInRoot(list.view()).y, 40);
  EXPECT_FLOAT_EQ(list.area().width, 320);
  EXPECT_FLOAT_EQ(list.area().height, 380);
  ASSERT_EQ(favourites->rowCount(), 3);
  for (int k = 1; k <= 3; ++k) {
    const engine::Button& row = favourites->row(k);
    EXPECT_EQ(row.label()->text, "riff " + std::to_string(k));
    EXPECT_FLOAT_EQ(row.view().x, 150);
    EXPECT_FLOAT_EQ(row.view().y, 30.f * static_cast<float>(k) - 10);
    EXPECT_FLOAT_EQ(row.area().width, 250);
    EXPECT_FLOAT_EQ(row.area().height, 30);
    EXPECT_GT(row.shape()->cornerRadius, 0);
    EXPECT_FLOAT_EQ(row.label()->anchorX, 0);
    EXPECT_LT(engine::positionInRoot(*row.label()).x, 150 - 125 + 20);
  }
  // Pressed: light grey ground at half opacity, grey text; at rest a clear ground, white text.
  engine::Button& second = favourites->row(2);
  const Point at = engine::positionInRoot(second.view());
  stage->handle(engine::TouchEvent{engine::Phase::began, at.x, at.y});
  EXPECT_EQ(second.shape()->fill, engine::Colour::grey(0.8f, 0.5f));
  EXPECT_EQ(second.label()->colour, engine::Colour::grey(0.6f));
  stage->handle(engine::TouchEvent{engine::Phase::ended, at.x, at.y});
  EXPECT_EQ(second.shape()->fill.a, 0);
  EXPECT_EQ(second.label()->colour, engine::kWhite);
  EXPECT_EQ(selectedRow(), 2);
  // The back arrow keeps its tap area below the top bar, over the list's top edge.
  tap(*screen->taps().favoritesBack, 6, 22);  // on the first row's corner too
  EXPECT_EQ(log, std::vector<std::string>{"leave"});
}

TEST_F(Pages, FavouritesTapsSelectAndDeselectAndOkLoadsOnlyTheSelectedRow) {
  struct Case {
    const char* name;
    std::vector<int> taps;  // rows tapped, in order; 0 reopens the page
    int selected;
    float barY;                    // where the bar stands: at the row tapped last
    std::vector<std::string> log;  // after OK
  };
  const Case cases[] = {
      {"no tap", {}, 0, -1, {"leave", "save"}},
      {"one tap selects", {2}, 2, 50, {"leave", "load 2", "save"}},
      {"tapping the selected row deselects it", {2, 2}, 0, 50, {"leave", "save"}},
      {"another row moves the selection", {1, 3}, 3, 80, {"leave", "load 3", "save"}},
      {"and again", {1, 3, 3, 1}, 1, 20, {"leave", "load 1", "save"}},
      {"reopening clears the selection", {2, 0}, 0, -1, {"leave", "save"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launch();
    starred(3);
    tap(*screen->taps().favorites);
    for (int row : c.taps) {
      if (row == 0) {
        tap(*screen->taps().favoritesCancel);
        tap(*screen->taps().favorites);
        log.clear();
      } else {
        tap(favourites->row(row));
      }
    }
    EXPECT_EQ(selectedRow(), c.selected);
    EXPECT_EQ(favourites->selectionBar().visible, c.selected != 0);
    if (c.barY >= 0) {
      EXPECT_FLOAT_EQ(favourites->selectionBar().y, c.barY);
    }
    EXPECT_FLOAT_EQ(favourites->selectionBar().width, 320);
    EXPECT_FLOAT_EQ(favourites->selectionBar().height, 20);
    EXPECT_EQ(favourites->selectionBar().fill, engine::Colour::grey(0.9f, 0.3f));
    tap(*screen->taps().favoritesOk);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(session.page(), Page::main);
    EXPECT_FALSE(screen->favoritesPageGroup().visible);
  }
}

TEST_F(Pages, FavouritesListIsBuiltAnewAtEveryOpening) {
  launch();
  starred(3);
  tap(*screen->taps().favorites);
  tap(favourites->row(3));
  tap(*screen->taps().favoritesCancel);
  session.saved().favourites.erase(session.saved().favourites.begin() + 1);  // "riff 2" unstarred meanwhile
  const Point third = engine::positionInRoot(favourites->row(3).view());
  tap(*screen->taps().favorites);
  ASSERT_EQ(favourites->rowCount(), 2);
  EXPECT_EQ(favourites->row(2).label()->text, "riff 3");
  EXPECT_EQ(selectedRow(), 0);
  EXPECT_FALSE(favourites->selectionBar().visible);
  // Only the new rows are there: a tap where the third row was selects nothing.
  engine::tap(*stage, third.x, third.y);
  EXPECT_EQ(selectedRow(), 0);
  // One list in the page, holding two rows, the end of the content and the bar.
  EXPECT_EQ(favourites->list().content().children().size(), 4u);
}

TEST_F(Pages, ALongFavouritesListScrollsToItsLastRowAndTwoRowsBeyond) {
  launch();
  starred(30);
  tap(*screen->taps().favorites);
  engine::ScrollView& list = favourites->list();
  // Rows 1 to 30 reach 905; two more rows make 965 of content in a view 380 high.
  EXPECT_FLOAT_EQ(list.maxScroll(), 965 - 380);
  // A drag that begins on a row scrolls and selects nothing.
  const Point first = engine::positionInRoot(favourites->row(12).view());
  engine::drag(*stage, first, {first.x, first.y - 300}, 10);
  EXPECT_FLOAT_EQ(list.scrollY(), 300);
  EXPECT_EQ(selectedRow(), 0);
  stage->handle(engine::WheelEvent{160, 200, -1000});
  EXPECT_FLOAT_EQ(list.scrollY(), list.maxScroll());
  // Scrolled to the end, the last row stands two rows above the list's foot and takes taps.
  const Point end = engine::positionInRoot(favourites->row(30).view());
  EXPECT_FLOAT_EQ(end.y + 15, 420 - 60);
  engine::tap(*stage, end.x, end.y);
  EXPECT_EQ(selectedRow(), 30);
  EXPECT_FLOAT_EQ(favourites->selectionBar().y, 30 * 30 - 10);
  EXPECT_TRUE(log.empty());
  // The next opening starts at the top again.
  tap(*screen->taps().favoritesCancel);
  tap(*screen->taps().favorites);
  EXPECT_FLOAT_EQ(favourites->list().scrollY(), 0);
}

}  // namespace
}  // namespace riff::app
