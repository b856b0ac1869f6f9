// The session model alone, without a stage or a platform: the history and its positions, the
// looks of Back, Forward and the star, favourites loaded and riffs pasted as new positions, the
// back key's quit rule, the play state, the pages and what OK and Cancel keep.
#include "app/session.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace riff::app {
namespace {

constexpr Look A = Look::active, G = Look::grey;
constexpr StarFace E = StarFace::empty, F = StarFace::filled, N = StarFace::grey;

// Riff n: sixteen beats of one note, told apart by its note.
Riff riffNumber(int n) {
  return Riff{std::vector<NoteEvent>(kBeats, {static_cast<Code>(40 + n), kQuarter}), 180};
}

// Two favourites, "fav 1" holding riff 101 and "fav 2" riff 102, with a chord table slot each.
SavedState twoFavourites() {
  SavedState saved;
  saved.favourites = {{"fav 1", riffNumber(101)}, {"fav 2", riffNumber(102)}};
  saved.chords = nlohmann::json::array({"chords 1", "chords 2"});
  return saved;
}

// Drives a session as the app does, recording what the changes asked for.
struct Driver {
  explicit Driver(Session start = {}) : session(std::move(start)) {}

  Session session;
  int creates = 0;
  int saves = 0;
  int newIds = 0;
  int tuningChanges = 0;
  Tuning keptTuning;  // what the app's settings hold, written at each saveSettings
  Change last;

  void apply(const Change& change) {
    last = change;
    if (change.tuningChanged) ++tuningChanges;
    if (change.saveSettings) keptTuning = session.tuning();
    if (change.save) {
      ++saves;
      if (change.favouritesControl) session.refreshFavouritesControl();
    }
  }

  // A step: "create" (riff n for the n-th create, ID "riff n"), "back", "forward", "star",
  // "load K" (favourite K from 0), "paste N" (riff N), "play", "rendered", "render fails",
  // "ended", "open advanced", "open favourites", "leave", "switch I" (flips slider I's switch),
  // "slide I V", "ok", "cancel", "row K" (a tap on favourites row K from 0), "favourites ok",
  // "relaunch" (a later launch with what was saved); the practice keys "L", "T", "M", "K", "D",
  // "[", "]", "=" and "bar N"; "create 120" (the next create's riff at 120 bpm); "tuning S"
  // (the Advanced page's selector stepped S places), "paste N NAME" (riff N in tuning NAME).
  void run(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      std::istringstream words(step);
      std::string verb;
      words >> verb;
      std::size_t i = 0;
      int value = 0;
      if (step == "create" || step == "create 120") {
        ++creates;
        Riff riff = riffNumber(creates);
        if (step == "create 120") riff.tempo = 120;
        apply(session.create(riff, "riff " + std::to_string(creates)));
      } else if (step == "back") {
        apply(session.back());
      } else if (step == "forward") {
        apply(session.forward());
      } else if (step == "star") {
        apply(session.toggleStar());
      } else if (verb == "load" && words >> i) {
        const std::optional<Change> change = session.loadFavourite(i);
        ASSERT_TRUE(change) << step;
        apply(*change);
      } else if (verb == "paste" && words >> value) {
        std::string name = "e-standard";
        words >> name;
        apply(session.paste(
            riffNumber(value), [this] { return "new " + std::to_string(++newIds); },
            *parseTuning(name).tuning));
      } else if (verb == "tuning" && words >> value) {
        session.stepTuning(value);
      } else if (step == "play") {
        apply(session.playOrStop());
      } else if (step == "rendered" || step == "render fails") {
        session.audioRendered(step == "rendered");
      } else if (step == "ended") {
        session.playbackEnded();
      } else if (step == "open advanced") {
        apply(session.openPage(Page::advanced));
      } else if (step == "open favourites") {
        apply(session.openPage(Page::favourites));
      } else if (step == "leave") {
        apply(session.leavePage());
      } else if (verb == "switch" && words >> i) {
        session.setSwitch(i, !session.advanced().on[i]);
      } else if (verb == "slide" && words >> i >> value) {
        session.setPosition(i, value);
      } else if (step == "ok") {
        apply(session.advancedOk());
      } else if (step == "cancel") {
        apply(session.advancedCancel());
      } else if (verb == "row" && words >> i) {
        session.tapFavouriteRow(i);
      } else if (step == "favourites ok") {
        apply(session.favouritesOk());
      } else if (step == "L") {
        apply(session.toggleLoop());
      } else if (step == "T") {
        apply(session.toggleTrainer());
      } else if (step == "M") {
        apply(session.toggleClick());
      } else if (step == "K") {
        apply(session.toggleCountIn());
      } else if (step == "D") {
        apply(session.toggleDrummer());
      } else if (step == "[" || step == "]") {
        apply(session.stepTempo(step == "[" ? -1 : 1));
      } else if (step == "=") {
        apply(session.resetTempo());
      } else if (verb == "bar" && words >> value) {
        const std::optional<Change> change = session.chooseBar(value);
        ASSERT_TRUE(change) << step;
        apply(*change);
      } else if (step == "relaunch") {
        session = Session(session.saved(), false, false);
        session.startWithTuning(keptTuning);
      } else {
        FAIL() << "unknown step " << step;
      }
    }
  }
};

