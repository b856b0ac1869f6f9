// Screenshots: named by the local time and saved as new files, never over an earlier one.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace riff::app {

// "screenshot" followed by the year, the month, the hour, the minute and the second, each a
// plain decimal number without leading zeros or separators; the day is not part of it. 09:07:03
// on 5 March 2024 gives "screenshot20243973". Different times can give the same name
// (1:11:05 and 11:10:05 on one day), and so does the same second on another day.
std::string screenshotName(const std::tm& local);

// Where a new file went, or why it could not be written.
struct NewFile {
  std::filesystem::path path;  // empty on failure
  std::string error;           // what failed, when path is empty
};

// Writes `bytes` to "NAME.png" in `folder`, or to "NAME-2.png", "NAME-3.png" and so on when
// that name is taken. Each name is created new (O_CREAT | O_EXCL): an existing file, folder or
// symbolic link of the name is never written through or replaced, even when another writer
// takes the name at the same moment. A file that cannot be written whole is removed again.
NewFile saveAsNewPng(const std::filesystem::path& folder, const std::string& name, std::string_view bytes);

}  // namespace riff::app
