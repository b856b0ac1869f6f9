#include "base/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace riff {

namespace fs = std::filesystem;

std::optional<fs::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

fs::path homeFolder() {
  if (auto home = absoluteFromEnvironment("HOME")) return *home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && fs::path(found->pw_dir).is_absolute())
    return found->pw_dir;
  throw std::runtime_error("no home folder: HOME is not an absolute path and the user database has none");
}

namespace {

// The value of a user-dirs.dirs line `NAME="VALUE"` for `name`, as the shell that reads the
// file would take it: a backslash keeps the next character, "$HOME" at the start (alone or before
// "/") is the home folder. Nothing for another name, another shape, or a relative value.
std::optional<fs::path> userDirsValue(std::string_view line, std::string_view name) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with(name) || line.substr(name.size()).substr(0, 2) != "=\"") return std::nullopt;
  line.remove_prefix(name.size() + 2);
  std::string value;
  bool closed = false;
  bool fromHome = false;
  if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
    fromHome = true;
    line.remove_prefix(5);
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      value += line[++i];
    } else if (line[i] == '"') {
      closed = true;
      // Only blanks or a comment may follow the closing quote.
      const std::string_view rest = line.substr(i + 1);
      const auto more = rest.find_first_not_of(" \t\r");
      if (more != std::string_view::npos && rest[more] != '#') return std::nullopt;
      break;
    } else {
      value += line[i];
    }
  }
  if (!closed) return std::nullopt;
  if (fromHome) return value.empty() ? homeFolder() : homeFolder() / fs::path(value).relative_path();
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

fs::path userDocumentsFolder() {
  if (auto documents = absoluteFromEnvironment("XDG_DOCUMENTS_DIR")) return *documents;
  const auto config = absoluteFromEnvironment("XDG_CONFIG_HOME");
  const fs::path dirs = (config ? *config : homeFolder() / ".config") / "user-dirs.dirs";
  std::optional<fs::path> found;
  // A few lines of text: only a regular file is read, and only its first 64 KiB.
  std::error_code ec;
  if (fs::is_regular_file(dirs, ec)) {
    std::ifstream in(dirs, std::ios::binary);
    std::string text(std::size_t{64} * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      if (auto value = userDirsValue(std::string_view(text).substr(at, end - at), "XDG_DOCUMENTS_DIR"))
        found = std::move(value);
      at = end + 1;
    }
  }
  return found ? *found : homeFolder() / "Documents";
}

}  // namespace riff