std::string describe(const std::vector<std::string>& steps) {
  std::string out;
  for (const std::string& s : steps) out += '[' + s + ']';
  return out;
}

TEST(Session, HistoryPositionsAndTheLooksOfBackForwardAndTheStarFollowEachStep) {
  struct Case {
    std::vector<std::string> steps;
    int position;  // from 0; -1 for none
    std::size_t size;
    int riff;  // the create whose riff is on screen; 0 for the placeholder
    Look back, forward;
    StarFace star;
    std::size_t favourites;
  };
  const Case cases[] = {
      {{}, -1, 0, 0, G, G, N, 0},
      {{"create"}, 0, 1, 1, G, G, E, 0},
      {{"create", "create"}, 1, 2, 2, A, G, E, 0},
      // A create after a step back drops the riffs after the one on screen.
      {{"create", "create", "back", "create"}, 1, 2, 3, A, G, E, 0},
      {{"create", "create", "back", "create", "forward"}, 1, 2, 3, A, G, E, 0},
      {{"create", "create", "create", "back", "back"}, 0, 3, 1, G, A, E, 0},
      {{"create", "create", "create", "back", "back", "forward"}, 1, 3, 2, A, A, E, 0},
      {{"create", "create", "create", "back", "back", "forward", "forward"}, 2, 3, 3, A, G, E, 0},
      // At either end Back and Forward stay where they are.
      {{"create", "back"}, 0, 1, 1, G, G, E, 0},
      {{"create", "create", "forward"}, 1, 2, 2, A, G, E, 0},
      // Back onto a favourite shows the filled star, onto another riff the empty one.
      {{"create", "star"}, 0, 1, 1, G, G, F, 1},
      {{"create", "star", "create"}, 1, 2, 2, A, G, E, 1},
      {{"create", "star", "create", "back"}, 0, 2, 1, G, A, F, 1},
      {{"create", "create", "star", "back"}, 0, 2, 1, G, A, E, 1},
      {{"create", "create", "star", "back", "forward"}, 1, 2, 2, A, G, F, 1},
      {{"create", "star", "star"}, 0, 1, 1, G, G, E, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.steps));
    Driver d;
    d.run(c.steps);
    const Session& s = d.session;
    ASSERT_EQ(s.position().has_value(), c.position >= 0);
    if (c.position >= 0) {
      EXPECT_EQ(*s.position(), static_cast<std::size_t>(c.position));
      EXPECT_EQ(s.riff(), s.history()[*s.position()].riff);
    }
    EXPECT_EQ(s.history().size(), c.size);
    EXPECT_EQ(s.riff(), c.riff == 0 ? placeholderRiff() : riffNumber(c.riff));
    EXPECT_EQ(s.id(), c.riff == 0 ? "" : "riff " + std::to_string(c.riff));
    EXPECT_EQ(s.justBooted(), c.riff == 0);
    EXPECT_EQ(s.looks().back, c.back);
    EXPECT_EQ(s.looks().forward, c.forward);
    EXPECT_EQ(s.looks().star, c.star);
    EXPECT_EQ(s.saved().favourites.size(), c.favourites);
    // Favorites is active while there are favourites, once the star's save is done.
    if (!c.steps.empty() && c.steps.back() == "star") {
      EXPECT_EQ(s.looks().favorites, c.favourites > 0 ? A : G);
    }
    // The position the next Create fills, from 1: the generator's tour follows it.
    EXPECT_EQ(s.nextCreateNumber(), c.position + 2);
  }
}

