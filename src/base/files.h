// Whole-file reads and writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace riff {

// Whether a write waits for the disk: saved state does, scratch files that are made again anyway
// (temp.wav, sample-set segments) do not.
enum class Durability { synced, scratch };

// What a write does when `path` is a symbolic link to a regular file: put a file in the link's
// place (the safe choice in a folder others can write to), or update the file the link points
// to (for a file of the user's own that they chose to keep elsewhere).
enum class AtSymlink { replaceLink, updateTarget };

// What a whole-file write came to: success, or the system's reason for the failure.
class WriteResult {
 public:
  WriteResult() = default;
  explicit WriteResult(std::error_code error) : error_(error) {}

  explicit operator bool() const { return !error_; }
  bool ok() const { return !error_; }
  const std::error_code& error() const { return error_; }
  // The system's words for the failure ("No space left on device"); empty on success.
  std::string reason() const { return error_ ? error_.message() : std::string(); }

 private:
  std::error_code error_;
};

// Writes bytes to `path` whole. What is there decides how:
//  - nothing, or a regular file: the bytes go into a temporary file ".NAME.tmp-PID-XXXXXX"
//    beside it (the name shortened to fit the folder's name limit), created new (never an
//    existing file, never through a symlink), then renamed over it, so that a failure or a
//    crash leaves the old file or the new one, never a part; with `synced` the file is synced
//    before the rename and its folder after;
//  - a file that is replaced keeps its permission bits (and, where the writer may set them, its
//    owner and group); a new file gets 0666 less the umask, as any new file does;
//  - a write-protected file (no write bit for anyone, or one the writer may not write) is
//    refused with "Permission denied", even for root, and left as it is;
//  - a device, a pipe or a socket (itself or at the end of a link) is opened and written
//    straight through, never replaced: /dev/null, a terminal, a named pipe's reader;
//  - a folder is refused ("Is a directory");
//  - temporary files of the same name left by earlier runs that were killed mid-write (their
//    process gone, or a day old) and untouched for a minute are removed first.
// On failure the result holds the system's reason and a regular file is left as it was.
WriteResult writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                           Durability durable = Durability::synced,
                           AtSymlink atLink = AtSymlink::replaceLink);

// Whether writeWholeFile could write `path` now, found without writing anything: what it
// refuses (a folder, a write-protected file) and what the system would (a missing folder, a
// folder the writer may not add to, a name too long). A write may still fail later (a full
// disk); a device or a pipe is only asked whether the writer may write to it.
WriteResult wholeFileWritable(const std::filesystem::path& path, AtSymlink atLink = AtSymlink::replaceLink);

// Seams of a whole-file write for tests: the random part of a temporary file's name (six
// letters and digits), and the sync of an open file or folder (::fsync by default). An empty
// function takes the default.
struct WriteSeams {
  std::function<std::string()> suffix;
  std::function<int(int fd)> sync;
};
WriteResult writeWholeFile(const std::filesystem::path& path, std::string_view bytes, Durability durable,
                           AtSymlink atLink, const WriteSeams& seams);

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
