// The app's saved state: the favourites and settings kept in "saveTable.json" in the documents
// folder, read once at start-up and written whole on every save.
//
// The file is outside input and the user's favourites must never be lost to it: a file that
// cannot be used at all is moved aside intact, a key holding an unusable value takes its
// first-launch value, and before the first save that would write back less than the file holds
// (favourites left out, keys reset, unknown keys), the file is copied aside intact.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console.h"
#include "base/files.h"
#include "generator/riff.h"
#include "style/sliders.h"

namespace riff {

inline constexpr std::string_view kSavedStateFileName = "saveTable.json";
inline constexpr std::size_t kManualChordCount = 32;

// A file of the app's own read whole, or why it cannot be: only a regular file (or a link to
// one) of at most maxBytes is read. A pipe, a device or a socket in its place is refused unread,
// so that reading neither waits for a writer nor runs on without end.
struct SettingsFileText {
  std::string bytes;
  // Empty when `bytes` holds the file; else the end of a sentence about it: "it is a folder,
  // not a file", "it is larger than 16 MiB", "it cannot be read: Permission denied".
  std::string problem;
  bool missing = false;  // nothing has the name (a link to nothing is not missing)
};
SettingsFileText readSettingsFile(const std::filesystem::path& file, std::size_t maxBytes);

// Writes a file of the app's own whole (base/files.h's writeWholeFile, a link's target updated),
// its folder made first. Settings go into a file, never into a pipe (which would wait for a
// reader) or a device: something else in its place is refused. False, with the line "cannot
// save the `what` FILE: why" on the console, when it cannot be written.
bool writeSettingsFile(const std::filesystem::path& file, std::string_view text, std::string_view what,
                       Durability durability, Console& console);

// A starred riff and the ID it is listed under.
struct Favourite {
  std::string id;
  Riff riff;

  bool operator==(const Favourite&) const = default;
};

// One slot of the manual chord table: {"note": "C", "accidental": "", "chord": "maj7"}.
struct ChordEntry {
  std::string note = "C";
  std::string accidental;
  std::string chord = "maj7";

  bool operator==(const ChordEntry&) const = default;
};

// The record in memory; every member starts at its first-launch value.
struct SavedState {
  std::vector<Favourite> favourites;  // "ID" and "notes", in step
  nlohmann::json chords = nlohmann::json::array();
  std::int64_t totalNumberOfBoots = 1;
  std::int64_t numberOfTimesCreatePressed = 0;
  PerSlider<int> sliderStartingValues{50, 50, 50, 50, 50};
  int numberOfManualBars = 4;
  int numberOfManualRepeats = 1;
  std::vector<ChordEntry> manualChordData = std::vector<ChordEntry>(kManualChordCount);

  bool operator==(const SavedState&) const = default;
};

// The nine keys of the saved form, in the order the file lists them.
nlohmann::ordered_json toJson(const SavedState& state);

// What start-up found.
struct LoadedState {
  SavedState state;
  // No usable file was found (none yet, or one that had to be moved aside): the record holds
  // its first values.
  bool firstEverBoot = false;
  // Where an unusable file was moved to; empty when none was.
  std::filesystem::path movedAside;
};

// Reads and writes documents/saveTable.json, reporting every repair on the console.
//
// Several instances of the app may share one file. Each save re-reads the file under an
// advisory lock and merges what another instance changed since this store last read or wrote
// it: favourites it added or removed (by ID) stay added or removed, and the boot and Create
// counts add up; the other settings are this instance's.
class SavedStateStore {
 public:
  // The clock names the copies set aside (local date and time); the system clock by default.
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  SavedStateStore(std::filesystem::path documents, Console& console, Clock clock = {});

  // Start-up. Without a file the record takes its first values and is written. With a usable
  // file the record is read (repairing what it must) and this start is counted in memory only:
  // the raised count reaches the file with the next save. An unusable file (not JSON, nested
  // more than kMaxSavedStateDepth deep, larger than kMaxSavedStateBytes, not a regular file) is
  // moved aside to "saveTable.json.bad-YYYYMMDD-HHMMSS" and start-up goes on as without a file.
  // Where the file is a link, the file it leads to now is the one every save writes.
  LoadedState load();

  // Writes the whole record (temporary file, sync, rename) to the file load() found, merged with
  // another instance's changes (after a load() only); `state.favourites` are taken as the favourites this
  // caller keeps, and its later saves count what it adds and removes from them. Returns false, writing
  // nothing and leaving the file as it was, when:
  //  - the name now leads somewhere else than at load (a link put in its place or re-pointed):
  //    nothing is ever written through it;
  //  - something other than a regular file (a pipe, a device) is in its place;
  //  - the folder cannot be written, or the copy of a file that must come first cannot be made.
  // A later save tries again. A lock another program holds for longer than kSaveLockWait is
  // not waited for: the save goes on without it, and says so.
  bool save(const SavedState& state);

  // As save, and on success `state` holds what was written: the favourites another instance
  // added are among its favourites, those it removed are gone, and the counts are the sums.
  bool saveMerged(SavedState& state);

  std::filesystem::path file() const { return documents_ / kSavedStateFileName; }

  // The deepest nesting of lists and objects a file may hold: twice the deepest the app writes
  // (the record around a chords list nested kMaxChordsDepth deep), so that a chords list a
  // little too deep costs only that key, while anything deeper is refused before it is parsed.
  static constexpr std::size_t kMaxChordsDepth = 32;
  static constexpr std::size_t kMaxSavedStateDepth = 2 * kMaxChordsDepth;
  // The largest file read. A favourite takes a few kilobytes (at most 160 note events), so this
  // holds thousands of them, while a parse of this size still takes only tens of megabytes.
  static constexpr std::size_t kMaxSavedStateBytes = std::size_t{16} << 20;
  // How long a save waits for another instance's save to end.
  static constexpr std::chrono::milliseconds kSaveLockWait{1000};

 private:
  // What must be set aside before the next save may replace the file.
  struct Pending {
    enum class Kind { move, copy } kind;
    std::string bytes;  // the file as loaded, for a copy
  };
  // The favourites and counts the caller held after the last read or write, from which its
  // own changes are told apart from another instance's.
  struct Baseline {
    std::vector<Favourite> favourites;
    std::int64_t totalNumberOfBoots = 0;
    std::int64_t numberOfTimesCreatePressed = 0;
  };

  // Writes `state`, merged with another instance's changes into `state`.
  bool write(SavedState& state);
  // Folds into `state` what another instance changed in the file (`bytes`) since the baseline.
  void merge(const std::string& bytes, SavedState& state);
  void remember(const SavedState& state);
  bool setAside(const Pending& pending);
  // Start-up with a file that cannot be used: moves it aside and starts with first values.
  LoadedState startAfresh(const std::string& problem);
  std::optional<std::filesystem::path> freeName(std::string_view infix) const;
  std::optional<std::filesystem::path> moveAside();
  void say(const std::string& text) const;

  std::filesystem::path documents_;
  Console& console_;
  Clock clock_;
  std::optional<Pending> pending_;
  // The file every save writes: where the name led at load (through any links), or nothing
  // when it led nowhere (a loop of links).
  std::optional<std::filesystem::path> target_;
  bool targetKnown_ = false;
  // The file's bytes as last read or written here; nothing when there was no usable file.
  std::optional<std::string> known_;
  // Nothing before load(): a store that never read the file writes what it is given.
  std::optional<Baseline> baseline_;
  bool loaded_ = false;
};

}  // namespace riff
