// The main screen's flows end to end on the headless platform: sequences of taps, keys and
// time, and the state each leaves behind.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.h"
#include "support/drawn_tab.h"

namespace riff::app {
namespace {

class FlowTest : public test::AppTest {
 protected:
  // A first-ever launch: no saved state, no alert open or scripted.
  void freshLaunch() {
    app.reset();
    while (platform.dialogs.waiting() > 0) platform.dialogs.answerWaiting(0);
    platform.advance(0);
    platform.dialogs.alerts.clear();
    platform.dialogs.answers.clear();
    platform.dialogs.quitRequested = false;
    std::filesystem::remove_all(platform.folders.documents);
    std::filesystem::create_directories(platform.folders.documents);
    launch();
  }

  // Runs a flow. A step is a control ("create", "back", "forward", "star", "play", "advanced",
  // "favorites", "cancel" for the open page's Cancel), a key ("key escape", "key space", ...),
  // or "wait MS". A control or key step is followed by the 100 ms of a deferred step unless it
  // ends in "&", so that the next step comes at once.
  void run(const std::vector<std::string>& steps) {
    for (std::string step : steps) {
      const bool settle = step.back() != '&';
      if (!settle) step.pop_back();
      const auto& taps = app->screen().taps();
      if (step.rfind("key ", 0) == 0) {
        key(step.substr(4));
      } else if (step.rfind("wait ", 0) == 0) {
        platform.advance(std::stod(step.substr(5)));
        continue;
      } else if (step == "create") {
        tap(taps.create);
      } else if (step == "back") {
        tap(taps.back);
      } else if (step == "forward") {
        tap(taps.forward);
      } else if (step == "star") {
        tap(taps.star);
      } else if (step == "play") {
        tap(taps.play);
      } else if (step == "advanced") {
        tap(taps.advanced);
      } else if (step == "cancel") {
        tap(app->session().page() == Page::advanced ? taps.advancedCancel : taps.favoritesCancel);
      } else {
        FAIL() << "unknown step " << step;
      }
      if (settle) platform.advance(kDeferMs);
    }
  }