TEST(Session, EachStepThatShowsAnotherRiffSaysSoAndStopsPlayback) {
  struct Case {
    std::vector<std::string> before;
    std::string step;
    bool riffShown;
  };
  const Case cases[] = {
      {{}, "create", true},
      {{"create", "create"}, "back", true},
      {{"create"}, "back", false},  // nothing to go back to
      {{"create", "create", "back"}, "forward", true},
      {{"create"}, "forward", false},
      {{"create"}, "paste 9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.before) + c.step);
    Driver d;
    d.run(c.before);
    d.run({"play", "rendered"});
    ASSERT_TRUE(d.session.playing());
    d.run({c.step});
    EXPECT_EQ(d.last.riffShown, c.riffShown);
    EXPECT_TRUE(d.last.stopPlayback);
    EXPECT_FALSE(d.session.playing());
    EXPECT_FALSE(d.session.audioReady());  // the next Play renders again
    EXPECT_FALSE(d.session.looks().playShowsStop);
    EXPECT_EQ(d.saves, 0);
  }
}

TEST(Session, TheBackKeyGoesBackFromTheSecondPositionOnAsksToQuitBeforeItAndLeavesAPage) {
  using K = BackKeyAction;
  struct Case {
    std::vector<std::string> steps;
    BackKeyAction action;
  };
  const Case cases[] = {
      {{}, K::askToQuit},
      {{"create"}, K::askToQuit},
      {{"create", "create"}, K::goBack},
      {{"create", "create", "back"}, K::askToQuit},
      {{"create", "create", "create", "back"}, K::goBack},
      {{"open advanced"}, K::leavePage},
      {{"create", "create", "open favourites"}, K::leavePage},
      {{"create", "create", "open advanced", "leave"}, K::goBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.steps));
    Driver d;
    d.run(c.steps);
    EXPECT_EQ(d.session.backKeyAction(), c.action);
  }
}

TEST(Session, PlayRendersOnlyARiffNotRenderedYetAndEveryWayOfStoppingEndsThePlayState) {
  struct Step {
    std::string step;
    bool playing;
    bool start, render, stop;  // what the step's change asked for
  };
  const Step steps[] = {
      {"create", false, false, false, true},
      {"play", true, true, true, false},
      {"rendered", true, true, true, false},
      {"play", false, false, false, true},  // Stop
      {"play", true, true, false, false},   // rendered already
      {"ended", false, true, false, false},
      {"play", true, true, false, false},
      {"open advanced", true, false, false, false},  // a page does not stop playback
      {"leave", false, false, false, true},          // leaving it does
      {"play", true, true, false, false},
      {"create", false, false, false, true},
      {"play", true, true, true, false},
      {"render fails", true, true, true, false},
      {"play", false, false, false, true},
      {"play", true, true, true, false},  // what could not be rendered is rendered again
  };
  Driver d;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.step);
    d.run({s.step});
    EXPECT_EQ(d.session.playing(), s.playing);
    EXPECT_EQ(d.session.looks().playShowsStop, s.playing);
    EXPECT_EQ(d.last.startPlayback, s.start);
    EXPECT_EQ(d.last.renderAudio, s.render);
    EXPECT_EQ(d.last.stopPlayback, s.stop);
  }
}

TEST(Session, PagesOpenAndLeave) {
  Driver d;
  d.run({"create", "open favourites"});
  EXPECT_EQ(d.session.page(), Page::favourites);
  EXPECT_TRUE(d.last.pageChanged);
  d.run({"leave"});
  EXPECT_EQ(d.session.page(), Page::main);
  EXPECT_TRUE(d.last.pageChanged);
  d.run({"open advanced", "cancel"});
  EXPECT_EQ(d.session.page(), Page::main);
  EXPECT_TRUE(d.last.pageChanged);
  EXPECT_EQ(d.saves, 0);
}

TEST(Session, AdvancedChangesAreKeptPutBackOrSavedByHowThePageIsLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    PerSlider<int> positions;  // in use, as a create reads them
    PerSlider<bool> on;
    PerSlider<int> saved;  // the sliders' starting values
    int saves;
  };
  const PerSlider<int> fifty{50, 50, 50, 50, 50};
  const PerSlider<bool> off{};
  const Case cases[] = {
      {"a first launch", {}, fifty, off, fifty, 0},
      {"switch on, move, Cancel (or the back arrow)",
       {"open advanced", "switch 2", "slide 2 80", "cancel"},
       fifty,
       off,
       fifty,
       0},
      {"switch on, move, OK",
       {"open advanced", "switch 1", "slide 1 80", "ok"},
       {50, 80, 50, 50, 50},
       {false, true, false, false, false},
       {50, 80, 50, 50, 50},
       1},
      {"OK, then a relaunch: the new position, switched off",
       {"open advanced", "switch 1", "slide 1 80", "ok", "relaunch"},
       {50, 80, 50, 50, 50},
       off,
       {50, 80, 50, 50, 50},
       1},
      {"the device's back key keeps the changes without saving",
       {"open advanced", "switch 3", "slide 3 20", "leave"},
       {50, 50, 50, 20, 50},
       {false, false, false, true, false},
       fifty,
       0},
      {"after the device's back key a relaunch brings the last OK back",
       {"open advanced", "switch 0", "slide 0 30", "ok", "open advanced", "slide 0 90", "leave", "relaunch"},
       {30, 50, 50, 50, 50},
       off,
       {30, 50, 50, 50, 50},
       1},
      {"OK saves the positions of switched-off sliders",
       {"open advanced", "switch 4", "slide 4 10", "switch 4", "ok"},
       {50, 50, 50, 50, 10},
       off,
       {50, 50, 50, 50, 10},
       1},
      {"Cancel puts back what the page showed when it opened",
       {"open advanced", "switch 0", "slide 0 70", "leave", "open advanced", "slide 0 20", "switch 0",
        "switch 2", "cancel"},
       {70, 50, 50, 50, 50},
       {true, false, false, false, false},
       fifty,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.run(c.steps);
    const Session& s = d.session;
    EXPECT_EQ(s.page(), Page::main);
    EXPECT_EQ(s.advanced().positions, c.positions);
    EXPECT_EQ(s.advanced().on, c.on);
    EXPECT_EQ(s.saved().sliderStartingValues, c.saved);
    EXPECT_EQ(d.saves, c.saves);
    for (std::size_t i = 0; i < kSliderCount; ++i) {
      EXPECT_EQ(s.sliders()[i].position, c.positions[i]) << i;
      EXPECT_EQ(s.sliders()[i].on, c.on[i]) << i;
    }
  }
}

