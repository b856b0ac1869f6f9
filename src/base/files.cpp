#include "base/files.h"

#include <cerrno>
#include <charconv>
#include <ctime>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace riff {

namespace fs = std::filesystem;

namespace {

// The longest file name a folder takes on the file systems in use (NAME_MAX).
constexpr std::size_t kLongestName = 255;

// ".NAME.tmp-": the start of every temporary file of `name`. A long name is cut so that the
// whole temporary name, with the longest process number and the random part, still fits.
std::string temporaryPrefix(const std::string& name) {
  constexpr std::size_t kRest = std::string_view(". .tmp-4294967295-XXXXXX").size() - 1;
  return "." + name.substr(0, kLongestName - kRest) + ".tmp-";
}

WriteResult failure(int error) { return WriteResult(std::error_code(error, std::generic_category())); }

// The file a chain of symlinks ends at, which need not exist yet; nothing for a loop.
std::optional<fs::path> endOfLinks(fs::path path) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return std::nullopt;
}

// True unless the process is known to be gone: one that exists but belongs to someone else
// counts as alive.
bool processMayLive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Removes the temporary files of `name` in `folder` that a killed run left behind. A writer
// touches its temporary file with every write and renames it away within moments of the last,
// so one untouched for a minute whose process is gone is abandoned; the day limit covers a
// process number taken again since. A live writer's file is never touched: its process exists
// and its file is fresh.
void removeStaleTemporaries(const fs::path& folder, const std::string& name) {
  const std::string prefix = temporaryPrefix(name);
  const std::time_t now = std::time(nullptr);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    // ".NAME.tmp-PID-XXXXXX", or ".NAME.tmp-PID" from before the random part.
    const char* first = entry.data() + prefix.size();
    const char* last = entry.data() + entry.size();
    pid_t pid = 0;
    const auto [after, error] = std::from_chars(first, last, pid);
    if (error != std::errc() || after == first || pid <= 0 || (after != last && *after != '-')) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const double age = std::difftime(now, st.st_mtime);
    if (age < static_cast<double>(kStaleTemporaryAge.count())) continue;
    const bool abandoned = age >= static_cast<double>(std::chrono::seconds(kAbandonedTemporaryAge).count()) ||
                           !processMayLive(pid);
    if (abandoned) ::unlink(it->path().c_str());
  }
}

std::string randomSuffix() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix(6, 'X');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// Creates a new temporary file beside the target: O_EXCL makes it fail on any existing name,
// a symlink included, so nothing planted under the name is ever opened. The mode 0666 is
// narrowed by the umask (and a default ACL) as for any new file. -1 with errno set on failure.
int createTemporary(const fs::path& folder, const std::string& name, const WriteSeams& seams,
                    fs::path& temp) {
  const std::string base = temporaryPrefix(name) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder / (base + (seams.suffix ? seams.suffix() : randomSuffix()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int syncFile(int fd, const WriteSeams& seams) { return seams.sync ? seams.sync(fd) : ::fsync(fd); }

// Makes a rename in `folder` survive a crash. A folder that cannot be synced is not a failure:
// the file is already in place.
void syncFolder(const fs::path& folder, const WriteSeams& seams) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)syncFile(fd, seams);
  ::close(fd);
}

// Whether a regular file may not be written, as cp decides before it opens one: no write bit
// for anyone (which root, whom access() lets write anything, is held to as well), or no write
// permission for this process. The reason, or 0.
int writeProtection(const fs::path& file, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return EACCES;
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

// Writes into what is already open at `fd` (a device, a pipe, a socket): straight through, in
// place, with nothing renamed.
WriteResult writeThrough(int fd, std::string_view bytes) {
  const bool written = writeAll(fd, bytes);
  const int error = errno;
  if (::close(fd) != 0 && written && errno != EINTR) return failure(errno);
  return written ? WriteResult() : failure(error);
}

// The temporary-file-and-rename write of a regular file (or of a name where none is yet).
WriteResult replaceWhole(const fs::path& target, std::string_view bytes, Durability durable,
                         const WriteSeams& seams) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  struct stat old {};
  const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacing) {
    if (const int error = writeProtection(target, old); error != 0) return failure(error);
  }
  removeStaleTemporaries(folder, name);

  fs::path temp;
  const int fd = createTemporary(folder, name, seams, temp);
  if (fd < 0) return failure(errno);
  if (replacing) {
    // Owner first: changing it may clear mode bits. A writer that may not give the file to its
    // owner still keeps the group where it belongs to it.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
      (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)!::fchmod(fd, old.st_mode & 0777);
  }
  int error = 0;
  if (!writeAll(fd, bytes) || (durable == Durability::synced && syncFile(fd, seams) != 0)) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return failure(error);
  }
  if (durable == Durability::synced) syncFolder(folder, seams);
  return {};
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a write that takes nothing would never end
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

WriteResult writeWholeFile(const fs::path& path, std::string_view bytes, Durability durable,
                           AtSymlink atLink) {
  return writeWholeFile(path, bytes, durable, atLink, WriteSeams{});
}

namespace {

// What a whole-file write meets at `path`: the name it writes (the end of its links when the
// target is to be updated) and whether a file that is not a regular one stands there, or why
// nothing can be written there (an empty name, a loop of links, a folder, a failed look).
struct Destination {
  fs::path target;
  bool special = false;  // a device, pipe or socket: written in place, never replaced
  int error = 0;
};

Destination destinationOf(const fs::path& path, AtSymlink atLink) {
  if (path.empty()) return {{}, false, ENOENT};
  const std::optional<fs::path> target = atLink == AtSymlink::updateTarget ? endOfLinks(path) : path;
  if (!target) return {{}, false, ELOOP};
  // What the name finally stands for, through any links; a missing one (or a link to nowhere)
  // is made.
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ELOOP) return {*target, false, errno};
  } else if (S_ISDIR(st.st_mode)) {
    return {*target, false, EISDIR};
  } else if (!S_ISREG(st.st_mode)) {
    return {*target, true, 0};
  }
  if (target->filename().empty()) return {*target, false, EISDIR};  // "folder/" names no file
  return {*target, false, 0};
}

}  // namespace

WriteResult writeWholeFile(const fs::path& path, std::string_view bytes, Durability durable, AtSymlink atLink,
                           const WriteSeams& seams) {
  const Destination to = destinationOf(path, atLink);
  if (to.error != 0) return failure(to.error);
  if (to.special) {
    const int fd = ::open(to.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode)) return writeThrough(fd, bytes);
    ::close(fd);  // replaced by a regular file since: write that whole, as any other
  }
  return replaceWhole(to.target, bytes, durable, seams);
}

WriteResult wholeFileWritable(const fs::path& path, AtSymlink atLink) {
  const Destination to = destinationOf(path, atLink);
  if (to.error != 0) return failure(to.error);
  if (to.special)
    return ::faccessat(AT_FDCWD, to.target.c_str(), W_OK, AT_EACCESS) == 0 ? WriteResult() : failure(errno);
  struct stat old {};
  if (::lstat(to.target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (const int error = writeProtection(to.target, old); error != 0) return failure(error);
  }
  const fs::path folder = to.target.has_parent_path() ? to.target.parent_path() : fs::path(".");
  struct stat where {};
  if (::stat(folder.c_str(), &where) != 0) return failure(errno);
  if (!S_ISDIR(where.st_mode)) return failure(ENOTDIR);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return failure(errno);
  return {};
}

std::optional<std::string> readWholeFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace riff