  // The red numbers on screen.
  std::vector<int> red() {
    return riff::test::litNumbers(app->screen().tab(), app->screen().tabStyle().highlightColour);
  }
};

std::string describe(const std::vector<std::string>& steps) {
  std::ostringstream out;
  for (const std::string& s : steps) out << '[' << s << ']';
  return out.str();
}

// Where a flow leaves the history and the controls.
struct After {
  int position;  // from 0; -1 for none
  std::size_t historySize;
  Look back, forward;
  StarFace star;
  std::size_t favouritesSaved;  // in the file
  bool quitDialog;              // shown and waiting
};

// The taps, keys and timing of the flows; what each operation does to the history is the
// session's (session_test.cpp).
TEST_F(FlowTest, TapsKeysAndTheOverlayLeaveTheHistoryControlsAndFileThatTheyMust) {
  const Look A = Look::active, G = Look::grey;
  const StarFace E = StarFace::empty, F = StarFace::filled, N = StarFace::grey;
  struct Case {
    std::vector<std::string> steps;
    After after;
  };
  const Case cases[] = {
      // The star's face on screen and the favourites in the file.
      {{"create", "star", "create", "back"}, {0, 2, G, A, F, 1, false}},
      {{"create", "create", "star", "back", "forward"}, {1, 2, A, G, F, 1, false}},
      {{"create", "star", "star"}, {0, 1, G, G, E, 0, false}},
      // The device back key (Escape on the desktop): a step back from the second position
      // on, else the quit dialog.
      {{"key back"}, {-1, 0, G, G, N, 0, true}},
      {{"create", "key escape"}, {0, 1, G, G, E, 0, true}},
      {{"create", "create", "create", "key escape"}, {1, 3, A, A, E, 0, false}},
      {{"create", "create", "create", "key escape", "key back"}, {0, 3, G, A, E, 0, false}},
      {{"create", "create", "create", "key escape", "key back", "key escape"}, {0, 3, G, A, E, 0, true}},
      // The back key is not stopped by the overlay: it queues a step back after the create.
      {{"create", "create", "create&", "key escape"}, {1, 3, A, A, E, 0, false}},
      // Desktop keys act like taps on their controls ...
      {{"key return", "key return", "key left"}, {0, 2, G, A, E, 0, false}},
      {{"key return", "key return", "key left", "key right"}, {1, 2, A, G, E, 0, false}},
      // ... and do nothing when the control is grey, while the overlay is up, on a page, or
      // while the quit dialog is open.
      {{"key left", "key right", "key space"}, {-1, 0, G, G, N, 0, false}},
      {{"create", "key left", "key right"}, {0, 1, G, G, E, 0, false}},
      {{"create&", "key return&", "key space&", "wait 500"}, {0, 1, G, G, E, 0, false}},
      {{"create", "create", "back&", "key left&", "key right&", "wait 500"}, {0, 2, G, A, E, 0, false}},
      {{"create", "advanced", "key return", "key left"}, {0, 1, G, G, E, 0, false}},
      {{"key escape", "key return", "key space"}, {-1, 0, G, G, N, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.steps));
    freshLaunch();
    run(c.steps);
    const After& want = c.after;
    const Session& session = app->session();
    ASSERT_EQ(session.position().has_value(), want.position >= 0);
    if (want.position >= 0) {
      EXPECT_EQ(*session.position(), static_cast<std::size_t>(want.position));
    }
    EXPECT_EQ(session.history().size(), want.historySize);
    const ControlLooks& looks = app->screen().looks();
    EXPECT_EQ(looks.back, want.back);
    EXPECT_EQ(looks.forward, want.forward);
    EXPECT_EQ(looks.star, want.star);
    EXPECT_EQ(imageShown("UI/topstarfilled.png"), want.star == F && session.page() == Page::main);
    EXPECT_EQ(savedFile()["ID"].size(), want.favouritesSaved);
    EXPECT_EQ(savedFile()["notes"].size(), want.favouritesSaved);
    EXPECT_EQ(looks.favorites, want.favouritesSaved > 0 ? A : G);
    EXPECT_EQ(platform.dialogs.openAlerts(), want.quitDialog ? 1u : 0u);
    EXPECT_FALSE(app->screen().blockerShown());
    EXPECT_FALSE(platform.dialogs.quitRequested);
  }
}

TEST_F(FlowTest, TheQuitDialogAsksAndOnlyOkClosesTheApp) {
  for (const int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    freshLaunch();
    platform.dialogs.answers = {answer};
    run({"create", "key escape&"});
    ASSERT_EQ(platform.dialogs.alerts.size(), 1u);
    EXPECT_EQ(platform.dialogs.openAlerts(), 1u);  // open until its answer comes
    run({"key return&"});
    platform.advance(kDeferMs);
    EXPECT_EQ(app->session().position(), 0u);
    const auto& alert = platform.dialogs.alerts[0];
    EXPECT_EQ(alert.title, "Quit");
    EXPECT_EQ(alert.message, "Do you want to quit?");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Cancel", "OK"}));
    EXPECT_EQ(platform.dialogs.openAlerts(), 0u);
    EXPECT_EQ(platform.dialogs.quitRequested, answer == 1);
    // Only the key's release counts; other keys pass by.
    stage->handle(engine::KeyEvent{"escape", engine::KeyEvent::KeyPhase::down});
    EXPECT_EQ(platform.dialogs.alerts.size(), 1u);
    EXPECT_FALSE(stage->handle(engine::KeyEvent{"q", engine::KeyEvent::KeyPhase::up}));
  }
}

TEST_F(FlowTest, TheBackKeyOnAPageLeavesItAndStopsPlayback) {
  launch();
  run({"create", "play", "wait 1000"});
  ASSERT_TRUE(app->session().playing());
  run({"advanced"});
  EXPECT_EQ(app->session().page(), Page::advanced);
  EXPECT_TRUE(app->session().playing());  // a page does not stop playback
  EXPECT_EQ(red().size(), 1u);
  run({"key escape"});
  EXPECT_EQ(app->session().page(), Page::main);
  EXPECT_FALSE(app->session().playing());
  EXPECT_TRUE(red().empty());
  EXPECT_EQ(app->session().position(), 0u);  // no step back
  EXPECT_EQ(platform.dialogs.alerts.size(), 0u);
}

TEST_F(FlowTest, CreatesAfterStepsBackCountFromThePositionOnScreen) {
  launch();
  run({"create", "create", "create", "back", "back", "create"});
  EXPECT_EQ(app->session().position(), 1u);
  // The generator's first creates follow a tour by position: the second one's rhythm is 60,
  // the fourth one's 99.
  EXPECT_EQ(app->generator().style().rhythm, 60);
}

TEST_F(FlowTest, PlayRendersOnceAShownRiffAndLightsItsNumbersUntilTheEnd) {
  launch();
  run({"create"});
  const auto& taps = app->screen().taps();
  const Riff riff = app->session().riff();

  // Play with no audio yet: the overlay while the riff renders.
  tap(taps.play);
  EXPECT_TRUE(app->screen().blockerShown());
  EXPECT_FALSE(taps.create->enabled);
  platform.advance(kDeferMs);
  EXPECT_FALSE(app->screen().blockerShown());
  EXPECT_TRUE(taps.create->enabled);
  EXPECT_TRUE(app->session().playing());
  EXPECT_TRUE(textShown("Stop"));
  EXPECT_TRUE(imageShown("UI/stopicon.png"));
  EXPECT_FALSE(imageShown("UI/playicon.png"));
  const int rendered = segments.calls;
  EXPECT_GT(rendered, 0);
  EXPECT_TRUE(std::filesystem::exists(platform.folders.temporary / "temp.wav"));
  EXPECT_EQ(platform.audio.lines.back(), "load temp.wav -> 1");
  EXPECT_TRUE(red().empty());
  platform.advance(Playback::kStartMs);
  EXPECT_EQ(red(), std::vector<int>{1});
  EXPECT_EQ(platform.audio.lines.back(), "play 1 channel 1 loops 0");

  // Stop, then Play again: no overlay and no second rendering.
  run({"play"});
  EXPECT_FALSE(app->session().playing());
  EXPECT_TRUE(textShown("Play"));
  EXPECT_TRUE(red().empty());
  tap(taps.play);
  EXPECT_FALSE(app->screen().blockerShown());
  platform.advance(kDeferMs);
  EXPECT_EQ(segments.calls, rendered);
  EXPECT_TRUE(app->session().playing());

  // The playback ends by itself: two passes of sixteen beats.
  const double end = Playback::kStartMs + 2 * 16 * 60000.0 / riff.tempo;
  platform.advance(end - 1);
  EXPECT_TRUE(app->session().playing());
  EXPECT_EQ(red(), std::vector<int>{static_cast<int>(riff.events.size())});
  platform.advance(1);
  EXPECT_FALSE(app->session().playing());
  EXPECT_TRUE(textShown("Play"));
  EXPECT_TRUE(imageShown("UI/playicon.png"));
  EXPECT_TRUE(red().empty());
  EXPECT_EQ(platform.timers.count(), 0u);

  // After Back (or any change of riff) the next Play renders again.
  run({"create", "back", "play"});
  EXPECT_GT(segments.calls, rendered);
}

TEST_F(FlowTest, EveryWayOfStoppingLeavesNothingLitAndNothingToFire) {
  struct Case {
    std::vector<std::string> stop;  // after Play's step and `wait`
    double wait;
    bool soundStarted;
  };
  const Case cases[] = {
      {{"play&"}, 2000, true},                // Stop in the middle of the first pass
      {{"create&"}, 2000, true},              // a new riff
      {{"advanced&", "cancel&"}, 50, false},  // leaving a page within the first 100 ms
      {{"advanced&", "key escape&"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.stop));
    freshLaunch();
    run({"create", "create", "play"});
    platform.audio.lines.clear();
    platform.advance(c.wait);
    run(c.stop);
    platform.advance(kDeferMs);  // the stop's own step, when it has one
    EXPECT_FALSE(app->session().playing());
    EXPECT_TRUE(red().empty());
    const auto plays = [this] {
      return std::count_if(platform.audio.lines.begin(), platform.audio.lines.end(),
                           [](const std::string& line) { return line.rfind("play ", 0) == 0; });
    };
    EXPECT_EQ(plays(), c.soundStarted ? 1 : 0);
    const std::vector<std::string> lines = platform.audio.lines;
    platform.advance(30000);
    EXPECT_TRUE(red().empty());
    EXPECT_EQ(platform.audio.lines, lines);  // no sound after the stop
    EXPECT_FALSE(app->session().playing());
    EXPECT_TRUE(textShown("Play"));
    EXPECT_EQ(platform.timers.count(), 0u);
  }
}

TEST_F(FlowTest, SpaceIsPlayAndStop) {
  launch();
  run({"key return", "key space", "wait 500"});
  EXPECT_TRUE(app->session().playing());
  EXPECT_EQ(red().size(), 1u);
  run({"key space"});
  EXPECT_FALSE(app->session().playing());
  EXPECT_TRUE(red().empty());
}

TEST_F(FlowTest, StarringAndUnstarringLeavesTheSavedFileAsItWasApartFromTheBootCount) {
  launch();
  launch();  // a later launch: the boot count in memory is ahead of the file
  nlohmann::json before = savedFile();
  run({"create", "star"});
  EXPECT_EQ(savedFile()["ID"], nlohmann::json::array({app->session().id()}));
  EXPECT_EQ(riffFromJson(savedFile()["notes"][0]), app->session().riff());
  EXPECT_TRUE(imageShown("UI/bottomstaricon.png"));
  run({"star"});
  nlohmann::json after = savedFile();
  EXPECT_EQ(after["totalNumberOfBoots"], 2);
  before.erase("totalNumberOfBoots");
  after.erase("totalNumberOfBoots");
  EXPECT_EQ(after, before);
  EXPECT_EQ(app->screen().looks().favorites, Look::grey);  // the last favourite went
  EXPECT_TRUE(imageShown("UI/bottomstargrey.png"));
}

// A later launch with two favourites saved, made on the first launch.
class FavouriteLoadTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    launch();
    run({"create", "star", "create", "star"});
    ids = {app->session().history()[0].id, app->session().history()[1].id};
    riffs = {app->session().history()[0].riff, app->session().history()[1].riff};
    ASSERT_NE(ids[0], ids[1]);
    launch("linux", 8);  // another seed: riffs and IDs of its own
  }
  std::vector<std::string> ids;
  std::vector<Riff> riffs;
};