// The tuning follows the sliders' rules: it applies as the page is left keeping it, Cancel puts it
// back, and OK keeps it for the next launch; a pasted code of another tuning switches to it.
TEST(Session, TheTuningIsChosenOnTheAdvancedPageAndFollowsAPastedCode) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* tuning;  // in use at the end
    int changes;         // how many changes said tuningChanged
    const char* kept;    // what the app's settings hold
  };
  const Case cases[] = {
      {"a first launch", {}, "e-standard", 0, "e-standard"},
      {"stepped on twice, OK",
       {"open advanced", "tuning 1", "tuning 1", "ok"},
       "d-standard",
       1,
       "d-standard"},
      {"stepped back from the first: round to the last",
       {"open advanced", "tuning -1", "ok"},
       "8-string",
       1,
       "8-string"},
      {"round from the last to the first",
       {"open advanced", "tuning -1", "ok", "open advanced", "tuning 1", "ok"},
       "e-standard",
       2,
       "e-standard"},
      {"stepped there and back, OK: no change, but the choice is kept",
       {"open advanced", "tuning 3", "tuning -3", "ok"},
       "e-standard",
       0,
       "e-standard"},
      {"Cancel puts it back", {"open advanced", "tuning 8", "cancel"}, "e-standard", 0, "e-standard"},
      {"the device's back key keeps it without saving",
       {"open advanced", "tuning 8", "leave"},
       "drop-c",
       1,
       "e-standard"},
      {"OK, relaunch: kept", {"open advanced", "tuning 8", "ok", "relaunch"}, "drop-c", 1, "drop-c"},
      {"a code of another tuning switches to it and keeps it",
       {"create", "paste 7 7-string"},
       "7-string",
       1,
       "7-string"},
      {"a code of the tuning in use changes nothing",
       {"open advanced", "tuning 8", "ok", "create", "paste 7 drop-c"},
       "drop-c",
       1,
       "drop-c"},
      {"an old code (E standard) switches back",
       {"open advanced", "tuning 8", "ok", "paste 7"},
       "e-standard",
       2,
       "e-standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.run(c.steps);
    EXPECT_EQ(d.session.page(), Page::main);
    EXPECT_EQ(d.session.tuning().name(), c.tuning);
    EXPECT_EQ(d.tuningChanges, c.changes);
    EXPECT_EQ(d.keptTuning.name(), c.kept);
  }
}

TEST(Session, ATuningNotAmongTheNamedOnesStepsToTheFirstOrTheLast) {
  for (const auto& [steps, expected] : {std::pair{1, "e-standard"}, std::pair{-1, "8-string"}}) {
    Session session;
    session.startWithTuning(*parseTuning("C2 G2 C3 F3 A3 D4 G4").tuning);
    ASSERT_EQ(session.tuning().strings(), 7);
    session.stepTuning(steps);
    EXPECT_EQ(session.tuning().name(), expected);
  }
}

// A change of tuning renders the riff's audio again: the file rendered was of the other tuning.
TEST(Session, LeavingTheAdvancedPageInAnotherTuningRendersAgain) {
  Driver d;
  d.run({"create", "play", "rendered", "open advanced", "tuning 8", "ok"});
  EXPECT_FALSE(d.session.audioReady());
  d.run({"play"});
  EXPECT_TRUE(d.last.renderAudio);
}

