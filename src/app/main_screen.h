// The main screen: the top bar (Back, Forward, Share on Android or Export on the desktop, star),
// the scrolling tab view, the bottom bar (Create, Play, Favorites, Advanced), the MIDI failure
// image, a short notice and the busy overlay.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// The practice strip's texts under the top bar (the desktop's): the tempo control's bpm, the
// practice settings switched on, the riff's own tempo and scale, and its style values.
struct PracticeTexts {
  bool loop = false;
  std::string tempo;  // "120 bpm"
  std::string flags;  // "trainer click count-in drums bar 2", those on
  std::string riff;   // "Riff: 180 bpm · Phrygian Dominant"
  std::string style;  // "Diff 50 · Char 30 · Rhythm 70 · Rep 40 · Texture 20", or that they are not known
  // The tuning played in ("Drop C"), or how far its sound is recorded; at the right of the riff's
  // line.
  std::string tuning;

  bool operator==(const PracticeTexts&) const = default;
};
// The texts for the riff on screen (nothing about a riff for the placeholder), played in `tuning`.
PracticeTexts practiceTexts(const Practice& practice, const Riff& riff,
                            const std::optional<StyleValues>& style, const Tuning& tuning = eStandard());

// A tuning as the status line names it: a named tuning's name in words ("E standard", "Drop C#",
// "7-string drop A"), another tuning's notes.
std::string tuningLabel(const Tuning& tuning);

class MainScreen {
 public:
  MainScreen(engine::Stage& stage, const VisibleArea& area, bool android, const Strings& strings);
  ~MainScreen();
  MainScreen(const MainScreen&) = delete;
  MainScreen& operator=(const MainScreen&) = delete;

  // What the controls do (set by the app).
  std::function<void()> onCreate, onPlay, onBack, onForward, onStar, onShare, onFavorites, onAdvanced;
  // What the practice strip's Loop, slower (-), faster (+) and bpm (back to the riff's own
  // tempo) do (set by the app).
  std::function<void()> onLoop, onSlower, onFaster, onTempoReset;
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
  // Draws a riff's tablature into the tab view, or the empty staves alone for the placeholder,
  // for the guitar of tuning().
  void drawRiff(const Riff& riff);
  // The guitar the tab is drawn for: E standard until set. Setting another tuning draws the riff
  // on the tab anew for it (its lines, frets and names), each number in the colour it had, at
  // the same scroll offset as far as the new tab's height allows; a new layout keeps it. Setting
  // the tuning already drawn does nothing.
  void setTuning(const Tuning& tuning);
  const Tuning& tuning() const { return tuning_; }

  // Shows the practice strip's texts and the Loop control lit while the loop is on; nothing
  // without the strip (Android).
  void showPractice(const PracticeTexts& texts);
  const PracticeTexts& practiceShown() const { return practice_; }
  bool hasPracticeStrip() const { return !android_; }
  // The height of the practice strip between the top bar and the tab view: 0 on Android.
  float practiceStripHeight() const;

  // Scrolls the tab view, when event k's number (from 1) is not wholly in view, so that the top
  // of its row of staves comes to the top of the view.
  void keepInView(int event);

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
    // The practice strip's (null without it).
    engine::Button *loop, *slower, *faster, *tempo;
  };
  const Taps& taps() const { return taps_; }

 private:
  struct Faces;
  // Fills the groups with everything but the tab view, for area_.
  void build();
  // The practice strip below the top bar, from `y` down.
  void buildPracticeStrip(float y);
  void buildPracticeTaps(float y);
  // A new, empty tab view for area_, behind the bars.
  void makeTabView();
  // Replaces the tab view by what `remake` makes and draws the riff on it again, every number
  // keeping its colour (a lit number stays lit) and the view its scroll.
  void remakeTabView(const std::function<void()>& remake);
  // The top of the tab view, under the top bar and the practice strip.
  float tabViewTop() const;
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
  Tuning tuning_;
  std::optional<Riff> drawn_;  // the riff on the tab, for a new layout
  engine::Image* midiWarning_;
  engine::Rect* noticeBand_;
  engine::Text* noticeText_;
  ControlLooks looks_;
  PracticeTexts practice_;
  struct PracticeStrip {
    engine::Rect* loopBox = nullptr;
    engine::Text *loop = nullptr, *tempo = nullptr, *flags = nullptr, *riff = nullptr, *style = nullptr,
                 *tuning = nullptr;
    bool oneRow = false;  // every text on the first row, one after another
  } strip_;
  bool enabled_ = true;
  const Strings& strings_;
};

}  // namespace riff::app