// What a load puts in the history is the session's; here the screen that shows it.
TEST_F(FavouriteLoadTest, ALoadAsTheFirstActionDrawsTheRiffWithTheStarFilledAndPlayActive) {
  EXPECT_EQ(app->screen().looks().play, Look::grey);
  ASSERT_TRUE(app->loadFavourite(1));
  EXPECT_EQ(app->session().riff(), riffs[1]);
  const ControlLooks& looks = app->screen().looks();
  EXPECT_EQ(looks.star, StarFace::filled);
  EXPECT_TRUE(imageShown("UI/topstarfilled.png"));
  EXPECT_EQ(looks.play, Look::active);
  EXPECT_EQ(looks.back, Look::grey);
  EXPECT_EQ(looks.forward, Look::grey);
  EXPECT_TRUE(
      riff::test::hasDrawn(app->screen().tab(), static_cast<int>(riffs[1].events.size()), &TabEvent::number));

  // A second riff: Back and Forward work between the two, Play stays active.
  run({"create", "back"});
  EXPECT_EQ(app->session().riff(), riffs[1]);
  EXPECT_EQ(app->screen().looks().star, StarFace::filled);
  EXPECT_EQ(app->screen().looks().play, Look::active);
  run({"forward"});
  EXPECT_EQ(app->screen().looks().star, StarFace::empty);
  EXPECT_EQ(app->screen().looks().play, Look::active);
}

