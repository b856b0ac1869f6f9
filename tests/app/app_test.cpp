#include "app/app.h"

#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app_harness.h"
#include "cli/riffgen.h"
#include "style/utilities.h"
#include "support/drawn_tab.h"

namespace riff::app {
namespace {

using test::AppTest;

TEST_F(AppTest, AFirstEverLaunchWritesTheNineKeysAndOnlyCreateIsActive) {
  App& a = launch();
  const nlohmann::json file = savedFile();
  for (const char* key :
       {"ID", "notes", "chords", "totalNumberOfBoots", "numberOfTimesCreatePressed", "sliderStartingValues",
        "numberOfManualBars", "numberOfManualRepeats", "manualChordData"}) {
    EXPECT_TRUE(file.contains(key)) << key;
  }
  EXPECT_EQ(file["totalNumberOfBoots"], 1);
  EXPECT_EQ(file["notes"].size(), 0u);
  EXPECT_TRUE(a.session().firstEverBoot());
  // The looks are the session's (session_test.cpp); the screen shows them.
  const auto& taps = a.screen().taps();
  EXPECT_TRUE(taps.create->view().visible);
  for (engine::Button* grey :
       {taps.back, taps.forward, taps.share, taps.star, taps.play, taps.favorites, taps.advanced}) {
    EXPECT_FALSE(engine::shownInTree(grey->view()));
  }
  // Four empty staves and no numbers.
  EXPECT_NE(a.screen().tab().horizontalLines[3][5], nullptr);
  EXPECT_TRUE(a.screen().tab().numbers().empty());
}

TEST_F(AppTest, ALaterLaunchWithFavouritesEnablesFavoritesAndAdvancedAndCountsTheBootInMemory) {
  launch();
  SavedState state = app->session().saved();
  Random rng(3);
  Generator generator(rng);
  state.favourites.push_back({"a riff", generator.createNotes(Sliders{}, 20)});
  ASSERT_TRUE(SavedStateStore(platform.folders.documents, nullConsole()).save(state));

  App& again = launch("android");
  EXPECT_FALSE(again.session().firstEverBoot());
  EXPECT_EQ(again.session().saved().totalNumberOfBoots, 2);
  EXPECT_EQ(savedFile()["totalNumberOfBoots"], 1);  // not written by the launch
  EXPECT_EQ(again.screen().looks().favorites, Look::active);
  EXPECT_EQ(again.screen().looks().advanced, Look::active);
  EXPECT_EQ(again.screen().looks().share, Look::grey);  // Android shows Share, grey before a riff
}

TEST_F(AppTest, CreateShowsTheOverlayThenARiffAfterAHundredMilliseconds) {
  App& a = launch();
  const auto& taps = a.screen().taps();
  tap(taps.create);
  EXPECT_TRUE(a.screen().blockerShown());
  EXPECT_FALSE(taps.create->enabled);
  platform.advance(99);
  EXPECT_FALSE(a.session().position());
  platform.advance(1);
  EXPECT_FALSE(a.screen().blockerShown());
  EXPECT_TRUE(taps.create->enabled);
  EXPECT_EQ(a.session().position(), 0u);
  EXPECT_TRUE(std::regex_match(a.session().id(), std::regex(R"(.+_.+_[0-9]{1,7})"))) << a.session().id();
  // The controls of a riff shown: Play's face and its tap area.
  EXPECT_TRUE(imageShown("UI/playicon.png"));
  EXPECT_TRUE(engine::shownInTree(taps.play->view()));
  // The riff is on screen: a number for every event, and the first create's tour values.
  EXPECT_TRUE(riff::test::hasDrawn(a.screen().tab(), static_cast<int>(a.session().riff().events.size()),
                                   &TabEvent::number));
  EXPECT_EQ(a.generator().style().difficulty, 75);
  EXPECT_EQ(console.lines.size(), 7u);  // the text tab of the riff

  tap(taps.create);
  platform.advance(100);
  EXPECT_EQ(a.session().position(), 1u);
  EXPECT_TRUE(engine::shownInTree(taps.back->view()));
  EXPECT_NE(a.session().history()[1].riff, a.session().history()[0].riff);
}

TEST_F(AppTest, TheOverlaySwallowsTouchesWhileACreateIsPending) {
  App& a = launch();
  tap(a.screen().taps().create);
  tap(a.screen().taps().create);  // lands on the overlay
  platform.advance(500);
  EXPECT_EQ(a.session().position(), 0u);
}

TEST_F(AppTest, PagesTakeThePlaceOfTheMainScreenAndLeaveItAsItWas) {
  App& a = launch();
  tap(a.screen().taps().create);
  platform.advance(kDeferMs);
  const Riff shown = a.session().riff();
  const std::size_t numbers = a.screen().tab().numbers().size();
  struct Case {
    engine::Button* open;
    Page page;
    engine::Group* group;
    engine::Button* leave;
  };
  const auto& taps = a.screen().taps();
  const Case cases[] = {
      {taps.advanced, Page::advanced, &a.screen().advancedPageGroup(), taps.advancedBack},
      {taps.advanced, Page::advanced, &a.screen().advancedPageGroup(), taps.advancedCancel},
      {taps.favorites, Page::favourites, &a.screen().favoritesPageGroup(), taps.favoritesOk},
  };
  // Favorites is grey without favourites: a starred riff makes it active.
  tap(taps.star);
  ASSERT_EQ(a.screen().looks().favorites, Look::active);
  for (const Case& c : cases) {
    tap(c.open);
    EXPECT_EQ(a.session().page(), c.page);
    EXPECT_TRUE(c.group->visible);
    EXPECT_FALSE(a.screen().topBarGroup().visible);
    EXPECT_FALSE(a.screen().bottomBarGroup().visible);
    platform.audio.lines.clear();
    tap(c.leave);
    EXPECT_EQ(a.session().page(), Page::main);
    EXPECT_FALSE(c.group->visible);
    EXPECT_TRUE(a.screen().topBarGroup().visible);
    EXPECT_EQ(platform.audio.lines, std::vector<std::string>{"stop all"});  // leaving stops playback
    EXPECT_EQ(a.session().riff(), shown);
    EXPECT_EQ(a.screen().tab().numbers().size(), numbers);
  }
}

TEST_F(AppTest, CreatePressesGiveTheRiffsOfTheCommandLineForTheSameSeed) {
  // The riffs of K presses of Create after a launch with --seed N are those that
  // riffgen --seed N --count K prints: the riff IDs draw nothing from the generator's stream.
  constexpr int kPresses = 6;
  for (const std::uint64_t seed :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{18446744073709551615u}}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::ostringstream out, err;
    ASSERT_EQ(
        cli::run({"--seed", std::to_string(seed), "--count", std::to_string(kPresses), "--json"}, out, err),
        0)
        << err.str();
    std::istringstream lines(out.str());
    App& a = launch("linux", seed);
    for (int press = 1; press <= kPresses; ++press) {
      std::string line;
      ASSERT_TRUE(std::getline(lines, line)) << "press " << press;
      tap(a.screen().taps().create);
      platform.advance(kDeferMs);
      const nlohmann::json printed = nlohmann::json::parse(line);
      ASSERT_EQ(a.session().position(), static_cast<std::size_t>(press - 1));
      EXPECT_EQ(printed["counter"], press);
      EXPECT_EQ(nlohmann::json(toJson(a.session().riff())), printed["riff"]) << "press " << press;
    }
  }
}

TEST_F(AppTest, ThePlaybackFileItWroteGoesWhenTheAppClosesAndAnotherInstancesStays) {
  const std::filesystem::path file = platform.folders.temporary / kPlaybackFile;
  const auto play = [this] {
    App& a = launch();
    tap(a.screen().taps().create);
    platform.advance(kDeferMs);
    tap(a.screen().taps().play);
    platform.advance(kDeferMs);
  };
  // Another instance's file, written whole as the app writes it (a new file renamed over).
  const auto otherInstanceWrites = [&file] {
    ASSERT_TRUE(writeWholeFile(file.parent_path() / "other.wav", "the other instance's riff"));
    std::filesystem::rename(file.parent_path() / "other.wav", file);
  };
  play();
  ASSERT_TRUE(std::filesystem::exists(file));
  app.reset();
  EXPECT_FALSE(std::filesystem::exists(file));

  play();
  otherInstanceWrites();
  app.reset();
  EXPECT_EQ(readWholeFile(file), "the other instance's riff");

  launch();  // nothing played
  app.reset();
  EXPECT_EQ(readWholeFile(file), "the other instance's riff");
}

}  // namespace
}  // namespace riff::app
