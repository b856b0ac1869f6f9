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
class SavedStateStore {
 public:
  // The clock names the copies set aside (local date and time); the system clock by default.
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  SavedStateStore(std::filesystem::path documents, Console& console, Clock clock = {});

  // Start-up. Without a file the record takes its first values and is written. With a usable
  // file the record is read (repairing what it must) and this start is counted in memory only:
  // the raised count reaches the file with the next save. An unusable file is moved aside to
  // "saveTable.json.bad-YYYYMMDD-HHMMSS" and start-up goes on as without a file.
  LoadedState load();

  // Writes the whole record (temporary file, sync, rename); where the file is a link, the file it
  // points to is written and the link kept. Returns false, leaving the file as
  // it was, when the folder cannot be written or when the copy of the loaded file that must
  // come first cannot be made; a later save tries again.
  bool save(const SavedState& state);

  std::filesystem::path file() const { return documents_ / kSavedStateFileName; }

 private:
  // What must be set aside before the next save may replace the file.
  struct Pending {
    enum class Kind { move, copy } kind;
    std::string bytes;  // the file as loaded, for a copy
  };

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
};

}  // namespace riff