TEST_F(FavouriteLoadTest, ALoadStopsPlaybackAndNeedsANewRendering) {
  run({"create", "create", "create", "back", "back", "play", "wait 500"});
  ASSERT_TRUE(app->session().playing());
  const int rendered = segments.calls;
  ASSERT_TRUE(app->loadFavourite(0));
  EXPECT_FALSE(app->session().playing());
  EXPECT_TRUE(red().empty());
  EXPECT_TRUE(textShown("Play"));
  run({"play"});
  EXPECT_GT(segments.calls, rendered);
}

TEST_F(FavouriteLoadTest, UnstarringALoadedFavouriteRemovesItFromTheSavedFile) {
  ASSERT_TRUE(app->loadFavourite(0));
  run({"star"});
  EXPECT_EQ(savedFile()["ID"], nlohmann::json::array({ids[1]}));
  EXPECT_EQ(riffFromJson(savedFile()["notes"][0]), riffs[1]);
  EXPECT_EQ(app->screen().looks().favorites, Look::active);
}

TEST_F(FavouriteLoadTest, OkOnTheFavouritesPageLoadsTheSelectedRiffOrNoneAndWritesTheFile) {
  struct Case {
    int selected;          // the row tapped, from 1; 0 for none
    std::size_t position;  // after a Create and the OK
  };
  for (const Case& c : {Case{0, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.selected);
    launch("linux", 8);
    std::filesystem::remove(platform.folders.documents / "saveTable.json");
    run({"create", "play", "wait 500"});
    const Riff created = app->session().riff();
    const int rendered = segments.calls;
    app->openPage(Page::favourites);
    if (c.selected != 0) tap(&app->favouritesPage().row(c.selected));
    app->screen().onFavoritesOk();
    EXPECT_EQ(app->session().page(), Page::main);
    EXPECT_FALSE(app->session().playing());
    EXPECT_EQ(app->session().position(), c.position);
    EXPECT_EQ(app->session().riff(), c.selected == 0 ? created : riffs[1]);
    EXPECT_EQ(app->screen().looks().star, c.selected == 0 ? StarFace::empty : StarFace::filled);
    EXPECT_EQ(savedFile()["ID"], nlohmann::json(ids));  // written either way
    run({"play"});
    EXPECT_GT(segments.calls, rendered);  // the audio is rendered again
  }
}

}  // namespace
}  // namespace riff::app
