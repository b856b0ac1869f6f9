// The user's folders on the desktop, as the XDG base directories and user-dirs.dirs name them.
// Environment variables that are unset, empty or relative are ignored, as the XDG base
// directories ask.
#pragma once

#include <filesystem>
#include <optional>

namespace riff {

// The value of the environment variable `name` when it is an absolute path; nothing when it is
// unset, empty or relative.
std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name);

// $HOME when it is absolute, else the user database's home folder. Throws std::runtime_error
// when neither gives an absolute path.
std::filesystem::path homeFolder();

// The user's own documents folder on the desktop (where screenshots go, and shared riffs are
// published when no storage is configured): $XDG_DOCUMENTS_DIR when it is absolute, else the last
// XDG_DOCUMENTS_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (else ~/.config) whose value is
// absolute or "$HOME" and a path under it, else ~/Documents. Only looked up, never created.
// Throws std::runtime_error when a home folder is needed and there is none.
std::filesystem::path userDocumentsFolder();

}  // namespace riff
