/*
 * Runs SavedStateStore against real files in a temporary folder and checks what it loads, what it
 * writes and what it refuses to lose. Most tests put JSON text in saveTable.json, load it with a
 * RecordingConsole and a fixed clock, save again, and then compare the state, the console lines
 * and the folder's contents. A new store on the same folder plays a new start of the app: load
 * adds one to the boot count in memory, and a later save writes it. Content that cannot be kept is
 * set aside under a name ending in the clock's time, which is why the clock is fixed. The later
 * tests put two stores, a re-pointed link, a held lock or two processes on one file, to check that
 * saves merge and never write where they should not.
 */
#include "app/saved_state.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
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
  // std::tm counts years from 1900 and months from 0, so tm_mon = 2 is March. The time is built as
  // local time, and tm_isdst = -1 lets mktime work out daylight saving itself, so the stamp in the
  // file names reads the same in whatever time zone the test runs.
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
// What fixedTime() becomes in the names of files set aside. The two must change together, since
// the tests compare whole file names.
constexpr const char* kStamp = "20240305-070809";

// Sixteen quarter notes in the saved form; `first` holds the first event's fields.
std::string quarters(const std::string& first) {
  // The text is pasted together and not built as a json value, so that callers can pass fields a
  // json object could not hold, such as the same key twice. One event from `first` plus the loop's
  // 15 makes the 16.
  std::string list = "[{" + first + "}";
  for (int i = 0; i < 15; ++i) list += R"(,{"note":64,"sleep":1})";
  return list + "]";
}
// A riff the loader accepts. The settings of the whole riff (repeats, bars, tempo) sit on the
// first event only; the 15 that follow carry just note and sleep.
std::string goodRiff(int note) {
  return quarters(R"("note":)" + std::to_string(note) + R"(,"sleep":1,"repeats":1,"bars":4,"tempo":120)");
}

// A file that cannot be read gives a text that no test writes, so a comparison fails with a
// readable message instead of an exception from an empty optional.
std::string bytesOf(const fs::path& path) { return readWholeFile(path).value_or("<unreadable>"); }