TEST(Session, LoadingAFavouriteIsANewPositionAfterTheOneOnScreenWithItsIdAndTheStarFilled) {
  struct Case {
    std::vector<std::string> steps;
    std::size_t position, size;
    std::string id;
    Look back;
  };
  const Case cases[] = {
      // As the first action: position 0, Back grey.
      {{"load 1"}, 0, 1, "fav 2", G},
      // The riffs after the one on screen go, as after a Create.
      {{"create", "create", "create", "back", "back", "load 0"}, 1, 2, "fav 1", A},
      // The same favourite twice: two positions with one ID, both starred.
      {{"load 0", "load 0"}, 1, 2, "fav 1", A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.steps));
    Driver d(Session(twoFavourites(), false, false));
    d.run(c.steps);
    const Session& s = d.session;
    ASSERT_EQ(s.position(), c.position);
    EXPECT_EQ(s.history().size(), c.size);
    EXPECT_EQ(s.id(), c.id);
    EXPECT_EQ(s.riff(), riffNumber(c.id == "fav 1" ? 101 : 102));
    EXPECT_FALSE(s.justBooted());
    EXPECT_EQ(s.looks().star, F);
    EXPECT_EQ(s.looks().back, c.back);
    EXPECT_EQ(s.looks().forward, G);
    EXPECT_EQ(s.looks().play, A);
    EXPECT_TRUE(d.last.riffShown);
    EXPECT_TRUE(d.last.stopPlayback);
    EXPECT_EQ(d.saves, 0);  // the caller saves
  }
  Driver d(Session(twoFavourites(), false, false));
  d.run({"load 0", "load 0", "create", "back"});
  EXPECT_EQ(d.session.looks().star, F);
  d.run({"back"});
  EXPECT_EQ(d.session.looks().star, F);
}

TEST(Session, AFavouriteOutOfRangeLoadsNothing) {
  Driver d(Session(twoFavourites(), false, false));
  d.run({"create"});
  const Session before = d.session;
  EXPECT_FALSE(d.session.loadFavourite(2));
  EXPECT_EQ(d.session.history(), before.history());
  EXPECT_EQ(d.session.position(), before.position());
  EXPECT_EQ(d.session.looks(), before.looks());
}

TEST(Session, UnstarringALoadedFavouriteTakesItAndItsChordSlotOut) {
  Driver d(Session(twoFavourites(), false, false));
  d.run({"load 0", "star"});
  EXPECT_EQ(d.session.saved().favourites, (std::vector<Favourite>{{"fav 2", riffNumber(102)}}));
  EXPECT_EQ(d.session.saved().chords, nlohmann::json::array({"chords 2"}));
  EXPECT_EQ(d.session.looks().star, E);
  EXPECT_EQ(d.session.looks().favorites, A);
  EXPECT_EQ(d.saves, 1);
  // Starred again it comes back last, under the same ID.
  d.run({"star"});
  EXPECT_EQ(d.session.saved().favourites.back(), (Favourite{"fav 1", riffNumber(101)}));
}

TEST(Session, APastedRiffIsANewPositionAndAFavouritesRiffKeepsItsId) {
  struct Case {
    int riff;
    std::string id;
    StarFace star;
    int newIds;
  };
  for (const Case& c : {Case{102, "fav 2", F, 0}, Case{7, "new 1", E, 1}}) {
    SCOPED_TRACE(c.riff);
    Driver d(Session(twoFavourites(), false, false));
    d.run({"create", "create", "back", "paste " + std::to_string(c.riff)});
    const Session& s = d.session;
    EXPECT_EQ(s.position(), 1u);
    EXPECT_EQ(s.history().size(), 2u);
    EXPECT_EQ(s.riff(), riffNumber(c.riff));
    EXPECT_EQ(s.id(), c.id);
    EXPECT_EQ(s.looks().star, c.star);
    EXPECT_EQ(s.looks().back, A);
    EXPECT_EQ(s.looks().forward, G);
    EXPECT_EQ(d.newIds, c.newIds);  // an ID is drawn only for a riff that needs one
    // Its star takes that favourite out, or makes a new one.
    d.run({"star"});
    EXPECT_EQ(s.saved().favourites.size(), c.star == F ? 1u : 3u);
  }
}

