#include "app/saved_state.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files.h"

#include "support/temp_folder.h"

namespace riff {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// 5 March 2024, 07:08:09 local time.
std::chrono::system_clock::time_point fixedTime() {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}
constexpr const char* kStamp = "20240305-070809";

// Sixteen quarter notes in the saved form; `first` holds the first event's fields.
std::string quarters(const std::string& first) {
  std::string list = "[{" + first + "}";
  for (int i = 0; i < 15; ++i) list += R"(,{"note":64,"sleep":1})";
  return list + "]";
}
std::string goodRiff(int note) {
  return quarters(R"("note":)" + std::to_string(note) + R"(,"sleep":1,"repeats":1,"bars":4,"tempo":120)");
}

std::string bytesOf(const fs::path& path) { return readWholeFile(path).value_or("<unreadable>"); }

// The files in `folder` whose names start with `prefix`.
std::vector<fs::path> filesStarting(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

std::vector<std::string> idsOf(const SavedState& state) {
  std::vector<std::string> ids;
  for (const Favourite& f : state.favourites) ids.push_back(f.id);
  return ids;
}

bool anyLineHolds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Root reads and writes past permission bits through two capabilities. While this lives, the
// calling thread runs without them, so that a file or folder without permission stops root as
// it stops everyone else. For other users it changes nothing.
class PermissionBitsBindRoot {
 public:
  PermissionBitsBindRoot() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~PermissionBitsBindRoot() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  PermissionBitsBindRoot(const PermissionBitsBindRoot&) = delete;
  PermissionBitsBindRoot& operator=(const PermissionBitsBindRoot&) = delete;

  bool active() const { return active_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

class SavedStateFiles : public test::TempFolderTest {
 protected:
  LoadedState loadWith(RecordingConsole& console) { return SavedStateStore(dir, console, fixedTime).load(); }
};

TEST_F(SavedStateFiles, FirstStartWritesTheNineKeysWithTheirFirstValues) {
  RecordingConsole console;
  const LoadedState loaded = loadWith(console);
  EXPECT_TRUE(loaded.firstEverBoot);
  EXPECT_TRUE(console.lines.empty());

  const json chord = {{"note", "C"}, {"accidental", ""}, {"chord", "maj7"}};
  const json expected = {{"ID", json::array()},
                         {"notes", json::array()},
                         {"chords", json::array()},
                         {"totalNumberOfBoots", 1},
                         {"numberOfTimesCreatePressed", 0},
                         {"sliderStartingValues", {50, 50, 50, 50, 50}},
                         {"numberOfManualBars", 4},
                         {"numberOfManualRepeats", 1},
                         {"manualChordData", json(std::vector<json>(32, chord))}};
  EXPECT_EQ(json::parse(bytesOf(dir / "saveTable.json")), expected);
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(SavedStateFiles, ALaterStartCountsTheBootInMemoryAndTheNextSaveWritesIt) {
  RecordingConsole console;
  loadWith(console);
  const std::string firstFile = bytesOf(dir / "saveTable.json");

  for (int start = 0; start < 2; ++start) {
    const LoadedState later = loadWith(console);
    EXPECT_FALSE(later.firstEverBoot);
    EXPECT_EQ(later.state.totalNumberOfBoots, 2);
    EXPECT_EQ(bytesOf(dir / "saveTable.json"), firstFile);  // start-up wrote nothing
  }

  SavedStateStore store(dir, console, fixedTime);
  LoadedState later = store.load();
  ASSERT_TRUE(store.save(later.state));
  EXPECT_EQ(json::parse(bytesOf(dir / "saveTable.json"))["totalNumberOfBoots"], 2);
  EXPECT_EQ(loadWith(console).state.totalNumberOfBoots, 3);
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(entries(), 1u);
}

// A riff using every kind of event: articulated codes, rests, muted notes, every duration and
// the closing triplet, at the faster tempo.
Riff variedRiff() {
  Riff riff;
  riff.tempo = 180;
  auto add = [&](Code note, Hundredths sleep) { riff.events.push_back({note, sleep}); };
  add(52, kSixteenth), add(kMuted, kSixteenth), add(kRest, kSixteenth), add(152, kSixteenth);
  for (int i = 0; i < 5; ++i) add(252, kSextuplet);
  add(355, kSextupletLast);
  add(452, kEighthTripletShort), add(360, kEighthTripletShort), add(88, kEighthTripletLong);
  add(366, kEighth), add(60, kEighth);
  for (int i = 0; i < 10; ++i) add(static_cast<Code>(64 + i), kQuarter);
  add(67, kTripletShort), add(69, kTripletShort), add(71, kTripletLong);
  return riff;
}

TEST_F(SavedStateFiles, SaveThenLoadGivesBackEverythingAndUnstarringLeavesNoCopies) {
  RecordingConsole console;
  SavedStateStore store(dir, console, fixedTime);
  SavedState state = store.load().state;
  Riff plain;
  for (int i = 0; i < 16; ++i) plain.events.push_back({static_cast<Code>(52 + i), kQuarter});
  state.favourites = {{"riff-1", variedRiff()}, {"Riff \xF0\x9F\xA4\x98 zwei", plain}, {"", variedRiff()}};
  state.chords = json::array({json{{"root", "E"}, {"kind", "5"}}, 3, json::array({"x"})});
  state.numberOfTimesCreatePressed = 17;
  state.sliderStartingValues = {0, 100, 33, 50, 99};
  state.numberOfManualBars = 8;
  state.numberOfManualRepeats = 3;
  state.manualChordData[5] = {"F", "#", "m7"};
  state.manualChordData[31] = {"B", "b", "dim"};
  state.totalNumberOfBoots = 41;
  ASSERT_TRUE(store.save(state));

  SavedState expected = state;
  expected.totalNumberOfBoots = 42;
  const LoadedState back = loadWith(console);
  EXPECT_FALSE(back.firstEverBoot);
  EXPECT_EQ(back.state, expected);
  EXPECT_TRUE(console.lines.empty());

  // The user unstars one: the file shrinks, and since the file held nothing unreadable no copy
  // is set aside.
  SavedStateStore again(dir, console, fixedTime);
  SavedState next = again.load().state;
  next.favourites.erase(next.favourites.begin());
  ASSERT_TRUE(again.save(next));
  EXPECT_EQ(idsOf(loadWith(console).state), (std::vector<std::string>{"Riff \xF0\x9F\xA4\x98 zwei", ""}));
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(entries(), 1u);
}

TEST_F(SavedStateFiles, AnIdThatIsNotUtf8IsSavedWithoutThrowing) {
  RecordingConsole console;
  SavedStateStore store(dir, console, fixedTime);
  SavedState state = store.load().state;
  state.favourites = {{"bad \xC3", variedRiff()}};
  EXPECT_TRUE(store.save(state));
  EXPECT_EQ(loadWith(console).state.favourites.size(), 1u);
}

TEST_F(SavedStateFiles, NamesSetAsideInTheSameSecondTakeASuffix) {
  RecordingConsole console;
  std::vector<std::string> moved;
  for (int i = 0; i < 3; ++i) {
    std::ofstream(dir / "saveTable.json") << "not json " << i;
    moved.push_back(loadWith(console).movedAside.filename().string());
  }
  const std::string bad = std::string("saveTable.json.bad-") + kStamp;
  EXPECT_EQ(moved, (std::vector<std::string>{bad, bad + "-2", bad + "-3"}));
  EXPECT_EQ(bytesOf(dir / (bad + "-2")), "not json 1");

  // Two damaged files in a row, each copied before the save that drops its bad riff.
  for (int i = 0; i < 2; ++i) {
    std::ofstream(dir / "saveTable.json") << R"({"ID": ["a"], "notes": [[]], "run": )" << i << "}";
    SavedStateStore store(dir, console, fixedTime);
    ASSERT_TRUE(store.save(store.load().state));
  }
  const std::string before = std::string("saveTable.json.before-") + kStamp;
  EXPECT_EQ(bytesOf(dir / before), R"({"ID": ["a"], "notes": [[]], "run": 0})");
  EXPECT_EQ(bytesOf(dir / (before + "-2")), R"({"ID": ["a"], "notes": [[]], "run": 1})");
}

// Every way the file can be damaged, and what the user keeps in each.
TEST_F(SavedStateFiles, DamagedFilesKeepWhatCanBeKeptAndSetAsideWhatCannot) {
  enum class Setup { noFile, file, folderInItsPlace, unreadableFile, documentsUnderAFile, readOnlyDocuments };
  struct Row {
    const char* name;
    Setup setup;
    std::string text;  // the file's content, for the setups that write one
    std::vector<std::string> kept;
    std::vector<std::string> loadLines;  // what the console lines at start-up hold, one each
    bool moved = false;                  // to saveTable.json.bad-...
    bool copied = false;                 // to saveTable.json.before-... by the first save
    bool saves = true;
    std::string saveLine = "";                      // a line the first save writes
    std::function<void(const SavedState&)> also{};  // further checks on the loaded state
  };
  const std::string a = goodRiff(60), b = goodRiff(62), c = goodRiff(65);
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const auto firstValuesBut = [](std::int64_t boots) {
    return [boots](const SavedState& s) {
      SavedState expected;
      expected.favourites = s.favourites;
      expected.totalNumberOfBoots = boots;
      EXPECT_EQ(s, expected);
    };
  };

  const Row rows[] = {
      {"no file yet", Setup::noFile, "", {}, {}},
      {"empty", Setup::file, "", {}, {"could not be used (it is empty)"}, true},
      {"truncated JSON",
       Setup::file,
       R"({"ID": ["a"], "notes": [[{"note": 52, "sleep": 1)",
       {},
       {"could not be used (it is not JSON: error at byte"},
       true},
      {"not JSON", Setup::file, "my riffs", {}, {"it is not JSON"}, true},
      {"an array",
       Setup::file,
       R"([{"ID": ["a"], "notes": [)" + a + "]}]",
       {},
       {"it holds array, not an object"},
       true},
      {"a number", Setup::file, "42", {}, {"it holds number, not an object"}, true},
      {"a folder in its place",
       Setup::folderInItsPlace,
       "",
       {},
       {"could not be used (it is a folder, not a file)"},
       true},
      {"missing keys",
       Setup::file,
       R"({"ID": ["a"], "notes": [)" + a + "]}",
       {"a"},
       {},
       false,
       false,
       true,
       "",
       firstValuesBut(2)},
      {"keys of the wrong type",
       Setup::file,
       R"({"ID": ["a"], "notes": [)" + a +
           R"(], "chords": {}, "totalNumberOfBoots": "7", "numberOfTimesCreatePressed": [2],)"
           R"( "sliderStartingValues": "50", "numberOfManualBars": "4", "numberOfManualRepeats": null,)"
           R"( "manualChordData": {}})",
       {"a"},
       {"\"chords\"", "\"totalNumberOfBoots\"", "\"numberOfTimesCreatePressed\"", "\"sliderStartingValues\"",
        "\"numberOfManualBars\"", "\"numberOfManualRepeats\"", "\"manualChordData\""},
       false,
       true,
       true,
       "kept a copy",
       firstValuesBut(2)},
      {"values out of range",
       Setup::file,
       R"({"ID": ["a"], "notes": [)" + a + R"(], "chords": )" + deep +
           R"(, "totalNumberOfBoots": -3, "numberOfTimesCreatePressed": 2.5,)"
           R"( "sliderStartingValues": [50, 50, 50, 50, 101], "numberOfManualBars": 0,)"
           R"( "numberOfManualRepeats": 1e300, "manualChordData": [{"note": "C", "accidental": ""}]})",
       {"a"},
       {"\"chords\"", "\"totalNumberOfBoots\"", "\"numberOfTimesCreatePressed\"", "\"sliderStartingValues\"",
        "\"numberOfManualBars\"", "\"numberOfManualRepeats\"", "\"manualChordData\""},
       false,
       true,
       true,
       "kept a copy",
       firstValuesBut(2)},
      {"whole numbers written with a fraction part",
       Setup::file,
       R"({"ID": [], "notes": [], "totalNumberOfBoots": 9.0, "sliderStartingValues": [0, 100.0, 1, 2, 3]})",
       {},
       {},
       false,
       false,
       true,
       "",
       [](const SavedState& s) {
         EXPECT_EQ(s.totalNumberOfBoots, 10);
         EXPECT_EQ(s.sliderStartingValues, (std::array<int, 5>{0, 100, 1, 2, 3}));
       }},
      {"bad riffs among good ones",
       Setup::file,
       R"({"ID": ["a", 7, "c", "d", "e", "f"], "notes": [)" + a + "," + b + R"(, "riff", [], )" +
           quarters(R"("note":64,"sleep":0.3,"tempo":120)") + "," + c + "]}",
       {"a", "f"},
       {"left out 4 of 6 saved favourites: 1 with an ID that is not a string; "
        "3 with a riff that is not valid (first: favourite 3: a riff is a list of note events)"},
       false,
       true},
      {"riffs built to break the reader",
       Setup::file,
       R"({"ID": ["a", "b", "c", "d", "e", "f", "g"], "notes": [)" + deep + "," +
           quarters(R"("note":64,"sleep":1e300,"tempo":120)") + "," +
           quarters(R"("note":64,"sleep":1,"tempo":4294967416)") + "," +
           quarters(R"("note":"64","sleep":1,"tempo":120)") + "," +
           quarters(R"("note":1e308,"sleep":-1e308,"tempo":120)") + "," +
           quarters(R"("note":64,"sleep":[1],"tempo":120.5)") + "," + c + "]}",
       {"g"},
       {"left out 6 of 7 saved favourites"},
       false,
       true},
      {"more IDs than riffs",
       Setup::file,
       R"({"ID": ["a", "b", "c"], "notes": [)" + a + "," + b + "]}",
       {"a", "b"},
       {"left out 1 of 3 saved favourites: 1 without a partner (3 IDs, 2 riffs)"},
       false,
       true},
      {"more riffs than IDs",
       Setup::file,
       R"({"ID": ["a"], "notes": [)" + a + "," + b + "]}",
       {"a"},
       {"left out 1 of 2 saved favourites: 1 without a partner (1 IDs, 2 riffs)"},
       false,
       true},
      {"ID not a list",
       Setup::file,
       R"({"ID": "a", "notes": [)" + a + "]}",
       {},
       {"\"ID\" is not a list of IDs", "left out 1 of 1 saved favourites"},
       false,
       true},
      {"an unknown key",
       Setup::file,
       R"({"theme": "dark", "ID": ["a"], "notes": [)" + a + "]}",
       {"a"},
       {"\"theme\" is not a key of the saved state"},
       false,
       true},
      {"a riff with fields the app does not keep",
       Setup::file,
       R"({"ID": ["a"], "notes": [)" +
           quarters(R"("note":64,"sleep":1,"repeats":2,"bars":4,"tempo":120,"velocity":9)") + "]}",
       {"a"},
       {"\"notes\" holds details the app does not keep"},
       false,
       true},
      {"a file that cannot be read",
       Setup::unreadableFile,
       R"({"ID": []})",
       {},
       {"could not be used (it cannot be read: Permission denied)"},
       true},
      {"documents folder under a regular file",
       Setup::documentsUnderAFile,
       "",
       {},
       {"could not be saved in"},
       false,
       false,
       false,
       "could not be saved in"},
      {"read-only documents folder, a riff to drop",
       Setup::readOnlyDocuments,
       R"({"ID": ["a", "b"], "notes": [)" + a + ", 5]}",
       {"a"},
       {"left out 1 of 2"},
       false,
       false,
       false,
       "the file as it was could not be set aside"},
  };

  std::vector<std::string> rowsNotRun;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    fs::path docs = dir / ("row-" + std::to_string(i));
    fs::create_directories(docs);
    const fs::path saved = docs / "saveTable.json";
    switch (row.setup) {
      case Setup::noFile: break;
      case Setup::file:
      case Setup::unreadableFile:
      case Setup::readOnlyDocuments: ASSERT_TRUE(writeWholeFile(saved, row.text)); break;
      case Setup::folderInItsPlace:
        fs::create_directories(saved);
        std::ofstream(saved / "inside") << "kept";
        break;
      case Setup::documentsUnderAFile:
        std::ofstream(docs / "plain") << "a file, not a folder";
        docs = docs / "plain" / "documents";
        break;
    }
    std::optional<PermissionBitsBindRoot> bits;
    if (row.setup == Setup::unreadableFile || row.setup == Setup::readOnlyDocuments) {
      bits.emplace();
      if (::geteuid() == 0 && !bits->active()) {
        rowsNotRun.push_back(row.name);
        continue;
      }
      if (row.setup == Setup::unreadableFile) fs::permissions(saved, fs::perms::none);
      if (row.setup == Setup::readOnlyDocuments)
        fs::permissions(docs, fs::perms::owner_read | fs::perms::owner_exec);
    }

    RecordingConsole console;
    SavedStateStore store(docs, console, fixedTime);
    const LoadedState loaded = store.load();
    EXPECT_EQ(idsOf(loaded.state), row.kept);
    EXPECT_EQ(loaded.firstEverBoot,
              row.setup == Setup::noFile || row.setup == Setup::documentsUnderAFile || row.moved);
    EXPECT_EQ(console.lines.size(), row.loadLines.size()) << ::testing::PrintToString(console.lines);
    for (const std::string& text : row.loadLines) {
      EXPECT_TRUE(anyLineHolds(console.lines, text))
          << text << " in " << ::testing::PrintToString(console.lines);
    }
    if (row.also) row.also(loaded.state);

    // An unusable file is moved aside intact, named on the console, and a fresh file replaces it.
    const auto badFiles =
        fs::exists(docs) ? filesStarting(docs, "saveTable.json.bad-") : std::vector<fs::path>{};
    if (row.moved) {
      ASSERT_EQ(badFiles.size(), 1u);
      EXPECT_EQ(badFiles[0], loaded.movedAside);
      EXPECT_EQ(badFiles[0].filename(), std::string("saveTable.json.bad-") + kStamp);
      if (row.setup == Setup::folderInItsPlace) {
        EXPECT_EQ(bytesOf(badFiles[0] / "inside"), "kept");
      } else if (row.setup == Setup::unreadableFile) {
        fs::permissions(badFiles[0], fs::perms::owner_read);
        EXPECT_EQ(bytesOf(badFiles[0]), row.text);
      } else {
        EXPECT_EQ(bytesOf(badFiles[0]), row.text);
      }
      EXPECT_TRUE(anyLineHolds(console.lines, badFiles[0].string()));
      EXPECT_EQ(json::parse(bytesOf(saved))["totalNumberOfBoots"], 1);
    } else {
      EXPECT_TRUE(badFiles.empty());
      EXPECT_TRUE(loaded.movedAside.empty());
    }

    // The first save copies the file aside intact if it drops anything from it.
    console.lines.clear();
    EXPECT_EQ(store.save(loaded.state), row.saves);
    if (!row.saveLine.empty()) {
      EXPECT_TRUE(anyLineHolds(console.lines, row.saveLine)) << ::testing::PrintToString(console.lines);
    }
    const auto copies =
        fs::exists(docs) ? filesStarting(docs, "saveTable.json.before-") : std::vector<fs::path>{};
    if (row.copied) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(copies[0].filename(), std::string("saveTable.json.before-") + kStamp);
      EXPECT_EQ(bytesOf(copies[0]), row.text);
      EXPECT_TRUE(anyLineHolds(console.lines, copies[0].string()));
    } else {
      EXPECT_TRUE(copies.empty());
    }
    if (row.setup == Setup::readOnlyDocuments) {
      EXPECT_EQ(bytesOf(saved), row.text);
      fs::permissions(docs, fs::perms::owner_all);
    }
    if (!row.saves) continue;

    // What was saved reads back whole: the same favourites, nothing more to repair, and later
    // saves set nothing more aside.
    const std::size_t files = static_cast<std::size_t>(std::distance(fs::directory_iterator(docs), {}));
    ASSERT_TRUE(store.save(loaded.state));
    console.lines.clear();
    SavedStateStore later(docs, console, fixedTime);
    const LoadedState reloaded = later.load();
    EXPECT_EQ(reloaded.state.favourites, loaded.state.favourites);
    EXPECT_TRUE(console.lines.empty()) << ::testing::PrintToString(console.lines);
    ASSERT_TRUE(later.save(reloaded.state));
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(docs), {})), files);
  }
  if (!rowsNotRun.empty()) {
    GTEST_SKIP() << "running as root without the right to lower its file capabilities, so permission "
                    "bits stop nothing; rows not run: "
                 << ::testing::PrintToString(rowsNotRun);
  }
}