// The files in `folder` whose names start with `prefix`.
std::vector<fs::path> filesStarting(const fs::path& folder, const std::string& prefix) {
  // The folder must exist, because directory_iterator throws otherwise; callers whose folder may
  // be absent test for it first. The order of the result is unspecified, so tests index into it
  // only after checking that it holds exactly one file.
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // rfind with position 0 can match only at the very start of the name, so this is a prefix test
    // that does not search the rest.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// Keeps the order of the favourites and any duplicates, so comparing the result with a vector
// checks order and count as well as the names.
std::vector<std::string> idsOf(const SavedState& state) {
  std::vector<std::string> ids;
  for (const Favourite& f : state.favourites) ids.push_back(f.id);
  return ids;
}

// Looks for a part of a line, so tests pin the words that matter and leave the rest of a message
// free. It says nothing about how many lines there are; tests check that separately.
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
    // On failure active_ stays false, and the destructor then leaves the thread's capabilities
    // alone rather than setting the zeros in saved_.
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    // Only the effective set is lowered. The permitted set keeps both capabilities, and that is
    // what lets the destructor raise them again. Both have numbers below 32, so their bits lie in
    // the first of the two words.
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~PermissionBitsBindRoot() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  // A copy would restore the capabilities when it died, while the first object was still meant to
  // hold them down.
  PermissionBitsBindRoot(const PermissionBitsBindRoot&) = delete;
  PermissionBitsBindRoot& operator=(const PermissionBitsBindRoot&) = delete;

  // True whenever lowering worked, which it can also do for an ordinary user with nothing to
  // lower. A caller who needs to know that root is really bound must therefore check the user as
  // well.
  bool active() const { return active_; }

 private:
  // Version 3 of the interface passes each set as two 32-bit words, hence the arrays of two.
  // Process id 0 means the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

class SavedStateFiles : public test::TempFolderTest {
 protected:
  // One start of the app: the store lives only for this call, so nothing it remembers about the
  // file carries over to the next load. Whatever the test learns afterwards comes from the
  // returned state, the console or the disk.
  LoadedState loadWith(RecordingConsole& console) { return SavedStateStore(dir, console, fixedTime).load(); }
};

// The only start that writes without being asked to save. It must also be silent, since a missing
// file is no damage.
TEST_F(SavedStateFiles, FirstStartWritesTheNineKeysWithTheirFirstValues) {
  RecordingConsole console;
  const LoadedState loaded = loadWith(console);
  EXPECT_TRUE(loaded.firstEverBoot);
  EXPECT_TRUE(console.lines.empty());

  // The chord each of the 32 manual slots starts with.
  const json chord = {{"note", "C"}, {"accidental", ""}, {"chord", "maj7"}};
  // The whole document is compared, so a key added to or dropped from the saved form fails here.
  // The order of the keys in the file does not matter, since json objects compare by key.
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

// The file holds 1 after the first start. Each of the next two starts reads that 1 and reports 2,
// because neither saves. Only the explicit save puts 2 in the file, and the start after it reports
// 3.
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
  // Appends one event. The calls below are joined by commas, which C++ evaluates from left to
  // right, so the events land in the order they are written.
  auto add = [&](Code note, Hundredths sleep) { riff.events.push_back({note, sleep}); };
  add(52, kSixteenth), add(kMuted, kSixteenth), add(kRest, kSixteenth), add(152, kSixteenth);
  // Five equal notes and then one with a constant of its own: durations are whole hundredths, so
  // the last note of such a group takes up what rounding leaves over. The triplets do the same
  // with their Long form.
  for (int i = 0; i < 5; ++i) add(252, kSextuplet);
  add(355, kSextupletLast);
  add(452, kEighthTripletShort), add(360, kEighthTripletShort), add(88, kEighthTripletLong);
  add(366, kEighth), add(60, kEighth);
  for (int i = 0; i < 10; ++i) add(static_cast<Code>(64 + i), kQuarter);
  add(67, kTripletShort), add(69, kTripletShort), add(71, kTripletLong);
  return riff;
}

// Every field gets a value other than its first one, so a field that save or load forgot would
// come back as its default and show up in the comparison.
TEST_F(SavedStateFiles, SaveThenLoadGivesBackEverythingAndUnstarringLeavesNoCopies) {
  RecordingConsole console;
  SavedStateStore store(dir, console, fixedTime);
  SavedState state = store.load().state;
  Riff plain;
  for (int i = 0; i < 16; ++i) plain.events.push_back({static_cast<Code>(52 + i), kQuarter});
  // The ids are chosen to be awkward: one holds a four-byte UTF-8 character and one is empty. Both
  // must come back unchanged, and the empty one is a valid id, not a missing one.
  state.favourites = {{"riff-1", variedRiff()}, {"Riff \xF0\x9F\xA4\x98 zwei", plain}, {"", variedRiff()}};
  // The chords list is kept as it is, whatever its elements are: here an object, a number and a
  // nested list.
  state.chords = json::array({json{{"root", "E"}, {"kind", "5"}}, 3, json::array({"x"})});
  state.numberOfTimesCreatePressed = 17;
  state.sliderStartingValues = {0, 100, 33, 50, 99};
  state.numberOfManualBars = 8;
  state.numberOfManualRepeats = 3;
  state.manualChordData[5] = {"F", "#", "m7"};
  // Slot 31 is the last of the 32, so a reader or writer that stops one short is caught.
  state.manualChordData[31] = {"B", "b", "dim"};
  state.totalNumberOfBoots = 41;
  ASSERT_TRUE(store.save(state));

  // The load that follows is itself a start, so it reports 42 for the 41 that was saved.
  // Everything else must be equal.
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

// The id ends in the first byte of a two-byte UTF-8 sequence with nothing after it. The json
// library's dump throws on such text by default, so save has to deal with it. Only the number of
// favourites is checked, which leaves open what text the id reads back as.
TEST_F(SavedStateFiles, AnIdThatIsNotUtf8IsSavedWithoutThrowing) {
  RecordingConsole console;
  SavedStateStore store(dir, console, fixedTime);
  SavedState state = store.load().state;
  state.favourites = {{"bad \xC3", variedRiff()}};
  EXPECT_TRUE(store.save(state));
  EXPECT_EQ(loadWith(console).state.favourites.size(), 1u);
}

// The fixed clock puts every file set aside in the same second, so each new name collides with the
// ones before it. The second file takes "-2" and the third "-3"; none may replace an earlier one,
// as that would destroy what the user could still recover.
TEST_F(SavedStateFiles, NamesSetAsideInTheSameSecondTakeASuffix) {
  RecordingConsole console;
  std::vector<std::string> moved;
  for (int i = 0; i < 3; ++i) {
    // The temporary stream is flushed and closed at the end of this statement, before the load on
    // the next line. It also overwrites the fresh file that the previous round's load left under
    // this name.
    std::ofstream(dir / "saveTable.json") << "not json " << i;
    moved.push_back(loadWith(console).movedAside.filename().string());
  }
  const std::string bad = std::string("saveTable.json.bad-") + kStamp;
  EXPECT_EQ(moved, (std::vector<std::string>{bad, bad + "-2", bad + "-3"}));
  // The counter starts at 0 and the first name has no suffix, so "-2" belongs to the second round,
  // whose text ends in 1.
  EXPECT_EQ(bytesOf(dir / (bad + "-2")), "not json 1");

  // Two damaged files in a row, each copied before the save that drops its bad riff.
  for (int i = 0; i < 2; ++i) {
    // The run number goes into the file, so the two copies differ and the checks below can tell
    // which one got which name.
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
  // What stands at the file's path, or around it, before the store is made. The switch in the loop
  // below builds each one.
  enum class Setup {
    noFile,
    file,
    folderInItsPlace,
    pipeInItsPlace,
    unreadableFile,
    documentsUnderAFile,
    readOnlyDocuments
  };
  // One case: the file, and what must be seen at load and at the first save. The fields with
  // defaults describe the plain case, in which nothing is set aside and the save works, so a row
  // spells out only as much as it needs.
  struct Row {
    const char* name;
    Setup setup;
    std::string text;  // the file's content, for the setups that write one
    std::vector<std::string> kept;
    // The number of lines is checked too, so an empty list means that the load must be silent.
    std::vector<std::string> loadLines;  // what the console lines at start-up hold, one each
    bool moved = false;                  // to saveTable.json.bad-...
    bool copied = false;                 // to saveTable.json.before-... by the first save
    bool saves = true;
    // Empty means that no particular line is asked for, not that the save must be silent.
    std::string saveLine = "";                      // a line the first save writes
    std::function<void(const SavedState&)> also{};  // further checks on the loaded state
  };
  const std::string a = goodRiff(60), b = goodRiff(62), c = goodRiff(65);
  // Deeper than a chords list or a riff may be, within what the file may hold.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  // Only 400,000 bytes, far below the limit of 16 MiB, so it is the limit on depth that must
  // refuse it and not the one on size.
  const std::string tooDeep = std::string(200000, '[') + std::string(200000, ']');
  const std::string longText = std::string(500, 'x') + R"(\n\u001b[2J)";
  // They fill the list up to 32 entries, so the message is about the one slot that is wrong and
  // not about the length of the list.
  std::string otherChords;  // the 31 chord slots after a bad first one
  for (int i = 1; i < 32; ++i) otherChords += R"(, {"note": "C", "accidental": "", "chord": "maj7"})";
  // Builds a check that every field has its first value except the boot count. The favourites are
  // copied from the loaded state because the loop checks them by id. Rows whose count is missing
  // or bad expect 2, one more than the 1 that a first start writes.
  const auto firstValuesBut = [](std::int64_t boots) {
    return [boots](const SavedState& s) {
      SavedState expected;
      expected.favourites = s.favourites;
      expected.totalNumberOfBoots = boots;
      EXPECT_EQ(s, expected);
    };
  };

  // IDs and riffs pair up by position. Of the six pairs in "bad riffs among good ones", the second
  // has the number 7 as its ID and the third to fifth have bad riffs, so 1 + 3 = 4 are left out
  // and "a" and "f" stay. One bad pair must not shift the ones after it. In "riffs built to break
  // the reader", the tempo 4294967416 is 2^32 + 120, which would pass for a good 120 if it were
  // cut to 32 bits.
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
      {"nested past the bound",
       Setup::file,
       R"({"ID": ["a"], "notes": [)" + a + R"(], "chords": )" + tooDeep + "}",
       {},
       {"could not be used (it nests deeper than 64 levels)"},
       true},
      {"larger than the bound",
       Setup::file,
       R"({"ID": ["a"], "notes": [)" + a + "]}" + std::string(SavedStateStore::kMaxSavedStateBytes, ' '),
       {},
       {"could not be used (it is larger than 16 MiB)"},
       true},
      {"a pipe in its place",
       Setup::pipeInItsPlace,
       "",
       {},
       {"could not be used (it is not a regular file"},
       true},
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
      {"bad values quoted short",
       Setup::file,
       R"({"ID": [], "notes": [], "sliderStartingValues": [50, 50, 50, 50, ")" + longText +
           R"("], "manualChordData": [[")" + std::string(100, 'q') + "\"]" + otherChords + "]}",
       {},
       {"holds \"" + std::string(56, 'x') + "..., which",
        "holds [\"" + std::string(55, 'q') + "..., not a chord"},
       false,
       true,
       true,
       "kept a copy",
       [](const SavedState& s) { EXPECT_EQ(s.sliderStartingValues, SavedState{}.sliderStartingValues); }},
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
         // 9.0 is accepted as the whole number 9, and this start makes it 10.
         EXPECT_EQ(s.totalNumberOfBoots, 10);
         // 0 and 100 are the ends of the range and both are kept; the row with 101 resets the
         // whole list.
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

  // Rows that need permission bits to stop the process, and cannot have that here. They are
  // reported at the end, so that the other rows still run.
  std::vector<std::string> rowsNotRun;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    // Each row has a folder of its own, so files set aside by one row are not counted in another.
    fs::path docs = dir / ("row-" + std::to_string(i));
    fs::create_directories(docs);
    const fs::path saved = docs / "saveTable.json";
    switch (row.setup) {
      case Setup::noFile: break;
      case Setup::file:
      case Setup::unreadableFile:
      case Setup::readOnlyDocuments: ASSERT_TRUE(writeWholeFile(saved, row.text)); break;
      // Opening a pipe to read it blocks until something opens it for writing, which nothing does
      // here. A load that opened the path without first finding out what it is would hang.
      case Setup::pipeInItsPlace: ASSERT_EQ(::mkfifo(saved.c_str(), 0600), 0); break;
      // The file inside shows later that the folder was moved with its contents, not emptied or
      // recreated.
      case Setup::folderInItsPlace:
        fs::create_directories(saved);
        std::ofstream(saved / "inside") << "kept";
        break;
      case Setup::documentsUnderAFile:
        std::ofstream(docs / "plain") << "a file, not a folder";
        // The documents path now runs through a regular file, so no folder can be created there
        // and even a first start has nowhere to write. The checks below ask whether docs exists
        // because of this row.
        docs = docs / "plain" / "documents";
        break;
    }
    // Declared outside the if so that the capabilities stay lowered through the load and the
    // saves. They come back when the row ends, also when it ends early through continue.
    std::optional<PermissionBitsBindRoot> bits;
    if (row.setup == Setup::unreadableFile || row.setup == Setup::readOnlyDocuments) {
      bits.emplace();
      // Root that could not lower its capabilities would read and write regardless of the mode, so
      // the row would fail without saying anything about the store.
      if (::geteuid() == 0 && !bits->active()) {
        rowsNotRun.push_back(row.name);
        continue;
      }
      // The mode changes only now because the text had to be written first. Without write
      // permission on the folder, nothing in it can be created or renamed, although the file can
      // still be read.
      if (row.setup == Setup::unreadableFile) fs::permissions(saved, fs::perms::none);
      if (row.setup == Setup::readOnlyDocuments)
        fs::permissions(docs, fs::perms::owner_read | fs::perms::owner_exec);
    }

    RecordingConsole console;
    SavedStateStore store(docs, console, fixedTime);
    const LoadedState loaded = store.load();
    EXPECT_EQ(idsOf(loaded.state), row.kept);
    // A file moved aside counts as no file: the app begins again with its first values, just as on
    // a first start.
    EXPECT_EQ(loaded.firstEverBoot,
              row.setup == Setup::noFile || row.setup == Setup::documentsUnderAFile || row.moved);
    // The exact count catches a message too many, which the search for each expected text below
    // would miss.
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
      } else if (row.setup == Setup::pipeInItsPlace) {
        // symlink_status looks at the directory entry without opening it; reading the pipe's bytes
        // would block.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(badFiles[0])));
      } else if (row.setup == Setup::unreadableFile) {
        // Moving the file kept its mode, under which nobody may read it, so permission has to be
        // given back before its content can be compared.
        fs::permissions(badFiles[0], fs::perms::owner_read);
        EXPECT_EQ(bytesOf(badFiles[0]), row.text);
      } else {
        EXPECT_EQ(bytesOf(badFiles[0]), row.text);
      }
      EXPECT_TRUE(anyLineHolds(console.lines, badFiles[0].string()));
      // The replacement was written by the load itself, before any save, and counts its boots from
      // 1.
      EXPECT_EQ(json::parse(bytesOf(saved))["totalNumberOfBoots"], 1);
    } else {
      EXPECT_TRUE(badFiles.empty());
      EXPECT_TRUE(loaded.movedAside.empty());
    }

    // The first save copies the file aside intact if it drops anything from it.
    console.lines.clear();
    // Where the file as it was cannot be copied aside, the save must fail rather than drop the bad
    // riff from the only copy there is.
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
      // Write permission comes back once the checks are done, so that the folder's contents can be
      // deleted again.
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
    // The skip returns from the test, so it must come after the loop: by now the rows that could
    // run have been checked.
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
  // In the first row the later, empty lists win, so no favourite is loaded and the copy is the
  // only place where both survive. The last row is the counterpart: "note" occurs in all 32
  // events, but once in each object, so nothing is reported. A check that remembered keys across
  // objects would fail there.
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
      // One line covers every duplicate in the file, as in the first row, where two keys are named
      // together.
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
  // The unknown key "theme" is there to make the first save set a copy aside, so the test can see
  // which folder the copy goes to.
  const std::string text = R"({"ID": ["a"], "notes": [)" + goodRiff(60) + R"(], "theme": "dark"})";
  ASSERT_TRUE(writeWholeFile(synced / "saveTable.json", text));
  fs::permissions(synced / "saveTable.json", fs::perms::owner_read | fs::perms::owner_write);
  // A relative link is resolved from the folder it lies in, not from the working directory, so
  // this leads from documents over to synced.
  fs::create_symlink(fs::path("..") / "synced" / "saveTable.json", docs / "saveTable.json");

  RecordingConsole console;
  SavedStateStore store(docs, console, fixedTime);
  SavedState state = store.load().state;
  EXPECT_EQ(idsOf(state), std::vector<std::string>{"a"});
  state.numberOfTimesCreatePressed = 5;
  ASSERT_TRUE(store.save(state));

  // Renaming a new file onto this name would put a regular file in place of the link and leave the
  // one in synced out of date.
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

// Chords nest up to their limit and are kept; a level more resets that key alone, the
// favourites kept; the file itself may nest kMaxSavedStateDepth deep, and one level more is a
// file that cannot be used.
TEST_F(SavedStateFiles, ChordsNestUpToTheirLimitAndTheFileUpToItsBound) {
  const std::size_t limit = SavedStateStore::kMaxChordsDepth, bound = SavedStateStore::kMaxSavedStateDepth;
  // Keeps the rows below meaningful. Chords one level past their limit of 32 nest 33 deep and the
  // file around them 34, which must still be within the file's bound of 64, or the file would be
  // refused before the chords were looked at.
  static_assert(SavedStateStore::kMaxSavedStateDepth > SavedStateStore::kMaxChordsDepth + 1);
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Row {
    std::size_t chordsDepth;  // the file nests one level deeper
    bool chordsKept, moved;
  };
  // The object around the chords adds one level. Chords of bound - 1 = 63 make a file 64 deep,
  // which is just allowed, so only the chords are reset. Chords of 64 make it 65 deep, and the
  // whole file is moved aside.
  const Row rows[] = {
      {1, true, false},          {limit - 1, true, false},  {limit, true, false},
      {limit + 1, false, false}, {bound - 1, false, false}, {bound, false, true},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("chords nested " + std::to_string(row.chordsDepth) + " deep");
    const fs::path docs = dir / ("row-" + std::to_string(i));
    fs::create_directories(docs);
    const std::string text =
        R"({"ID": ["a"], "notes": [)" + goodRiff(60) + R"(], "chords": )" + nested(row.chordsDepth) + "}";
    ASSERT_TRUE(writeWholeFile(docs / "saveTable.json", text));

    RecordingConsole console;
    SavedStateStore store(docs, console, fixedTime);
    const LoadedState loaded = store.load();
    EXPECT_EQ(loaded.movedAside.empty(), !row.moved);
    // Moving the file aside takes the favourites with it, whereas resetting the chords alone
    // leaves "a" in place.
    EXPECT_EQ(idsOf(loaded.state), row.moved ? std::vector<std::string>{} : std::vector<std::string>{"a"});
    EXPECT_EQ(loaded.state.chords, row.chordsKept ? json::parse(nested(row.chordsDepth)) : json::array());
    EXPECT_EQ(console.lines.empty(), row.chordsKept) << ::testing::PrintToString(console.lines);
    if (!row.chordsKept && !row.moved) {
      EXPECT_TRUE(anyLineHolds(console.lines, "\"chords\" is nested more than 32 deep"))
          << ::testing::PrintToString(console.lines);
    }
    if (row.moved) {
      EXPECT_TRUE(anyLineHolds(console.lines, "nests deeper than 64 levels"));
    }
    // Chords kept are saved as they came and read back the same.
    ASSERT_TRUE(store.save(loaded.state));
    EXPECT_EQ(SavedStateStore(docs, console, fixedTime).load().state.chords, loaded.state.chords);
  }
}

// The file's name is followed to where it leads when the state is read, and only that file is
// written: a link put in its place or re-pointed afterwards (another user's doing, in a shared
// folder) is never written through. The save says so, the favourites stay in memory, and once
// the name leads back where it did, the next save writes them.
TEST_F(SavedStateFiles, ANameThatLeadsElsewhereAfterTheLoadIsNeverWrittenThrough) {
  // The three ways in which the same name can come to lead to another file: through its own link,
  // by a link taking the file's place, or through a link higher up in the path.
  enum class Change { repointLink, linkInPlaceOfTheFile, repointFolder };
  struct Row {
    const char* name;
    Change change;
  };
  const Row rows[] = {
      {"the link re-pointed to another user's file", Change::repointLink},
      {"a link put in the file's place", Change::linkInPlaceOfTheFile},
      {"the documents folder, a link, re-pointed", Change::repointFolder},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const fs::path root = dir / ("row-" + std::to_string(i));
    const fs::path mine = root / "mine", victim = root / "victim", shared = root / "shared";
    fs::create_directories(mine);
    fs::create_directories(victim);
    fs::create_directories(shared);
    const std::string myText = R"({"ID": ["a"], "notes": [)" + goodRiff(60) + "]}";
    const std::string theirText = "the other user's own file";
    ASSERT_TRUE(writeWholeFile(mine / "saveTable.json", myText));
    ASSERT_TRUE(writeWholeFile(victim / "saveTable.json", theirText));
    // The folder handed to the store. Only the repointFolder row changes it, to a link inside
    // shared, so that the folder's name can lead elsewhere while saveTable.json itself is no link.
    fs::path docs = shared;
    switch (row.change) {
      case Change::repointLink: fs::create_symlink(mine / "saveTable.json", shared / "saveTable.json"); break;
      case Change::linkInPlaceOfTheFile:
        ASSERT_TRUE(writeWholeFile(shared / "saveTable.json", myText));
        break;
      case Change::repointFolder:
        docs = shared / "documents";
        fs::create_directory_symlink(mine, docs);
        break;
    }
    // Where the state really lives at the time of the load, and so the only file that the saves
    // may change.
    const fs::path myFile =
        row.change == Change::linkInPlaceOfTheFile ? shared / "saveTable.json" : mine / "saveTable.json";

    RecordingConsole console;
    SavedStateStore store(docs, console, fixedTime);
    SavedState state = store.load().state;
    ASSERT_EQ(idsOf(state), std::vector<std::string>{"a"});
    // The change that the refused save must not lose: "b" exists only in memory until the name
    // leads back.
    state.favourites.push_back({"b", riffFromJson(json::parse(goodRiff(62)))});

    // Another user re-points the name at their own file.
    const fs::path name = docs / "saveTable.json";
    // Undoes the change below. Removing a link takes away the link and not the file it leads to.
    // In the linkInPlaceOfTheFile case a new file is written with the old text, so the store has
    // to accept a name that leads to the same path again even though the file there is a new one.
    const auto putBack = [&] {
      switch (row.change) {
        case Change::repointLink:
          fs::remove(name);
          fs::create_symlink(mine / "saveTable.json", name);
          break;
        case Change::linkInPlaceOfTheFile:
          fs::remove(name);
          ASSERT_TRUE(writeWholeFile(name, myText));
          break;
        case Change::repointFolder:
          fs::remove(docs);
          fs::create_directory_symlink(mine, docs);
          break;
      }
    };
    switch (row.change) {
      case Change::repointLink:
      case Change::linkInPlaceOfTheFile:
        fs::remove(name);
        fs::create_symlink(victim / "saveTable.json", name);
        break;
      case Change::repointFolder:
        fs::remove(docs);
        fs::create_directory_symlink(victim, docs);
        break;
    }
    console.lines.clear();
    EXPECT_FALSE(store.saveMerged(state));
    EXPECT_EQ(bytesOf(victim / "saveTable.json"), theirText);
    EXPECT_EQ(std::distance(fs::directory_iterator(victim), {}), 1);  // nothing written beside it
    // In the excluded case the user's file was removed to make room for the link, so there is no
    // content left to compare.
    if (row.change != Change::linkInPlaceOfTheFile) {
      EXPECT_EQ(bytesOf(myFile), myText);
    }
    ASSERT_EQ(console.lines.size(), 1u) << ::testing::PrintToString(console.lines);
    EXPECT_TRUE(anyLineHolds(console.lines, "nothing is written through it; the changes are kept in memory"))
        << console.lines[0];
    // The refused save must not have merged anything from the other file into the state, nor
    // dropped what was new.
    EXPECT_EQ(idsOf(state), (std::vector<std::string>{"a", "b"}));

    putBack();
    ASSERT_TRUE(store.saveMerged(state));
    EXPECT_EQ(bytesOf(victim / "saveTable.json"), theirText);
    EXPECT_EQ(idsOf(SavedStateStore(docs, console, fixedTime).load().state),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(json::parse(bytesOf(myFile))["ID"], json::array({"a", "b"}));
  }
}

// The notes run from 52 to 63 and repeat after twelve: 1 gives 53, and so does 13. Favourites are
// told apart by id, so equal riffs do no harm.
Riff riffNumbered(int n) { return riffFromJson(json::parse(goodRiff(52 + n % 12))); }

// Two instances of the app on one saved state: each save keeps what the other added and
// removed since, so the file always holds every star and unstar made in either, in any
// interleaving. Run with both taking the merged favourites in (as the app does), and with the
// second keeping its own list (save): the file holds the same either way.
TEST_F(SavedStateFiles, TwoStoresOnOneFileKeepEachOthersAddsAndRemoves) {
  struct Step {
    int who;  // 0 or 1
    enum { add, remove } op;
    const char* id;
    bool needsMerged = false;  // removes what only the merged favourites hold
  };
  // With both merging, "a1" and "a3" are left at the end. With the second keeping its own list,
  // the two needsMerged steps are left out, so "a2" and "b2" stay as well. Starring "a1" again
  // after it was removed checks that an earlier removal does not block a later add.
  const Step steps[] = {
      {0, Step::add, "a1"},          {1, Step::add, "b1"},    {1, Step::add, "b2"},
      {0, Step::add, "a2"},          {0, Step::remove, "a1"}, {1, Step::remove, "b1"},
      {1, Step::remove, "a2", true}, {0, Step::add, "a3"},    {0, Step::remove, "b2", true},
      {1, Step::add, "b3"},          {0, Step::add, "a1"},  // starred again
      {1, Step::remove, "b3"},
  };
  for (const bool secondMerges : {true, false}) {
    SCOPED_TRACE(secondMerges ? "both take the merge in" : "the second keeps its own list");
    const fs::path docs = dir / (secondMerges ? "merged" : "own");
    RecordingConsole console;
    // The folder is not made beforehand; the store creates it. This first start also writes the
    // file that both stores then read.
    ASSERT_TRUE(SavedStateStore(docs, console, fixedTime).load().firstEverBoot);
    SavedStateStore stores[2] = {{docs, console, fixedTime}, {docs, console, fixedTime}};
    // Both load before the first step, so neither has seen anything the other adds. When store 1
    // first saves, its list lacks "a1", which must not be taken for an unstar.
    SavedState states[2] = {stores[0].load().state, stores[1].load().state};
    std::set<std::string> expected;
    int n = 0;
    for (const Step& step : steps) {
      // Without taking the merge in, the second store's list never holds "a2", so there would be
      // nothing to erase.
      if (step.needsMerged && !secondMerges) continue;
      SCOPED_TRACE(std::to_string(step.who) + (step.op == Step::add ? " adds " : " removes ") + step.id);
      auto& favourites = states[step.who].favourites;
      if (step.op == Step::add) {
        favourites.push_back({step.id, riffNumbered(++n)});
        expected.insert(step.id);
      } else {
        const auto it = std::find_if(favourites.begin(), favourites.end(),
                                     [&](const Favourite& f) { return f.id == step.id; });
        ASSERT_NE(it, favourites.end());
        favourites.erase(it);
        expected.erase(step.id);
      }
      if (step.who == 0 || secondMerges) {
        ASSERT_TRUE(stores[step.who].saveMerged(states[step.who]));
        const auto ids = idsOf(states[step.who]);
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), expected);  // what the app now lists
      } else {
        // save leaves the caller's state as it is, so only the file is checked after it, not the
        // list in memory.
        ASSERT_TRUE(stores[step.who].save(states[step.who]));
      }
      const auto inFile = json::parse(bytesOf(docs / "saveTable.json"))["ID"].get<std::vector<std::string>>();
      EXPECT_EQ(std::set<std::string>(inFile.begin(), inFile.end()), expected);
      // A set hides duplicates, so the size is compared too: a merge that wrote a favourite twice
      // fails here.
      EXPECT_EQ(inFile.size(), expected.size());
    }
    // Each start counted once, and the file reads back clean with the riffs it was given.
    const LoadedState last = SavedStateStore(docs, console, fixedTime).load();
    // The first start wrote 1, and each of the two stores had 2 in memory. Their saves must add up
    // to 3, not both write 2, so that this last start makes 4.
    EXPECT_EQ(last.state.totalNumberOfBoots, 4);
    for (const Favourite& f : last.state.favourites) EXPECT_NE(f.riff, Riff{}) << f.id;
    // The dot at the end of the prefix leaves out saveTable.json itself and matches anything set
    // aside beside it. Changes made by another instance are no damage, so there must be none.
    EXPECT_TRUE(filesStarting(docs, "saveTable.json.").empty());
  }
}

// A file another instance damaged since it was read is moved aside like a damaged file at
// start-up, never written over; the favourites in memory are saved in its place.
TEST_F(SavedStateFiles, AFileDamagedSinceTheLoadIsMovedAsideByTheNextSave) {
  RecordingConsole console;
  SavedStateStore store(dir, console, fixedTime);
  SavedState state = store.load().state;
  state.favourites.push_back({"a", riffNumbered(1)});
  ASSERT_TRUE(store.saveMerged(state));
  ASSERT_TRUE(writeWholeFile(dir / "saveTable.json", "{\"ID\": [\"b\"], \"notes\": [cut sh"));
  state.favourites.push_back({"c", riffNumbered(2)});
  console.lines.clear();
  ASSERT_TRUE(store.saveMerged(state));
  // If the damaged file were merged as an empty one, "a" would look as if the other instance had
  // unstarred it. It has to stay, while "b" survives only in the file moved aside.
  EXPECT_EQ(idsOf(state), (std::vector<std::string>{"a", "c"}));
  const auto bad = filesStarting(dir, "saveTable.json.bad-");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bytesOf(bad[0]), "{\"ID\": [\"b\"], \"notes\": [cut sh");
  EXPECT_TRUE(anyLineHolds(console.lines, "changed since it was read and cannot be used"))
      << ::testing::PrintToString(console.lines);
  EXPECT_EQ(idsOf(SavedStateStore(dir, console, fixedTime).load().state),
            (std::vector<std::string>{"a", "c"}));
}

