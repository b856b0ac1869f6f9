// The favourites' names file, and the favourites page's keys on the headless platform: rows that
// say tempo and scale, N names the selected favourite (kept across launches, beside the saved
// state, whose keys stay as they were), Delete removes it after a confirmation.
#include "app/favourite_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.h"
#include "generator/riff_scale.h"

namespace riff::app {
namespace {

namespace fs = std::filesystem;

TEST(FavouriteNamesFile, LivesBesideTheWindowsSettings) {
  EXPECT_EQ(favouriteNamesFile("/xdg", "/home/me"), fs::path("/xdg/riffgen/favourite-names.json"));
  EXPECT_EQ(favouriteNamesFile("", "/home/me"), fs::path("/home/me/.config/riffgen/favourite-names.json"));
  EXPECT_EQ(favouriteNamesFile("relative", "also relative"), fs::path());
}

class FavouriteNamesFiles : public riff::test::TempFolderTest {};

TEST_F(FavouriteNamesFiles, WrittenThenReadBackAndWhatCannotBeUsedIsIgnoredWithALine) {
  const fs::path file = dir / "riffgen" / "favourite-names.json";  // its folder made
  RecordingConsole console;
  const FavouriteNames names{{"12/25/26_10:50:44_1", "Drop D \u00e9t\u00e9"}, {"b", "\"quoted\""}};
  ASSERT_TRUE(saveFavouriteNames(file, names, console));
  EXPECT_EQ(loadFavouriteNames(file, console), names);
  EXPECT_TRUE(console.lines.empty());

  struct Case {
    const char* name;
    std::string bytes;
    FavouriteNames read;
    const char* line;  // in the console's line; empty for none
  };
  const Case cases[] = {
      {"not JSON", "{", {}, "ignored: it "},
      {"no names", R"({"other": 1})", {}, "ignored: not a JSON object with an object \"names\""},
      {"names not an object", R"({"names": ["a"]})", {}, "ignored: not a JSON object"},
      {"one bad entry",
       R"({"names": {"a": "A", "b": 7}})",
       {{"a", "A"}},
       "the name of \"b\" is not a string: 7"},
      {"nested too deep", std::string(100, '[') + std::string(100, ']'), {}, "ignored: it "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.lines.clear();
    ASSERT_TRUE(writeWholeFile(file, c.bytes));
    EXPECT_EQ(loadFavouriteNames(file, console), c.read);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find(c.line), std::string::npos) << console.lines[0];
  }
  // No file: no names and no line. A folder in its place: no names, and no save.
  console.lines.clear();
  EXPECT_TRUE(loadFavouriteNames(dir / "none.json", console).empty());
  EXPECT_TRUE(console.lines.empty());
  fs::create_directories(dir / "folder.json");
  EXPECT_FALSE(saveFavouriteNames(dir / "folder.json", names, console));
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_NE(console.lines[0].find("it is not a regular file"), std::string::npos);
}

class FavouritesKeys : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    for (int i = 0; i < 3; ++i) {
      press(app->screen().taps().create);
      press(app->screen().taps().star);
    }
  }
  void press(engine::Button* button) {
    tap(button);
    platform.advance(kDeferMs);
  }
  void openAndSelect(int row) {
    press(app->screen().taps().favorites);
    press(&app->favouritesPage().row(row));
  }
  // N acts on its release, after the text its press typed: whether the release was used.
  bool pressN() {
    stage->handle(engine::KeyEvent{"n", engine::KeyEvent::KeyPhase::down});
    stage->handle(engine::KeyEvent{engine::kTypedText, engine::KeyEvent::KeyPhase::down, false, "n"});
    return stage->handle(engine::KeyEvent{"n", engine::KeyEvent::KeyPhase::up});
  }
  std::string id(std::size_t k) const { return app->session().saved().favourites.at(k).id; }
  fs::path namesFile() const { return dir / "config" / "favourite-names.json"; }
};

TEST_F(FavouritesKeys, RowsShowTheTempoAndScaleUnderTheId) {
  press(app->screen().taps().favorites);
  FavouritesPage& page = app->favouritesPage();
  ASSERT_EQ(page.rowCount(), 3);
  for (int k = 1; k <= 3; ++k) {
    const Riff& riff = app->session().saved().favourites[static_cast<std::size_t>(k - 1)].riff;
    EXPECT_EQ(page.row(k).label()->text, id(static_cast<std::size_t>(k - 1)));
    EXPECT_EQ(page.detail(k).text,
              std::to_string(riff.tempo) + " bpm \u00b7 " + std::string(scale(scaleOfRiff(riff)).name));
    // Under the label, inside the row.
    EXPECT_GT(page.detail(k).y, page.row(k).label()->y);
    EXPECT_LT(page.detail(k).y + page.detail(k).size / 2, FavouritesPage::kRowHeight / 2 + 1);
  }
}