// The parser keeps the last of a key given twice and drops the others without a word; such a
// file is damaged, and the file as it was is copied aside before the save that would lose them.
TEST_F(SavedStateFiles, KeysGivenTwiceAreReportedAndTheFileIsCopiedBeforeTheNextSave) {
  const std::string a = goodRiff(60), b = goodRiff(62);
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> kept;
    std::string line;  // the duplicates the console names; empty for none
  };
  const Row rows[] = {
      {"favourites given again, empty",
       R"({"ID": ["a", "b"], "notes": [)" + a + "," + b +
           R"(], "numberOfManualBars": 8, "ID": [], "notes": []})",
       {},
       R"("ID", "notes")"},
      {"a riff event with two notes",
       R"({"ID": ["a"], "notes": [)" +
           quarters(R"("note":60,"sleep":1,"repeats":1,"bars":4,"tempo":120,"note":62)") + "]}",
       {"a"},
       R"("note" in "notes")"},
      {"a chord slot with two chords",
       R"({"chords": [{"chord": "5", "chord": "7"}], "ID": ["a"], "notes": [)" + a + "]}",
       {"a"},
       R"("chord" in "chords")"},
      {"the same key in different objects",
       R"({"ID": ["a", "b"], "notes": [)" + a + "," + b + "]}",
       {"a", "b"},
       ""},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const fs::path docs = dir / ("row-" + std::to_string(i));
    fs::create_directories(docs);
    ASSERT_TRUE(writeWholeFile(docs / "saveTable.json", row.text));

    RecordingConsole console;
    SavedStateStore store(docs, console, fixedTime);
    const LoadedState loaded = store.load();
    EXPECT_FALSE(loaded.firstEverBoot);
    EXPECT_EQ(idsOf(loaded.state), row.kept);
    if (row.line.empty()) {
      EXPECT_TRUE(console.lines.empty()) << ::testing::PrintToString(console.lines);
    } else {
      ASSERT_EQ(console.lines.size(), 1u) << ::testing::PrintToString(console.lines);
      EXPECT_TRUE(
          anyLineHolds(console.lines, "given more than once, of which only the last is read: " + row.line))
          << console.lines[0];
    }

    console.lines.clear();
    ASSERT_TRUE(store.save(loaded.state));
    const auto copies = filesStarting(docs, "saveTable.json.before-");
    if (row.line.empty()) {
      EXPECT_TRUE(copies.empty());
      continue;
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(bytesOf(copies[0]), row.text);
    EXPECT_TRUE(anyLineHolds(console.lines, copies[0].string())) << ::testing::PrintToString(console.lines);
    // What was saved has each key once: the next start reads it without a word.
    console.lines.clear();
    EXPECT_EQ(idsOf(SavedStateStore(docs, console, fixedTime).load().state), row.kept);
    EXPECT_TRUE(console.lines.empty()) << ::testing::PrintToString(console.lines);
  }
}