TEST(Session, FavouritesRowsSelectAndDeselectAndOkLoadsOnlyTheSelectedRow) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // after a create and the page's opening
    std::optional<std::size_t> selected;
  };
  const Case cases[] = {
      {"no tap", {}, std::nullopt},
      {"one tap selects", {"row 1"}, 1},
      {"tapping the selected row deselects it", {"row 1", "row 1"}, std::nullopt},
      {"another row moves the selection", {"row 0", "row 1"}, 1},
      {"and again", {"row 0", "row 1", "row 1", "row 0"}, 0},
      {"reopening clears the selection", {"row 1", "leave", "open favourites"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d(Session(twoFavourites(), false, false));
    d.run({"create", "play", "rendered", "open favourites"});
    d.run(c.steps);
    EXPECT_EQ(d.session.selectedFavourite(), c.selected);
    d.run({"favourites ok"});
    const Session& s = d.session;
    EXPECT_EQ(s.page(), Page::main);
    EXPECT_FALSE(s.playing());
    EXPECT_FALSE(s.audioReady());  // the next Play renders again
    EXPECT_EQ(s.position(), c.selected ? 1u : 0u);
    EXPECT_EQ(s.id(), c.selected ? (*c.selected == 0 ? "fav 1" : "fav 2") : "riff 1");
    EXPECT_EQ(s.looks().star, c.selected ? F : E);
    EXPECT_EQ(d.last.riffShown, c.selected.has_value());
    EXPECT_EQ(d.saves, 1);  // written either way
  }
}

TEST(Session, ALaunchShowsOnlyWhatItsSavedStateAllows) {
  struct Case {
    const char* name;
    bool firstEverBoot, favourites, android;
    ControlLooks looks;
  };
  const Case cases[] = {
      {"a first launch", true, false, false, {G, G, Look::hidden, N, A, G, false, G, G}},
      {"a later launch", false, false, false, {G, G, Look::hidden, N, A, G, false, G, A}},
      {"a later launch with favourites", false, true, false, {G, G, Look::hidden, N, A, G, false, A, A}},
      {"on Android: Share grey before a riff", false, true, true, {G, G, G, N, A, G, false, A, A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Session s(c.favourites ? twoFavourites() : SavedState{}, c.firstEverBoot, c.android);
    EXPECT_EQ(s.looks(), c.looks);
    EXPECT_EQ(s.firstEverBoot(), c.firstEverBoot);
    EXPECT_TRUE(s.justBooted());
    EXPECT_EQ(s.page(), Page::main);
    EXPECT_FALSE(s.playing());
  }
  // After the first riff Share is active on Android, and Advanced everywhere.
  Driver d(Session(SavedState{}, true, true));
  d.run({"create"});
  EXPECT_EQ(d.session.looks().share, A);
  EXPECT_EQ(d.session.looks().advanced, A);
  EXPECT_EQ(d.session.looks().play, A);
}

using Steps = std::vector<std::string>;

// Steps repeated: `n` times `step`.
std::vector<std::string> times(int n, const std::string& step) { return std::vector<std::string>(n, step); }

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Session, TheTempoStepsByFiveWithinItsLimitsAndFollowsEachNewRiffUnlessPinned) {
  struct Case {
    std::vector<std::string> steps;
    int tempo;
    bool pinned;
  };
  const std::vector<std::string> two = {"create", "create 120"};  // riff 1 at 180, riff 2 at 120
  const Case cases[] = {
      {{}, 120, false},  // the placeholder's tempo before any riff
      {{"create"}, 180, false},
      {two, 120, false},
      {{"create", "["}, 175, true},
      {{"create", "]", "]"}, 190, true},
      {Steps{"create"} + times(12, "["), 120, true},
      // 40 and 240 hold.
      {Steps{"create"} + times(40, "["), 40, true},
      {Steps{"create"} + times(40, "]"), 240, true},
      {Steps{"create"} + times(40, "[") + times(2, "]"), 50, true},
      // Stepping back onto the riff's own tempo unpins it; so does =.
      {{"create", "[", "]"}, 180, false},
      {{"create", "[", "[", "="}, 180, false},
      // A new riff, Back, Forward, a favourite and a paste bring the riff's own tempo, unless pinned.
      {Steps{"create", "="} + Steps{"create 120"}, 120, false},
      {{"create", "[", "create 120"}, 175, true},
      {two + Steps{"back"}, 180, false},
      {two + Steps{"back", "forward"}, 120, false},
      {two + Steps{"[", "back"}, 115, true},
      {{"create 120", "paste 9"}, 180, false},
      {{"create 120", "]", "paste 9"}, 125, true},
      // Pinned at a tempo that is the next riff's own: still pinned, and = keeps it there.
      {Steps{"create", "["} + times(11, "[") + Steps{"create 120"}, 120, true},
      {Steps{"create"} + times(12, "[") + Steps{"create 120", "="}, 120, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.steps));
    Driver d;
    d.run(c.steps);
    EXPECT_EQ(d.session.practice().tempo, c.tempo);
    EXPECT_EQ(d.session.practice().pinned, c.pinned);
  }
}

TEST(Session, TheTrainerAddsFiveEachPassUpToTheRiffsOwnTempoThenHolds) {
  struct Case {
    int chosen, own;
    bool trainer;
    std::vector<int> passes;  // the tempo of passes 0, 1, 2, ...
  };
  const Case cases[] = {
      {100, 120, true, {100, 105, 110, 115, 120, 120, 120}},
      {40, 180, true, {40, 45, 50}},
      {175, 180, true, {175, 180, 180}},
      {180, 180, true, {180, 180}},
      {200, 180, true, {200, 200, 200}},  // above the riff's own: it holds from the start
      {100, 120, false, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.chosen) + " to " + std::to_string(c.own));
    Practice practice;
    practice.tempo = c.chosen;
    practice.trainer = c.trainer;
    for (std::size_t pass = 0; pass < c.passes.size(); ++pass) {
      EXPECT_EQ(passTempo(practice, c.own, static_cast<int>(pass)), c.passes[pass]) << "pass " << pass;
    }
  }
  // Pass 28 of a trainer from 40 reaches 180 and holds it after.
  Practice from40;
  from40.tempo = 40;
  from40.trainer = true;
  EXPECT_EQ(passTempo(from40, 180, 27), 175);
  EXPECT_EQ(passTempo(from40, 180, 28), 180);
  EXPECT_EQ(passTempo(from40, 180, 1000), 180);

  // The session's passes follow the riff on screen and the chosen tempo.
  Driver d;
  d.run(Steps{"create"} + times(4, "[") + Steps{"T"});
  EXPECT_TRUE(d.session.practice().loop);  // the trainer loops
  EXPECT_EQ(d.session.passTempo(0), 160);
  EXPECT_EQ(d.session.passTempo(3), 175);
  EXPECT_EQ(d.session.passTempo(4), 180);
}

