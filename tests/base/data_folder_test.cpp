/*
 * Checks in which order the candidate data folders are listed and which of them is chosen. The
 * table test compares paths alone, so none of its folders has to exist. The fixture tests plant
 * files in a temporary folder and expect findDataFolder to return the first candidate that holds
 * each marker, or nothing. The last test looks at the search built from the running process.
 */
#include "base/data_folder.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace riff {
namespace {

namespace fs = std::filesystem;

TEST(DataCandidates, PrefixOfTheProgramThenTheBuildFolderThenEachAbsoluteXdgDataDir) {
  struct Case {
    const char* what;
    DataSearch search;
    const char* sub;
    std::vector<fs::path> expected;
  };
  // The prefix is the program's path without its last two parts: /opt/rg/bin/riffgen gives
  // /opt/rg, then share/riffgen and the sub folder are added. The folder is named riffgen even
  // when the program is riffgen-app. The build folder is taken as it stands, without the sub
  // folder, while every XDG entry gets both riffgen and the sub folder.
  const std::vector<Case> cases = {
      {"installed program, sub folder",
       {"/opt/rg/bin/riffgen", "/src/build/assets/audio", "/a:/b/share"},
       "audio",
       {"/opt/rg/share/riffgen/audio", "/src/build/assets/audio", "/a/riffgen/audio",
        "/b/share/riffgen/audio"}},
      {"the data folder itself has no trailing separator",
       {"/usr/bin/riffgen-app", "/src/build/assets", "/x"},
       "",
       {"/usr/share/riffgen", "/src/build/assets", "/x/riffgen"}},
      {"unset or empty XDG_DATA_DIRS means /usr/local/share:/usr/share",
       {"/p/bin/riffgen", "", ""},
       "audio",
       {"/p/share/riffgen/audio", "/usr/local/share/riffgen/audio", "/usr/share/riffgen/audio"}},
      {"relative and empty entries are ignored", {"", "", "share::./x:/ok:"}, "audio", {"/ok/riffgen/audio"}},
      {"an unknown program and no build folder leave the XDG folders",
       {"", "", "/only"},
       "",
       {"/only/riffgen"}},
  };
  for (const Case& c : cases) EXPECT_EQ(dataCandidates(c.search, c.sub), c.expected) << c.what;
}

class FindDataFolder : public test::TempFolderTest {
 protected:
  // Makes the files (and their folders) under dir.
  void plant(std::initializer_list<const char*> files) {
    for (const char* file : files) {
      // An ofstream does not create missing folders, so the parents have to come first.
      fs::create_directories((dir / file).parent_path());
      std::ofstream(dir / file) << "x";
    }
  }
  // The name is joined to dir as one path, so it can hold a single entry only; a test that needs a
  // list builds its own string. No test creates the program file, as its path is enough to find
  // the prefix.
  DataSearch search(const char* xdg) const {
    return {dir / "prefix/bin/riffgen", dir / "build/assets/audio", (dir / xdg).string()};
  }
  std::optional<fs::path> find(const char* xdg = "xdg1") const {
    return findDataFolder(search(xdg), "audio", {"genericheader.wav"});
  }
};

// The installed prefix wins over a build tree that is still there; the build tree over the
// system's folders.
TEST_F(FindDataFolder, FirstCandidateHoldingTheMarkers) {
  plant({"build/assets/audio/genericheader.wav", "xdg1/riffgen/audio/genericheader.wav"});
  EXPECT_EQ(find(), dir / "build/assets/audio");
  // The build tree and xdg1 still hold their markers here, so only the order can decide for the
  // prefix.
  plant({"prefix/share/riffgen/audio/genericheader.wav"});
  EXPECT_EQ(find(), dir / "prefix/share/riffgen/audio");
}

TEST_F(FindDataFolder, FolderWithoutTheMarkersIsPassedOver) {
  // A prefix with an empty share/riffgen/audio and a build tree without a recorded set.
  fs::create_directories(dir / "prefix/share/riffgen/audio");
  // The build folder exists and is not empty, yet lacks the marker, so the search has to go on to
  // the second XDG entry.
  plant({"build/assets/audio/1_2.wav", "xdg2/riffgen/audio/genericheader.wav"});
  const std::string xdg = (dir / "xdg1").string() + ":" + (dir / "xdg2").string();
  EXPECT_EQ(findDataFolder({dir / "prefix/bin/riffgen", dir / "build/assets/audio", xdg}, "audio",
                           {"genericheader.wav"}),
            dir / "xdg2/riffgen/audio");
  // This search lists xdg1 instead of xdg2, and xdg1 was never made, so no candidate is left.
  EXPECT_EQ(find(), std::nullopt);
}

TEST_F(FindDataFolder, EveryMarkerMustBeThere) {
  // The prefix holds UI but not startscreen, so one marker out of two must not be enough. Markers
  // may be folders as well as files.
  plant({"prefix/share/riffgen/UI/a.png", "build/assets/UI/a.png", "build/assets/startscreen/b.png"});
  const DataSearch s{dir / "prefix/bin/riffgen-app", dir / "build/assets", ""};
  EXPECT_EQ(findDataFolder(s, "", {"UI", "startscreen"}), dir / "build/assets");
  plant({"prefix/share/riffgen/startscreen/b.png"});
  EXPECT_EQ(findDataFolder(s, "", {"UI", "startscreen"}), dir / "prefix/share/riffgen");
}

// This process's program is the test program itself.
TEST(ProcessDataSearch, NamesThisProgram) {
  const DataSearch s = processDataSearch("/nowhere");
  // Tied to the file name of the test binary: renaming that binary fails this line.
  EXPECT_EQ(s.executable.filename(), "base_tests");
  EXPECT_TRUE(fs::is_regular_file(s.executable)) << s.executable;
  EXPECT_EQ(s.buildFolder, "/nowhere");
}

}  // namespace
}  // namespace riff
