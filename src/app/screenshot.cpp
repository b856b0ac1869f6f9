/*
 * Builds a screenshot's base name from a local time and writes the bytes under the first free name
 * in a folder. The two steps are separate: the name may repeat, and the save loop settles the
 * clash by numbering.
 */
#include "app/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/files.h"

namespace riff::app {

std::string screenshotName(const std::tm& local) {
  // std::tm counts years from 1900 and months from 0, hence the two additions.
  return "screenshot" + std::to_string(local.tm_year + 1900) + std::to_string(local.tm_mon + 1) +
         std::to_string(local.tm_hour) + std::to_string(local.tm_min) + std::to_string(local.tm_sec);
}

namespace {

// How many names are tried before giving up; nobody takes this many screenshots under one name.
constexpr int kMaxCounter = 10000;

}  // namespace

NewFile saveAsNewPng(const std::filesystem::path& folder, const std::string& name, std::string_view bytes) {
  for (int counter = 1; counter <= kMaxCounter; ++counter) {
    const std::filesystem::path path =
        folder / (name + (counter == 1 ? std::string() : "-" + std::to_string(counter)) + ".png");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EINTR) {
      // Undoes the loop's increment, so an interrupted open does not skip a number.
      --counter;  // the same name again
      continue;
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {{}, "cannot create " + path.string() + ": " + std::strerror(errno)};
    }
    const bool written = writeAll(fd, bytes);
    // Kept at once, since close() may overwrite errno before the message is made.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (written && closed) return {path, {}};
    const std::string why = std::strerror(written ? errno : writeError);
    ::unlink(path.c_str());
    return {{}, "cannot write " + path.string() + ": " + why};
  }
  return {{},
          "every name from " + name + ".png to " + name + "-" + std::to_string(kMaxCounter) +
              ".png is taken in " + folder.string()};
}

}  // namespace riff::app
