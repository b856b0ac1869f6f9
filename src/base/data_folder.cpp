/*
 * Builds an ordered list of folders that may hold the program's data and picks the first with
 * every marker in it. The process's own paths and environment are read only in processDataSearch;
 * the rest works from the DataSearch it is given.
 */
#include "base/data_folder.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

namespace riff {

namespace fs = std::filesystem;

namespace {

fs::path under(fs::path folder, const fs::path& sub) { return sub.empty() ? folder : folder / sub; }

}  // namespace

std::vector<fs::path> dataCandidates(const DataSearch& search, const fs::path& sub) {
  std::vector<fs::path> candidates;
  if (search.executable.has_parent_path()) {
    // Drops the program's name and then its folder: /opt/riff/bin/riffgen gives /opt/riff.
    const fs::path prefix = search.executable.parent_path().parent_path();
    if (!prefix.empty()) candidates.push_back(under(prefix / "share" / kDataFolderName, sub));
  }
  // Taken as it stands, without sub, so it must already name the folder that sub stands for.
  if (!search.buildFolder.empty()) candidates.push_back(search.buildFolder);
  const std::string_view dirs =
      search.xdgDataDirs.empty() ? std::string_view("/usr/local/share:/usr/share") : search.xdgDataDirs;
  // An empty entry, as after a trailing colon, is not absolute and drops out below.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    const fs::path dir(dirs.substr(start, end - start));
    if (dir.is_absolute()) candidates.push_back(under(dir / kDataFolderName, sub));
    start = end + 1;
  }
  return candidates;
}

std::optional<fs::path> findDataFolder(const DataSearch& search, const fs::path& sub,
                                       std::initializer_list<fs::path> markers) {
  for (const fs::path& candidate : dataCandidates(search, sub)) {
    // With no markers the first candidate is returned, whether it exists or not.
    bool holds = true;
    for (const fs::path& marker : markers) {
      std::error_code ec;
      if (!fs::exists(candidate / marker, ec)) {
        holds = false;
        break;
      }
    }
    if (holds) return candidate;
  }
  return std::nullopt;
}

DataSearch processDataSearch(fs::path buildFolder) {
  DataSearch search;
  std::error_code ec;
  search.executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) search.executable.clear();
  search.buildFolder = std::move(buildFolder);
  // An unset variable gives null, which a std::string cannot be assigned from; the field then
  // stays empty.
  if (const char* dirs = std::getenv("XDG_DATA_DIRS")) search.xdgDataDirs = dirs;
  return search;
}

}  // namespace riff