TEST(Session, ThePracticeSwitchesAndBarsToggleAndEndingTheLoopEndsTheTrainer) {
  struct Case {
    std::vector<std::string> steps;
    bool loop, trainer, click, countIn, drummer;
    int bar;
  };
  const Case cases[] = {
      {{}, false, false, false, false, false, 0},
      {{"L"}, true, false, false, false, false, 0},
      {{"L", "L"}, false, false, false, false, false, 0},
      {{"T"}, true, true, false, false, false, 0},
      {{"T", "T"}, true, false, false, false, false, 0},  // the loop stays
      {{"T", "L"}, false, false, false, false, false, 0},
      {{"M"}, false, false, true, false, false, 0},
      {{"M", "K", "D"}, false, false, true, true, true, 0},
      {{"M", "K", "D", "M", "K", "D"}, false, false, false, false, false, 0},
      {{"bar 3"}, false, false, false, false, false, 3},
      {{"bar 3", "bar 1", "bar 4"}, false, false, false, false, false, 4},
      {{"bar 2", "bar 0"}, false, false, false, false, false, 0},
      // A new riff keeps every practice setting.
      {{"create", "L", "M", "bar 2", "create", "back"}, true, false, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.steps));
    Driver d;
    d.run(c.steps);
    const Practice& p = d.session.practice();
    EXPECT_EQ(p.loop, c.loop);
    EXPECT_EQ(p.trainer, c.trainer);
    EXPECT_EQ(p.click, c.click);
    EXPECT_EQ(p.countIn, c.countIn);
    EXPECT_EQ(p.drummer, c.drummer);
    EXPECT_EQ(p.bar, c.bar);
    if (!c.steps.empty() && c.steps.back().rfind("create", 0) != 0 && c.steps.back() != "back") {
      EXPECT_TRUE(d.last.practiceChanged);
      EXPECT_FALSE(d.last.stopPlayback);  // a playback goes on with the new settings
      EXPECT_EQ(d.saves, 0);
    }
  }
  Session session;
  for (const int bar : {-1, 5, 10}) EXPECT_FALSE(session.chooseBar(bar)) << bar;
  EXPECT_EQ(session.practice().bar, 0);
}

TEST(Session, ACreatedRiffKeepsItsStyleValuesThroughTheHistoryAndOthersHaveNone) {
  const StyleValues values{10, 20, 30, 40, 50};
  Session session(twoFavourites(), false, false);
  EXPECT_FALSE(session.style());
  session.create(riffNumber(1), "riff 1", values);
  EXPECT_EQ(session.style(), values);
  session.loadFavourite(0);
  EXPECT_FALSE(session.style());
  session.paste(riffNumber(7), [] { return std::string("new"); });
  EXPECT_FALSE(session.style());
  session.back();
  session.back();
  EXPECT_EQ(session.style(), values);
}

}  // namespace
}  // namespace riff::app

