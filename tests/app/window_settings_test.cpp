#include "app/window_settings.h"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "support/temp_folder.h"

namespace riff::app {
namespace {

class WindowSettings : public test::TempFolderTest {
 protected:
  void write(const std::string& text) { std::ofstream(file()) << text; }
  std::filesystem::path file() const { return dir / "window.json"; }
  RecordingConsole console;
};

TEST(WindowSettingsFile, LivesInTheConfigurationFolderOfXdgOrTheHome) {
  EXPECT_EQ(windowSettingsFile("/cfg", "/home/u"), "/cfg/riffgen/window.json");
  EXPECT_EQ(windowSettingsFile("", "/home/u"), "/home/u/.config/riffgen/window.json");
  EXPECT_EQ(windowSettingsFile("relative/cfg", "/home/u"), "/home/u/.config/riffgen/window.json");
  EXPECT_EQ(windowSettingsFile("", "home/u"), "");
  EXPECT_EQ(windowSettingsFile("", ""), "");
}

TEST_F(WindowSettings, APlaceSavedIsThePlaceLoadedAndTheFolderIsMade) {
  const std::filesystem::path nested = dir / "config" / "riffgen" / "window.json";
  const WindowPlace place{-1200, 35, 480, 720};
  ASSERT_TRUE(saveWindowPlace(nested, place, console));
  EXPECT_EQ(loadWindowPlace(nested, console), place);
  // The file holds the four numbers and nothing else.
  const auto json = nlohmann::json::parse(*readWholeFile(nested));
  EXPECT_EQ(json, nlohmann::json::parse(R"({"x": -1200, "y": 35, "width": 480, "height": 720})"));
  EXPECT_TRUE(console.lines.empty());
  // Saved again over it, the new place replaces the old.
  ASSERT_TRUE(saveWindowPlace(nested, {10, 20, 360, 640}, console));
  EXPECT_EQ(loadWindowPlace(nested, console), (WindowPlace{10, 20, 360, 640}));
}

TEST_F(WindowSettings, NoFileIsTheFirstLaunchAndSaysNothing) {
  EXPECT_EQ(loadWindowPlace(file(), console), std::nullopt);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(WindowSettings, AFileThatCannotBeReadOrHoldsNoPlaceIsIgnoredWithOneLine) {
  const char* const bad[] = {
      "",
      "{\"x\": 1, \"y\": 2, \"width\": 360,",                             // cut short
      "[1, 2, 360, 640]",                                                 // not an object
      R"({"x": 1, "y": 2, "width": 360})",                                // no height
      R"({"x": "1", "y": 2, "width": 360, "height": 640})",               // a string
      R"({"x": 1.5, "y": 2, "width": 360, "height": 640})",               // not whole
      R"({"x": 1, "y": 2, "width": 0, "height": 640})",                   // no width
      R"({"x": 1, "y": 2, "width": -360, "height": 640})",                // negative
      R"({"x": 1, "y": 2, "width": 360, "height": 16385})",               // too high
      R"({"x": 1, "y": 2, "width": 18446744073709551615, "height": 9})",  // beyond int64
      R"({"x": 99999999999, "y": 2, "width": 360, "height": 640})",       // beyond any screen
      "\xff\xfe{}",                                                       // not text
  };
  for (const char* text : bad) {
    write(text);
    console.lines.clear();
    EXPECT_EQ(loadWindowPlace(file(), console), std::nullopt) << text;
    ASSERT_EQ(console.lines.size(), 1u) << text;
    EXPECT_NE(console.lines[0].find(file().string()), std::string::npos) << console.lines[0];
  }
  // A folder where the file should be cannot be read; the folder is left alone.
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());
  console.lines.clear();
  EXPECT_EQ(loadWindowPlace(file(), console), std::nullopt);
  EXPECT_EQ(console.lines.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(file()));
  // Keys it does not know are passed over.
  std::filesystem::remove(file());
  write(R"({"x": 1, "y": 2, "width": 360, "height": 640, "later": true})");
  EXPECT_EQ(loadWindowPlace(file(), console), (WindowPlace{1, 2, 360, 640}));
}

TEST_F(WindowSettings, ASaveThatCannotBeWrittenSaysSoOnce) {
  write("a file where the settings folder would go");
  EXPECT_FALSE(saveWindowPlace(file() / "riffgen" / "window.json", {0, 0, 360, 640}, console));
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_NE(console.lines[0].find("cannot save the window settings"), std::string::npos);
}

TEST(WindowPlaces, ArePutBackOnlyWhereADisplayShowsThem) {
  // A 1920 x 1080 display with a 1280 x 1024 one to its left.
  const WindowPlace displays[] = {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};
  struct Case {
    WindowPlace place;
    bool shown;
  };
  const Case cases[] = {
      {{100, 100, 360, 640}, true},   {{-900, 200, 360, 640}, true},  // on the left display
      {{1872, 1032, 360, 640}, true},                                 // a 48-point corner on the main one
      {{1873, 100, 360, 640}, false},                                 // 47 points of it
      {{-20, 1050, 360, 640}, false},  // below the left display, 30 points into the main one
      {{100, -620, 360, 640}, false},  // above all but its bottom 20 points
      {{5000, 100, 360, 640}, false},  // right of every display
      {{-1300, 1000, 40, 30}, false},  // half of a small window off the left display's left edge
      {{-1270, 990, 40, 30}, true},    // all of it on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(onSomeDisplay(c.place, displays), c.shown) << c.place.x << ", " << c.place.y;
  }
  EXPECT_FALSE(onSomeDisplay({100, 100, 360, 640}, {}));
}

}  // namespace
}  // namespace riff::app
