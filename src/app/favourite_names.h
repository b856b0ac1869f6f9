// The names the user gave favourites, kept in a settings file of the app's own beside the
// window's (the saved state keeps its keys): {"names": {"<favourite ID>": "<name>", ...}}.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "base/console.h"

namespace riff::app {

// A favourite's ID and the name given to it.
using FavouriteNames = std::map<std::string, std::string>;

// The largest names file read: a name is at most a line, so this holds thousands.
inline constexpr std::size_t kMaxFavouriteNamesBytes = std::size_t{1} << 20;

// "favourite-names.json" in the folder of the window's settings file (windowSettingsFile);
// empty when that has no folder either.
std::filesystem::path favouriteNamesFile(const std::string& configHome, const std::filesystem::path& home);

// The names in the file. None, silently, when there is no file; none, with one line to the
// console naming the file and what is wrong, when it is not a regular file of at most
// kMaxFavouriteNamesBytes holding a JSON object whose "names" is an object. An entry whose name
// is not a string is left out, with a line.
FavouriteNames loadFavouriteNames(const std::filesystem::path& file, Console& console);

// Writes the names to the file whole, making its folder; where the file is a link, the file it
// points to. False, with one line to the console naming the file and the system's reason, when
// it cannot, or when something other than a regular file is in its place.
bool saveFavouriteNames(const std::filesystem::path& file, const FavouriteNames& names, Console& console);

}  // namespace riff::app
