// The app's own settings file: the tuning kept between launches, and what a file that cannot be
// used costs (E standard and a line, nothing else).
#include "app/app_settings.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "support/temp_folder.h"

namespace riff::app {
namespace {

// Checks the settings file by round trips on a real disk. Each test works in its own temporary
// folder, puts content at one fixed path, either raw through the fixture or through the save
// function, and loads it back. The fixture's console records what the code under test reports, so
// the tests can check silence as well as messages.
class AppSettingsFile : public test::TempFolderTest {
 protected:
  std::filesystem::path file() const { return dir / "riffgen" / "settings.json"; }
  void write(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file()) << text;
  }
  RecordingConsole console;
};

// An absolute config folder wins, an empty one falls back to .config under the home folder, and a
// relative home gives an empty path.
TEST(AppSettingsPlace, LivesBesideTheWindowsSettings) {
  EXPECT_EQ(appSettingsFile("/cfg", "/home/u"), "/cfg/riffgen/settings.json");
  EXPECT_EQ(appSettingsFile("", "/home/u"), "/home/u/.config/riffgen/settings.json");
  EXPECT_EQ(appSettingsFile("", "home/u"), "");
}

TEST_F(AppSettingsFile, EveryNamedTuningAndOneOfNotesComeBackAsSaved) {
  std::vector<Tuning> tunings(namedTunings().begin(), namedTunings().end());
  tunings.push_back(*parseTuning("C2 G2 C3 F3 A3 D#4").tuning);
  for (const Tuning& tuning : tunings) {
    SCOPED_TRACE(tuning.name());
    // Nothing in this test creates the riffgen folder, so the first save has to; later rounds
    // overwrite the file of the round before.
    ASSERT_TRUE(saveAppSettings(file(), {tuning}, console));
    EXPECT_EQ(nlohmann::json::parse(*readWholeFile(file()))["tuning"], tuning.name());
    EXPECT_EQ(loadAppSettings(file(), console).tuning, tuning);
  }
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(AppSettingsFile, NoFileIsEStandardSilently) {
  EXPECT_EQ(loadAppSettings(file(), console).tuning, eStandard());
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(AppSettingsFile, AFileThatCannotBeUsedIsEStandardWithALineSayingWhy) {
  struct Case {
    std::string text;
    std::string said;  // in the one console line
  };
  // The last text is well-formed JSON, 20 arrays deep, so it is refused for its depth and not as a
  // parse error.
  const Case cases[] = {
      {R"({"tuning": "drop-z"})", "\"drop-z\" is refused"},
      {R"({"tuning": "E2 D2 G2 C3 E3 A3"})", "refused"},
      {R"({"tuning": 7})", "7 is not a tuning's name"},
      {R"({"tuning": ["drop-c"]})", "is not a tuning's name"},
      {"drop-c", "ignored: it is not JSON"},
      {R"(["drop-c"])", "ignored: not a JSON object"},
      {std::string(20, '[') + std::string(20, ']'), "ignored: it nests deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    // The console is shared by all the cases; without this the second would count two lines.
    console.lines.clear();
    EXPECT_EQ(loadAppSettings(file(), console).tuning, eStandard());
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find(file().string()), std::string::npos) << console.lines[0];
    EXPECT_NE(console.lines[0].find(c.said), std::string::npos) << console.lines[0];
  }
}

TEST_F(AppSettingsFile, ASaveKeepsTheKeysItDoesNotKnowAndReplacesABadTuning) {
  write(R"({"tuning": "drop-z", "later": {"kept": [1, 2]}})");
  ASSERT_TRUE(saveAppSettings(file(), {*parseTuning("drop-c").tuning}, console));
  const auto json = nlohmann::json::parse(*readWholeFile(file()));
  EXPECT_EQ(json["tuning"], "drop-c");
  EXPECT_EQ(json["later"], nlohmann::json::parse(R"({"kept": [1, 2]})"));
}

TEST_F(AppSettingsFile, APipeInTheFilesPlaceIsNeitherReadNorWritten) {
  std::filesystem::create_directories(file().parent_path());
  // Opening a pipe for reading normally blocks until a writer appears, so a load that simply
  // opened it would hang here.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(loadAppSettings(file(), console).tuning, eStandard());
  EXPECT_EQ(console.lines.size(), 1u);
  EXPECT_FALSE(saveAppSettings(file(), {*parseTuning("drop-c").tuning}, console));
  // Renaming a new file over the path would also remove the pipe, which this would catch.
  EXPECT_TRUE(std::filesystem::is_fifo(file()));
}

}  // namespace
}  // namespace riff::app