// A lock another program holds (a hung instance, say) is waited for a moment, not for ever:
// the save then goes on without it and says so.
TEST_F(SavedStateFiles, ALockHeldElsewhereDelaysASaveOnlyAMoment) {
  RecordingConsole console;
  SavedStateStore store(dir, console, fixedTime);
  SavedState state = store.load().state;
  // The lock is taken on the folder. An flock lock belongs to the open file description, so this
  // descriptor conflicts with one the store opens itself, and the test needs no second process.
  const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the test fail at once if the lock is already taken, where a plain LOCK_EX would
  // wait.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  state.favourites.push_back({"a", riffNumbered(1)});
  console.lines.clear();
  EXPECT_TRUE(store.saveMerged(state));
  ::close(held);
  // Exactly one line: the save reports that it goes on without the lock, and has nothing else to
  // say.
  ASSERT_EQ(console.lines.size(), 1u) << ::testing::PrintToString(console.lines);
  EXPECT_TRUE(anyLineHolds(console.lines, "saving without it")) << console.lines[0];
  EXPECT_EQ(idsOf(SavedStateStore(dir, console, fixedTime).load().state), std::vector<std::string>{"a"});
}

// Two processes star and unstar at once, each saving after every change: every change of
// both reaches the file.
TEST_F(SavedStateFiles, TwoProcessesSavingAtOnceLoseNothing) {
  constexpr int kChanges = 40;
  {
    // Creates the file before the fork, so that neither process makes a first start and both merge
    // into the same state.
    RecordingConsole console;
    SavedStateStore(dir, console, fixedTime).load();
  }
  // Process k stars "pk-i" at each change i, except that every change i with i % 4 == 1
  // unstars the one just before it.
  const auto run = [&](int k) {
    // What a child's console records could not reach the parent; a child reports only through its
    // exit code.
    NullConsole console;
    SavedStateStore store(dir, console, fixedTime);
    SavedState state = store.load().state;
    const auto idOf = [k](int i) { return "p" + std::to_string(k) + "-" + std::to_string(i); };
    for (int i = 0; i < kChanges; ++i) {
      if (i % 4 == 1) {
        const auto it = std::find_if(state.favourites.begin(), state.favourites.end(),
                                     [&](const Favourite& f) { return f.id == idOf(i - 1); });
        // The star from the change before must still be in the merged list. If it is gone, the
        // other process's save has wiped it out, and the run counts as failed.
        if (it == state.favourites.end()) return false;
        state.favourites.erase(it);
      } else {
        state.favourites.push_back({idOf(i), riffNumbered(i)});
      }
      if (!store.saveMerged(state)) return false;
    }
    return true;
  };
  // A starting gate. Nothing is ever written to the pipe; the children wait for its end of file,
  // so that their saves overlap instead of one running after the other.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = ::fork();
    ASSERT_GE(children[k], 0);
    // The child closes its own copy of the write end, since a pipe reports its end only when no
    // process holds one open. It leaves through _exit, which runs no destructors, so it cannot run
    // the fixture's clean-up on the folder that the parent and the other child are using.
    if (children[k] == 0) {
      ::close(go[1]);
      char c;
      const bool started = ::read(go[0], &c, 1) == 0;  // both start when the pipe closes
      bool done = false;
      try {
        done = started && run(k);
      } catch (...) {  // never back into the test runner in the child
      }
      ::_exit(done ? 0 : 1);
    }
  }
  ::close(go[0]);
  ::close(go[1]);
  // Both children are waited for before the file is read, so the checks below see the result of
  // every save.
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::set<std::string> expected;
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kChanges; ++i) {
      // Of each four changes, the first is undone by the second and the other two stay. With 40
      // changes that leaves 20 favourites per process and 40 in all.
      if (i % 4 != 1 && i % 4 != 0) expected.insert("p" + std::to_string(k) + "-" + std::to_string(i));
    }
  }
  RecordingConsole console;
  const auto ids = idsOf(SavedStateStore(dir, console, fixedTime).load().state);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), expected);
  EXPECT_EQ(ids.size(), expected.size());
  // The last load must be silent as well: a save that left a half-written or damaged file behind
  // would be reported here.
  EXPECT_TRUE(console.lines.empty()) << ::testing::PrintToString(console.lines);
}

}  // namespace
}  // namespace riff