TEST_F(FavouritesKeys, NNamesTheSelectedFavouriteAndTheNameIsKeptAcrossLaunches) {
  const nlohmann::json before = savedFile();
  // Without a selected row, and off the page, N does nothing.
  EXPECT_FALSE(pressN());
  press(app->screen().taps().favorites);
  EXPECT_FALSE(pressN());
  press(&app->favouritesPage().row(2));
  platform.dialogs.answers = {1};
  platform.dialogs.typed = {"  Gallop in E  "};
  EXPECT_TRUE(pressN());
  ASSERT_EQ(platform.dialogs.alerts.size(), 1u);
  EXPECT_EQ(platform.dialogs.alerts[0].title, "Name");
  EXPECT_EQ(platform.dialogs.alerts[0].text, "");
  EXPECT_EQ(platform.dialogs.alerts[0].buttons, (std::vector<std::string>{"Cancel", "OK"}));
  platform.advance(0);
  EXPECT_EQ(app->favouritesPage().row(2).label()->text, "Gallop in E");
  EXPECT_EQ(app->favouritesPage().row(1).label()->text, id(0));
  EXPECT_TRUE(app->favouritesPage().selectionBar().visible);  // the row stays selected
  EXPECT_EQ(savedFile(), before);                             // saveTable.json untouched
  EXPECT_EQ(nlohmann::json::parse(*readWholeFile(namesFile()))["names"][id(1)], "Gallop in E");

  // Cancel keeps the name; the next prompt starts from it.
  platform.dialogs.answers = {0};
  platform.dialogs.typed = {"something else"};
  EXPECT_TRUE(pressN());
  platform.advance(0);
  EXPECT_EQ(platform.dialogs.alerts[1].text, "Gallop in E");
  EXPECT_EQ(app->favouritesPage().row(2).label()->text, "Gallop in E");

  // A later launch shows it; an empty name takes it away again.
  launch();
  openAndSelect(2);
  EXPECT_EQ(app->favouritesPage().row(2).label()->text, "Gallop in E");
  platform.dialogs.answers = {1};
  platform.dialogs.typed = {""};
  EXPECT_TRUE(pressN());
  platform.advance(0);
  EXPECT_EQ(app->favouritesPage().row(2).label()->text, id(1));
  EXPECT_TRUE(nlohmann::json::parse(*readWholeFile(namesFile()))["names"].empty());
}

TEST_F(FavouritesKeys, DeleteAsksThenRemovesTheSelectedFavouriteAndSaves) {
  platform.dialogs.answers = {1};
  platform.dialogs.typed = {"third"};
  openAndSelect(3);
  ASSERT_TRUE(pressN());
  platform.advance(0);
  const std::string third = id(2), second = id(1);
  // The riff on screen is the third favourite: its star is filled.
  ASSERT_EQ(app->screen().looks().star, StarFace::filled);

  // Cancel keeps it.
  platform.dialogs.answers = {0};
  EXPECT_TRUE(key("delete"));
  ASSERT_EQ(platform.dialogs.alerts.size(), 2u);
  EXPECT_EQ(platform.dialogs.alerts[1].title, "Remove favorite");
  EXPECT_EQ(platform.dialogs.alerts[1].message, "Remove \"third\" from the favorites?");
  EXPECT_EQ(platform.dialogs.alerts[1].buttons, (std::vector<std::string>{"Cancel", "Remove"}));
  platform.advance(0);
  EXPECT_EQ(app->session().saved().favourites.size(), 3u);

  // Remove removes it, with its name, and saves.
  platform.dialogs.answers = {1};
  EXPECT_TRUE(key("delete"));
  platform.advance(0);
  ASSERT_EQ(app->favouritesPage().rowCount(), 2);
  EXPECT_EQ(app->favouritesPage().row(2).label()->text, second);
  EXPECT_FALSE(app->session().selectedFavourite());
  EXPECT_FALSE(app->favouritesPage().selectionBar().visible);
  ASSERT_EQ(savedFile()["ID"].size(), 2u);
  EXPECT_EQ(savedFile()["ID"][1], second);
  EXPECT_TRUE(nlohmann::json::parse(*readWholeFile(namesFile()))["names"].empty());
  // Delete with no row selected does nothing; back on the main screen the star is empty.
  EXPECT_FALSE(key("delete"));
  press(app->screen().taps().favoritesCancel);
  EXPECT_EQ(app->session().id(), third);
  EXPECT_EQ(app->screen().looks().star, StarFace::empty);
  EXPECT_FALSE(key("delete"));  // nor on the main screen
  EXPECT_EQ(platform.dialogs.alerts.size(), 3u);
}

}  // namespace
}  // namespace riff::app
