#include "app/window_settings.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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

// Every side from 1 to the largest is a place; a side below the smallest window the app fits
// in is raised to it, so a window once made tiny comes back whole.
TEST_F(WindowSettings, SidesUpToTheLargestAreKeptAndSmallOnesRaisedToTheMinimum) {
  static_assert(kMinWindowSize.width > 1 && kMinWindowSize.height > 1);
  const int minW = kMinWindowSize.width, minH = kMinWindowSize.height;
  struct Case {
    int width, height;    // in the file
    WindowSize restored;  // the size loaded
  };
  const Case cases[] = {
      {kMaxWindowSide, kMaxWindowSide, {kMaxWindowSide, kMaxWindowSide}},
      {minW, minH, {minW, minH}},
      {1, 1, {minW, minH}},
      {minW - 1, 2000, {minW, 2000}},
      {2000, minH - 1, {2000, minH}},
      {1, kMaxWindowSide, {minW, kMaxWindowSide}},
  };
  for (const Case& c : cases) {
    write(R"({"x": 5, "y": 6, "width": )" + std::to_string(c.width) + R"(, "height": )" +
          std::to_string(c.height) + "}");
    const auto place = loadWindowPlace(file(), console);
    ASSERT_TRUE(place.has_value()) << c.width << " x " << c.height;
    EXPECT_EQ((WindowSize{place->width, place->height}), c.restored) << c.width << " x " << c.height;
    EXPECT_EQ(place->x, 5);
    EXPECT_EQ(place->y, 6);
  }
  EXPECT_TRUE(console.lines.empty()) << ::testing::PrintToString(console.lines);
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

// Only a regular file of a bounded size is read: a pipe in its place would keep start-up
// waiting for a writer, and a link to an endless device would be read without end.
TEST_F(WindowSettings, WhatIsNotASmallRegularFileIsIgnoredUnread) {
  const std::string place = R"({"x": 1, "y": 2, "width": 360, "height": 640})";
  struct Row {
    const char* name;
    std::function<bool(const std::filesystem::path&)> make;  // false: cannot be made here
    std::string why;                                         // what the line says
  };
  const Row rows[] = {
      {"a pipe", [](const auto& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "not a regular file"},
      {"a link to a device that never ends",
       [this](const auto& p) {
         const auto zero = dir / "zero";
         if (::mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) return false;
         std::filesystem::create_symlink(zero, p);
         return true;
       },
       "not a regular file"},
      {"a link to nothing",
       [this](const auto& p) {
         std::filesystem::create_symlink(dir / "nowhere", p);
         return true;
       },
       "a link to a file that does not exist"},
      {"larger than the bound",
       [&](const auto& p) {
         std::ofstream(p) << place << std::string(kMaxWindowSettingsBytes, ' ');
         return true;
       },
       "larger than 64 KiB"},
      {"nested deep",
       [&](const auto& p) {
         std::ofstream(p) << R"({"x": 1, "y": 2, "width": 360, "height": 640, "later": )"
                          << std::string(20000, '[') << std::string(20000, ']') << "}";
         return true;
       },
       "nests deeper than"},
  };
  std::vector<std::string> notMade;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (!row.make(file())) {
      notMade.push_back(row.name);
      continue;
    }
    console.lines.clear();
    EXPECT_EQ(loadWindowPlace(file(), console), std::nullopt);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find(row.why), std::string::npos) << console.lines[0];
    EXPECT_NE(console.lines[0].find(file().string()), std::string::npos) << console.lines[0];
  }
  // The largest file read is still read.
  std::filesystem::remove_all(file());
  write(place + std::string(kMaxWindowSettingsBytes - place.size(), ' '));
  EXPECT_EQ(loadWindowPlace(file(), console), (WindowPlace{1, 2, 360, 640}));
  if (!notMade.empty())
    GTEST_SKIP() << "could not make (mknod needs root): " << ::testing::PrintToString(notMade);
}

// A settings file kept elsewhere behind a link is updated there and the link stays; a pipe in
// the file's place is not written to (that would wait for a reader) and stays a pipe.
TEST_F(WindowSettings, ASaveGoesToTheFileALinkPointsToAndNeverIntoAPipe) {
  const std::filesystem::path elsewhere = dir / "elsewhere" / "place.json";
  std::filesystem::create_directories(elsewhere.parent_path());
  ASSERT_TRUE(saveWindowPlace(elsewhere, {1, 2, 360, 640}, console));
  std::filesystem::create_symlink(elsewhere, file());
  ASSERT_TRUE(saveWindowPlace(file(), {30, 40, 500, 700}, console));
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(loadWindowPlace(elsewhere, console), (WindowPlace{30, 40, 500, 700}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.parent_path()), {}), 1);

  const std::filesystem::path pipe = dir / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_TRUE(console.lines.empty());
  EXPECT_FALSE(saveWindowPlace(pipe, {30, 40, 500, 700}, console));
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_NE(console.lines[0].find("not a regular file"), std::string::npos) << console.lines[0];
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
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
