// Whole-file reads and writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace riff {

// Whether a write waits for the disk: saved state does, scratch files that are made again anyway
// (temp.wav, sample-set segments) do not.
enum class Durability { synced, scratch };

// What a write does when `path` is a symbolic link: put a file in the link's place (the safe
// choice in a folder others can write to), or update the file the link points to (for a file
// of the user's own that they chose to keep elsewhere).
enum class AtSymlink { replaceLink, updateTarget };

// Writes bytes to `path` whole, so that a failure or a crash leaves the old file or the new one,
// never a part:
//  - the bytes go into a temporary file ".NAME.tmp-PID-XXXXXX" beside the file, created new
//    (never an existing file, never through a symlink), then renamed over the file; with
//    `synced` the file and its folder are synced to the disk around the rename;
//  - a file that is replaced keeps its permission bits (and, where the writer may set them, its
//    owner and group); a new file gets 0666 less the umask, as any new file does;
//  - temporary files of the same name left by earlier runs that were killed mid-write (their
//    process gone, or a day old) and untouched for a minute are removed first.
// Returns false, leaving the file as it was, when it cannot be written.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    Durability durable = Durability::synced, AtSymlink atLink = AtSymlink::replaceLink);

// A temporary file of writeWholeFile this old, whose process is gone, is left over from a run
// that was killed; one a day old is removed whatever its process.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};
inline constexpr std::chrono::hours kAbandonedTemporaryAge{24};

// Writes all bytes to an open file descriptor, through short and interrupted writes; false with
// errno set when a write fails.
bool writeAll(int fd, std::string_view bytes);

// Reads a whole file; nothing when it cannot be opened or read (a folder, say).
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace riff
