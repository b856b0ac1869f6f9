// Where a program finds its read-only data (the images, the sample set) at run time.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace riff {

// The folder of the data under a share folder: <prefix>/share/riffgen.
inline constexpr const char* kDataFolderName = "riffgen";

// What the search looks at.
struct DataSearch {
  std::filesystem::path executable;   // the running program; empty when it is not known
  std::filesystem::path buildFolder;  // the build tree's folder of the data, compiled in; empty: none
  std::string xdgDataDirs;            // as $XDG_DATA_DIRS; empty means /usr/local/share:/usr/share
};

// The folders searched for the data folder `sub` (empty: the data folder itself), in order:
//  1. <prefix>/share/riffgen/SUB for the program at <prefix>/bin/NAME, so that an installed
//     program uses its own data, wherever its prefix was installed or moved to;
//  2. the build folder, so that a program run from the build tree uses the build tree;
//  3. DIR/riffgen/SUB for each absolute DIR of $XDG_DATA_DIRS (relative entries are ignored,
//     as the XDG base directory rules say), for a program copied away from its prefix.
std::vector<std::filesystem::path> dataCandidates(const DataSearch& search, const std::filesystem::path& sub);

// The first of dataCandidates() that holds every one of `markers` (paths relative to it), or
// nothing when none does.
std::optional<std::filesystem::path> findDataFolder(const DataSearch& search,
                                                    const std::filesystem::path& sub,
                                                    std::initializer_list<std::filesystem::path> markers);

// The search of this process: the program /proc/self/exe names, `buildFolder`, and
// $XDG_DATA_DIRS.
DataSearch processDataSearch(std::filesystem::path buildFolder);

}  // namespace riff