namespace riff::app {
namespace {

TEST(Session, RemovingAFavouriteTakesItsChordSlotAndNameAndEmptiesItsStarOnScreen) {
  struct Case {
    const char* name;
    std::size_t remove;
    std::vector<std::string> left;  // the IDs left
    StarFace star;                  // of the riff on screen, favourite 0 loaded
    bool removed;
  };
  const Case cases[] = {
      {"the one on screen", 0, {"fav 2"}, E, true},
      {"another one", 1, {"fav 1"}, F, true},
      {"none there", 2, {"fav 1", "fav 2"}, F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(twoFavourites(), false, false);
    s.setFavouriteNames({{"fav 1", "Drop"}, {"fav 2", "Gallop"}});
    ASSERT_TRUE(s.loadFavourite(0));
    s.openPage(Page::favourites);
    s.tapFavouriteRow(c.remove);
    const std::optional<Change> change = s.removeFavourite(c.remove);
    ASSERT_EQ(change.has_value(), c.removed);
    std::vector<std::string> ids;
    for (const Favourite& f : s.saved().favourites) ids.push_back(f.id);
    EXPECT_EQ(ids, c.left);
    EXPECT_EQ(s.saved().chords.size(), c.left.size());
    EXPECT_EQ(s.favouriteNames().size(), c.left.size());
    EXPECT_EQ(s.looks().star, c.star);
    if (!change) continue;
    EXPECT_EQ(s.saved().chords[0], c.remove == 0 ? "chords 2" : "chords 1");
    EXPECT_TRUE(change->save && change->saveNames && change->favouritesControl && change->pageChanged);
    EXPECT_FALSE(s.selectedFavourite());
  }
  // The last one gone, Favorites turns grey after the save.
  Session s(twoFavourites(), false, false);
  s.removeFavourite(0);
  s.removeFavourite(0);
  s.refreshFavouritesControl();
  EXPECT_EQ(s.looks().favorites, G);
}

TEST(Session, ANameIsTrimmedCutWholeAndEmptyTakesItAway) {
  struct Case {
    const char* name;
    std::string typed;
    std::optional<std::string> kept;
  };
  const std::string e = "\u00e9";  // two bytes
  const Case cases[] = {
      {"as typed", "Drop D chug", "Drop D chug"},
      {"spaces around go", "  \tGallop \n", "Gallop"},
      {"empty takes it away", "", std::nullopt},
      {"spaces alone too", "   ", std::nullopt},
      {"cut at the limit", std::string(kMaxFavouriteNameBytes + 5, 'x'),
       std::string(kMaxFavouriteNameBytes, 'x')},
      {"never inside a character", std::string(kMaxFavouriteNameBytes - 1, 'x') + e,
       std::string(kMaxFavouriteNameBytes - 1, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(twoFavourites(), false, false);
    s.setFavouriteNames({{"fav 2", "old"}});
    const std::optional<Change> change = s.nameFavourite(1, c.typed);
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->saveNames);
    EXPECT_FALSE(change->save);  // the saved state keeps its keys: nothing of it changes
    const auto named = s.favouriteNames().find("fav 2");
    EXPECT_EQ(named != s.favouriteNames().end() ? std::optional(named->second) : std::nullopt, c.kept);
    EXPECT_EQ(s.favouriteLabel(1), c.kept.value_or("fav 2"));
    EXPECT_EQ(s.favouriteLabel(0), "fav 1");
  }
  Session s(twoFavourites(), false, false);
  EXPECT_FALSE(s.nameFavourite(2, "none"));
  EXPECT_TRUE(s.favouriteNames().empty());
}

TEST(Session, FavouriteRowsSayTheNameOrIdThenTheTempoAndTheScale) {
  SavedState saved;
  // E F G A B C D: Phrygian; E G A B D: Minor Pentatonic.
  const auto riffOf = [](std::vector<Code> notes, int tempo) {
    std::vector<NoteEvent> events;
    for (std::size_t i = 0; i < kBeats; ++i) events.push_back({notes[i % notes.size()], kQuarter});
    return Riff{events, tempo};
  };
  saved.favourites = {{"fav 1", riffOf({52, 53, 55, 57, 59, 60, 62}, 120)},
                      {"fav 2", riffOf({52, 55, 57, 259, 62}, 180)}};
  Session s(saved, false, false);
  s.setFavouriteNames({{"fav 2", "Gallop"}});
  EXPECT_EQ(s.favouriteRows(), (std::vector<FavouriteRow>{{"fav 1", "120 bpm \u00b7 Phrygian"},
                                                          {"Gallop", "180 bpm \u00b7 Minor Pentatonic"}}));
}

}  // namespace
}  // namespace riff::app