// A user who keeps the file elsewhere behind a link keeps it there: saves update the file the
// link points to, with its mode, and copies set aside go beside the link.
TEST_F(SavedStateFiles, ASavedStateBehindALinkIsUpdatedWhereItLives) {
  const fs::path docs = dir / "documents", synced = dir / "synced";
  fs::create_directories(docs);
  fs::create_directories(synced);
  const std::string text = R"({"ID": ["a"], "notes": [)" + goodRiff(60) + R"(], "theme": "dark"})";
  ASSERT_TRUE(writeWholeFile(synced / "saveTable.json", text));
  fs::permissions(synced / "saveTable.json", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(fs::path("..") / "synced" / "saveTable.json", docs / "saveTable.json");

  RecordingConsole console;
  SavedStateStore store(docs, console, fixedTime);
  SavedState state = store.load().state;
  EXPECT_EQ(idsOf(state), std::vector<std::string>{"a"});
  state.numberOfTimesCreatePressed = 5;
  ASSERT_TRUE(store.save(state));

  EXPECT_TRUE(fs::is_symlink(docs / "saveTable.json"));
  EXPECT_EQ(json::parse(bytesOf(synced / "saveTable.json"))["numberOfTimesCreatePressed"], 5);
  EXPECT_EQ(fs::status(synced / "saveTable.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(synced), {}), 1);  // no temporary file left
  const auto copies = filesStarting(docs, "saveTable.json.before-");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(bytesOf(copies[0]), text);
  EXPECT_EQ(SavedStateStore(docs, console, fixedTime).load().state.numberOfTimesCreatePressed, 5);
}

}  // namespace
}  // namespace riff
