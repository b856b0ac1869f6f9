// Riff codes through the clipboard on the headless platform: Ctrl+C copies the riff on screen,
// Ctrl+V puts a pasted riff on screen as a new history position or says why it cannot.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher.h"
#include "app_harness.h"
#include "generator/riff_code.h"

namespace riff::app {
namespace {

// Drives the app through its keys and taps and checks three things: the session, the looks of the
// controls, and the headless clipboard. That clipboard holds an optional text, can be told to fail
// through `works`, and counts its `sets` and `reads`, so a test can tell a refused key from one
// that reached it.
class ClipboardFlow : public test::AppTest {
 protected:
  // The tap only starts the create; the riff arrives once kDeferMs has passed. A test that wants
  // the busy overlay still up taps without this helper.
  void create() {
    tap(app->screen().taps().create);
    platform.advance(kDeferMs);
  }
  // True means the app used the key, not that the clipboard took the code: with `works` false a
  // copy still returns true.
  bool copy() { return key("c", true); }
  bool paste() { return key("v", true); }
};

TEST_F(ClipboardFlow, CopyThenPasteShowsTheSameRiffAsANewHistoryPosition) {
  launch();
  create();
  const Riff first = app->session().riff();
  const std::string firstId = app->session().id();
  ASSERT_TRUE(copy());
  // Stops the test here if nothing was copied, since the next line dereferences the optional.
  ASSERT_TRUE(platform.clipboard.held);
  EXPECT_EQ(*platform.clipboard.held, riffCode(first));
  EXPECT_NE(
      std::find(console.lines.begin(), console.lines.end(), "copied the riff's code: " + riffCode(first)),
      console.lines.end());

  create();
  const Riff second = app->session().riff();
  // If both creates gave the same riff, finding `first` on screen after the paste would prove
  // nothing.
  ASSERT_NE(second, first);
  ASSERT_TRUE(paste());
  EXPECT_EQ(app->session().riff(), first);
  // The two creates took positions 0 and 1, so the paste is appended at 2 and one step back
  // reaches `second`.
  EXPECT_EQ(app->session().position(), 2u);
  EXPECT_FALSE(app->session().id().empty());
  EXPECT_NE(app->session().id(), firstId);
  const ControlLooks& looks = app->screen().looks();
  EXPECT_EQ(looks.star, StarFace::empty);
  EXPECT_EQ(looks.back, Look::active);
  EXPECT_EQ(looks.forward, Look::grey);
  EXPECT_EQ(platform.dialogs.alerts.size(), 0u);

  // The history goes on behind it.
  tap(app->screen().taps().back);
  platform.advance(kDeferMs);
  EXPECT_EQ(app->session().riff(), second);
}

TEST_F(ClipboardFlow, APastedFavouriteIsThatFavourite) {
  launch();
  create();
  tap(app->screen().taps().star);
  const std::string id = app->session().id();
  ASSERT_EQ(app->session().saved().favourites.size(), 1u);
  ASSERT_TRUE(copy());
  // Puts another riff on screen, so the favourite's ID and filled star can only come back through
  // the paste. The code is built from the riff alone and carries no ID.
  create();
  ASSERT_TRUE(paste());
  EXPECT_EQ(app->session().id(), id);
  EXPECT_EQ(app->screen().looks().star, StarFace::filled);
  // Its star takes the favourite out.
  tap(app->screen().taps().star);
  EXPECT_TRUE(app->session().saved().favourites.empty());
}

TEST_F(ClipboardFlow, ACodeReadsBeforeTheFirstRiffToo) {
  // The spaces and the newline around the code must not stop it from being read.
  platform.clipboard.held = "  " + riffCode(Riff{std::vector<NoteEvent>(kBeats, {64, kQuarter}), 180}) + "\n";
  launch();
  ASSERT_TRUE(paste());
  // The paste itself makes the first history entry, so there is nothing to go back to.
  EXPECT_EQ(app->session().position(), 0u);
  EXPECT_EQ(app->session().riff().tempo, 180);
  EXPECT_EQ(app->session().riff().events[0].note, 64);
  EXPECT_EQ(app->screen().looks().back, Look::grey);
  EXPECT_EQ(app->screen().looks().star, StarFace::empty);
}

TEST_F(ClipboardFlow, WhatIsNotARiffCodeGetsOneAlertAndChangesNothing) {
  launch();
  create();
  const std::string good = riffCode(app->session().riff());
  create();
  struct Case {
    std::optional<std::string> clipboard;
    bool works;
    // Only the start of the alert's message, so the cut-short case can leave out the counts that
    // follow.
    std::string message;
  };
  // The bad codes are made from a good one: substr(4) drops the four characters of "rg1-" to put
  // another version in front, and the damaged code swaps the character at index 9 for A, or for B
  // if it was A already, so it always differs.
  const Case cases[] = {
      {std::nullopt, true, "The clipboard holds no text."},
      {"whatever", false, "The clipboard holds no text."},
      {"", true, "Not a riff code: the text is empty."},
      {"a riff I liked", true, "Not a riff code: a riff code starts with rg1-."},
      {"rg7-" + good.substr(4), true, "A riff code of version 7, which this riffgen does not read."},
      {good.substr(0, good.size() - 3), true, "A cut-short riff code: it has "},
      {good.substr(0, 9) + (good[9] == 'A' ? 'B' : 'A') + good.substr(10), true,
       "A damaged riff code: its checksum does not match."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A copy, not a reference, because it is compared with the live session after the paste.
    const Session before = app->session();
    platform.clipboard.held = c.clipboard;
    platform.clipboard.works = c.works;
    platform.dialogs.alerts.clear();
    ASSERT_TRUE(paste());
    ASSERT_EQ(platform.dialogs.alerts.size(), 1u);
    EXPECT_EQ(platform.dialogs.alerts[0].title, "Not a riff code");
    EXPECT_EQ(platform.dialogs.alerts[0].message.rfind(c.message, 0), 0u)
        << platform.dialogs.alerts[0].message;
    EXPECT_EQ(platform.dialogs.alerts[0].buttons, std::vector<std::string>{"OK"});
    // While the alert is open the keys do nothing; then it is answered.
    EXPECT_FALSE(paste());
    EXPECT_FALSE(copy());
    EXPECT_EQ(platform.dialogs.alerts.size(), 1u);
    // The next case needs this alert closed, as an open one blocks the keys.
    platform.dialogs.answerWaiting(0);
    platform.advance(0);
    EXPECT_EQ(platform.dialogs.openAlerts(), 0u);
    EXPECT_EQ(app->session().position(), before.position());
    EXPECT_EQ(app->session().history(), before.history());
  }
}

TEST_F(ClipboardFlow, TheKeysDoNothingWhereOtherKeysDoNothing) {
  // A valid code, so a refused paste is down to where the app is and not to the text.
  platform.clipboard.held = riffCode(Riff{std::vector<NoteEvent>(kBeats, {kChug, kQuarter})});
  launch();
  // Before the first riff there is nothing to copy; without Ctrl the letters are no shortcut.
  EXPECT_FALSE(copy());
  EXPECT_FALSE(key("c"));
  EXPECT_FALSE(key("v"));
  EXPECT_EQ(platform.clipboard.sets + platform.clipboard.reads, 0);

  create();
  // Behind the busy overlay of a create ...
  tap(app->screen().taps().create);
  // No time has passed since the tap, so the overlay is still up.
  EXPECT_FALSE(copy());
  EXPECT_FALSE(paste());
  platform.advance(kDeferMs);
  // ... and on a page.
  tap(app->screen().taps().advanced);
  ASSERT_EQ(app->session().page(), Page::advanced);
  EXPECT_FALSE(copy());
  EXPECT_FALSE(paste());
  EXPECT_EQ(platform.clipboard.sets + platform.clipboard.reads, 0);
  EXPECT_EQ(app->session().position(), 1u);
  EXPECT_TRUE(platform.dialogs.alerts.empty());

  // A clipboard that does not take the code: a console line, nothing else.
  tap(app->screen().taps().advancedCancel);
  platform.clipboard.works = false;
  EXPECT_TRUE(copy());
  EXPECT_EQ(console.lines.back(), "copy: the clipboard did not take the riff's code");
  EXPECT_TRUE(platform.dialogs.alerts.empty());
}

TEST_F(ClipboardFlow, TheStartScreenTakesNoClipboardKeysAndTheAppItOpensDoes) {
  platform.clipboard.held = riffCode(Riff{std::vector<NoteEvent>(kBeats, {kChug, kQuarter})});
  // The launcher is built by hand on this stage, so it has to be destroyed first, which is why the
  // test ends with a reset.
  stage = std::make_unique<engine::Stage>();
  Services services{*stage,  platform.timers,  platform.audio, platform.dialogs,
                    console, platform.folders, segments};
  services.clipboard = &platform.clipboard;
  Options options;
  options.seed = 3;
  auto launcher =
      std::make_unique<Launcher>(LaunchServices{services, platform.store, platform.capture}, options);
  launcher->launch();
  platform.advance(kSplashMs);
  ASSERT_NE(launcher->startScreen(), nullptr);
  EXPECT_FALSE(paste());
  EXPECT_FALSE(copy());
  EXPECT_EQ(platform.clipboard.sets + platform.clipboard.reads, 0);

  launcher->startScreen()->startButtonReleaseCode();
  ASSERT_NE(launcher->app(), nullptr);
  EXPECT_TRUE(paste());
  // The app opens without a riff, so the pasted one takes position 0.
  EXPECT_EQ(launcher->app()->session().position(), 0u);
  launcher.reset();  // before the stage
}

}  // namespace
}  // namespace riff::app
