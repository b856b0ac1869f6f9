// The app's own settings between launches, in a file of its own beside the window's (the saved
// state keeps its keys): {"tuning": "drop-c"}, the tuning the riffs are played in, as
// Tuning::name() writes it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/console.h"
#include "generator/tuning.h"

namespace riff::app {

struct AppSettings {
  Tuning tuning;  // E standard unless the file says otherwise
  bool operator==(const AppSettings&) const = default;
};

// The largest settings file read: it holds a few short values.
inline constexpr std::size_t kMaxAppSettingsBytes = std::size_t{64} << 10;

// "settings.json" in the folder of the window's settings file (windowSettingsFile); empty when
// that has no folder either.
std::filesystem::path appSettingsFile(const std::string& configHome, const std::filesystem::path& home);

// The settings in the file. The first-launch settings, silently, when there is no file; with one
// line to the console naming the file and what is wrong, when it is not a regular file of at most
// kMaxAppSettingsBytes holding a JSON object. A "tuning" that is not a string parseTuning reads
// (an unknown name, strings out of order) is E standard, with a line quoting it; a file without
// one, E standard.
AppSettings loadAppSettings(const std::filesystem::path& file, Console& console);

// Writes the settings to the file whole, making its folder; the keys of a readable file this app
// does not know stay as they are. False, with one line to the console naming the file and the
// system's reason, when it cannot, or when something other than a regular file is in its place.
bool saveAppSettings(const std::filesystem::path& file, const AppSettings& settings, Console& console);

}  // namespace riff::app
