// The desktop folders of the app (Folders::desktop of platform.h).
//
// Environment variables that are unset, empty or relative are ignored, as the XDG base
// directories ask. Throws std::filesystem::filesystem_error when a folder cannot be made, and
// std::runtime_error when there is no home folder to fall back on or when the temporary folder
// exists but is not a real folder of this user (a symbolic link, a file, someone else's).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/user_folders.h"
#include "engine/platform.h"

namespace riff::engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "riffgen";

[[noreturn]] void failWithErrno(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Makes a folder only this user can enter, or checks that the one already there is such a
// folder (tightening its permissions when needed).
void makePrivateFolder(const fs::path& folder) {
  fs::create_directories(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) == 0) return;
  if (errno != EEXIST) failWithErrno("cannot create the temporary folder", folder);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) failWithErrno("cannot examine the temporary folder", folder);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    throw std::runtime_error("the temporary folder " + folder.string() + " is not a folder of this user");
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    failWithErrno("cannot make the temporary folder private", folder);
}

}  // namespace

Folders Folders::desktop(const fs::path& resources, const std::optional<fs::path>& documents) {
  Folders folders;
  folders.resources = resources;

  if (documents) {
    folders.documents = *documents;
  } else {
    const auto dataHome = absoluteFromEnvironment("XDG_DATA_HOME");
    folders.documents = (dataHome ? *dataHome : homeFolder() / ".local" / "share") / kAppFolder;
  }
  std::error_code ec;
  fs::create_directories(folders.documents, ec);
  if (ec) throw fs::filesystem_error("cannot create the documents folder", folders.documents, ec);

  if (const auto runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR"))
    folders.temporary = *runtime / kAppFolder;
  else
    folders.temporary =
        fs::temp_directory_path() / (std::string(kAppFolder) + "-" + std::to_string(::getuid()));
  makePrivateFolder(folders.temporary);
  return folders;
}

}  // namespace riff::engine
