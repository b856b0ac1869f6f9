// The app with its alerts drawn on the stage, as in the window: playback and its light run on
// behind an open alert, nothing behind it reacts, Return and Escape answer it, and a save that
// fails says so in an alert.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.h"
#include "support/drawn_tab.h"

namespace riff::app {
namespace {

class AlertFlowTest : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    alertsInWindow = true;
  }

  // The numbers lit red.
  std::vector<int> red() {
    return riff::test::litNumbers(app->screen().tab(), app->screen().tabStyle().highlightColour);
  }
  void settle() { platform.advance(kDeferMs); }
  // The message of the alert on top, its lines joined by spaces.
  std::string message() const {
    std::string text;
    const std::vector<engine::WindowAlerts::Parts> shown = windowAlerts->shown();
    for (const engine::Text* line : shown.back().lines) text += (text.empty() ? "" : " ") + line->text;
    return text;
  }
};

TEST_F(AlertFlowTest, TheQuitDialogLetsPlaybackRunToItsEndWhileNothingBehindItReacts) {
  for (const char* answer : {"escape", "return"}) {
    SCOPED_TRACE(answer);
    quitAsked = false;
    launch();
    tap(app->screen().taps().create);
    settle();
    const Riff riff = app->session().riff();
    tap(app->screen().taps().play);
    settle();
    platform.advance(1000);
    ASSERT_TRUE(app->session().playing());
    const std::vector<int> before = red();
    ASSERT_EQ(before.size(), 1u);

    // Escape on the first riff: the quit dialog, drawn over the screen.
    key("escape");
    ASSERT_EQ(windowAlerts->openAlerts(), 1u);
    EXPECT_TRUE(textShown("Do you want to quit?"));
    EXPECT_TRUE(textShown("Cancel"));

    // Keys and taps behind it do nothing: no Stop, no Create, no step back.
    for (const char* k : {"space", "left", "right"}) key(k);
    key("c", true);
    tap(app->screen().taps().create);
    tap(app->screen().taps().play);
    tap(app->screen().taps().star);
    settle();
    EXPECT_EQ(app->session().position(), 0u);
    EXPECT_TRUE(app->session().playing());
    EXPECT_EQ(app->session().saved().favourites.size(), 0u);
    EXPECT_EQ(platform.clipboard.sets, 0);

    // The light moves on in time, and the playback ends by itself with Play shown again.
    platform.advance(2000);
    ASSERT_EQ(red().size(), 1u);
    EXPECT_GT(red()[0], before[0]);
    platform.advance(2 * 16 * 60000.0 / riff.tempo);
    EXPECT_FALSE(app->session().playing());
    EXPECT_FALSE(app->screen().looks().playShowsStop);
    EXPECT_TRUE(red().empty());
    EXPECT_EQ(windowAlerts->openAlerts(), 1u);

    key(answer);
    platform.advance(0);
    EXPECT_EQ(windowAlerts->openAlerts(), 0u);
    EXPECT_FALSE(textShown("Do you want to quit?"));
    EXPECT_EQ(quitAsked, std::string(answer) == "return");
    // The release of the answering key opened nothing new; the keys act again.
    key("space");
    settle();
    EXPECT_TRUE(app->session().playing());
    EXPECT_EQ(windowAlerts->openAlerts(), 0u);
  }
}

TEST_F(AlertFlowTest, AnAnswerReachesTheAppOnlyWhileItLives) {
  launch();
  tap(app->screen().taps().create);
  settle();
  key("escape");
  ASSERT_EQ(windowAlerts->openAlerts(), 1u);
  app.reset();
  key("return");
  platform.advance(0);
  EXPECT_FALSE(quitAsked);
  EXPECT_EQ(windowAlerts->openAlerts(), 0u);
}

TEST_F(AlertFlowTest, ASaveThatFailsIsShownInTheWindowAndTheFavouriteKeptForTheNextSave) {
  launch();
  tap(app->screen().taps().create);
  settle();
  // The documents folder gone and a file in its place: no save can go there, not even as root.
  const auto documents = platform.folders.documents;
  std::filesystem::remove_all(documents);
  std::ofstream(documents) << "not a folder";

  tap(app->screen().taps().star);
  ASSERT_EQ(windowAlerts->openAlerts(), 1u);
  EXPECT_EQ(windowAlerts->shown()[0].title->text, "Not saved");
  EXPECT_NE(message().find("could not be saved"), std::string::npos) << message();
  EXPECT_NE(message().find(documents.filename().string()), std::string::npos) << message();
  EXPECT_NE(message().find("Not a directory"), std::string::npos) << message();  // the system's reason
  // The favourite is kept in memory and its star stays filled.
  EXPECT_EQ(app->session().saved().favourites.size(), 1u);
  EXPECT_EQ(app->screen().looks().star, StarFace::filled);
  key("return");
  platform.advance(0);
  EXPECT_EQ(windowAlerts->openAlerts(), 0u);

  // With the folder back, the next save writes what memory holds, without an alert.
  std::filesystem::remove(documents);
  std::filesystem::create_directories(documents);
  tap(app->screen().taps().advanced);
  tap(app->screen().taps().advancedOk);
  settle();
  EXPECT_EQ(windowAlerts->openAlerts(), 0u);
  EXPECT_EQ(savedFile()["ID"].size(), 1u);
}

}  // namespace
}  // namespace riff::app
