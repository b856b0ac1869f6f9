// The main screen: the top bar (Back, Forward, Share on Android or Export on the desktop, star),
// the scrolling tab view, the bottom bar (Create, Play, Favorites, Advanced), the MIDI failure
// image, a short notice and the busy overlay.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/controls.h"
#include "app/screen_style.h"
#include "app/session.h"
#include "app/tab_drawing.h"
#include "engine/widgets.h"

namespace riff::app {

// The visible area in content units: its top-left corner (negative where letterboxing shows
// more than the 320 by 480 content area), its size, and the top of the safe area below it.
struct VisibleArea {
  float left = 0, top = 0, width = 320, height = 480;
  float safeTop = 0;
};

class MainScreen {
 public:
  MainScreen(engine::Stage& stage, const VisibleArea& area, bool android, const Strings& strings);
  ~MainScreen();
  MainScreen(const MainScreen&) = delete;
  MainScreen& operator=(const MainScreen&) = delete;

  // What the controls do (set by the app).
  std::function<void()> onCreate, onPlay, onBack, onForward, onStar, onShare, onFavorites, onAdvanced;
  // What the two pages' back arrows, Cancel and OK do (set by the app).
  std::function<void()> onAdvancedBack, onAdvancedCancel, onAdvancedOk;
  std::function<void()> onFavoritesBack, onFavoritesCancel, onFavoritesOk;

  // Lays the screen out anew for another visible area: the bars, the controls, the tab view,
  // the busy overlay, the MIDI failure image and both pages' bars. What the user sees stays as
  // it was: the controls' looks and enabled state, the overlay, the page shown, the riff on
  // the tab (drawn anew into the same tab(), each number in the colour it had, so a playback
  // under way lights the new numbers), the tab's scroll offset. The widgets are made anew, so
  // taps() change. Destroy the pages built into the page groups first: their groups are
  // emptied.
  void setVisibleArea(const VisibleArea& area);
  const VisibleArea& visibleArea() const { return area_; }

  // Replaces the tab view by a new, empty one and hides the two pages.
  void createScrollView();
  // Draws a riff's tablature into the tab view, or the empty staves alone for the placeholder.
  void drawRiff(const Riff& riff);

  // Shows the controls' looks: faces and tap areas. Off Android, Share's place holds Export,
  // active while Play is (there is a riff) and grey before.
  void apply(const ControlLooks& looks);
  const ControlLooks& looks() const { return looks_; }
  // Disables or enables the seven main controls' tap areas.
  void enableAllButtons(bool enabled);
  void showBlocker(bool shown);
  bool blockerShown() const;

  engine::Group& topBarGroup() { return *topBar_; }
  engine::Group& bottomBarGroup() { return *bottomBar_; }
  engine::Group& advancedPageGroup() { return *advancedPage_; }
  engine::Group& favoritesPageGroup() { return *favoritesPage_; }
  engine::ScrollView& tabView() { return *tabView_; }
  TabObjects& tab() { return tab_; }
  const TabStyle& tabStyle() const { return tabStyle_; }
  engine::Image& midiWarning() { return *midiWarning_; }
  // A line of text on a dark band above the bottom bar, taking no touch; kept by a new layout.
  void showNotice(const std::string& text);
  void hideNotice();
  // The notice's text while it is shown; nothing otherwise.
  std::optional<std::string> notice() const;

  // Shows a page in place of the main screen's bars, or the bars again (Page::main).
  void showPage(Page page);

  // The tap areas, for the app and the tests.
  struct Taps {
    engine::Button *back, *forward, *share, *star, *create, *play, *favorites, *advanced, *blocker;
    engine::Button *advancedBack, *advancedCancel, *advancedOk;
    engine::Button *favoritesBack, *favoritesCancel, *favoritesOk;
  };
  const Taps& taps() const { return taps_; }

 private:
  struct Faces;
  // Fills the groups with everything but the tab view, for area_.
  void build();
  // A new, empty tab view for area_, behind the bars.
  void makeTabView();
  void draw(const Riff& riff);
  engine::Button* makeTap(engine::Group& group, float x, float y, float width, float height,
                          std::function<void()> MainScreen::*handler);
  // The top bar with its back arrow and title, and the bottom bar of Cancel and OK, of a page.
  void buildPage(engine::Group& page, const char* title, engine::Button*& back, engine::Button*& cancel,
                 engine::Button*& ok, std::function<void()> MainScreen::*backHandler,
                 std::function<void()> MainScreen::*cancelHandler,
                 std::function<void()> MainScreen::*okHandler);
  engine::Stage& stage_;
  VisibleArea area_;
  bool android_;
  engine::Rect* background_;
  engine::Group* topBar_;
  engine::Group* bottomBar_;
  engine::Group* advancedPage_;
  engine::Group* favoritesPage_;
  std::unique_ptr<Faces> faces_;
  std::vector<std::unique_ptr<engine::Button>> buttons_;
  Taps taps_{};
  std::unique_ptr<engine::ScrollView> tabView_;
  TabStyle tabStyle_;
  TabObjects tab_;
  std::optional<Riff> drawn_;  // the riff on the tab, for a new layout
  engine::Image* midiWarning_;
  engine::Rect* noticeBand_;
  engine::Text* noticeText_;
  ControlLooks looks_;
  bool enabled_ = true;
  const Strings& strings_;
};

}  // namespace riff::app
