// Where the desktop window was and how large, kept between launches in a settings file of the
// app's own in the user's configuration folder (the saved state is not touched).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/console.h"

namespace riff::app {

// A window's top-left corner and size in screen points; also a display's bounds.
struct WindowPlace {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool operator==(const WindowPlace&) const = default;
};

// A window's width and height in screen points.
struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The smallest window every control of the app fits in whole, in screen points: the window is
// never made smaller, and a smaller place in the settings file is restored at this size.
inline constexpr WindowSize kMinWindowSize{320, 480};

// The largest side a settings file may hold, in screen points.
inline constexpr int kMaxWindowSide = 16384;

// The largest settings file read: it holds four numbers, so anything near this is not one.
inline constexpr std::size_t kMaxWindowSettingsBytes = std::size_t{64} << 10;

// The settings file: "riffgen/window.json" in the configuration folder, which is
// `configHome` ($XDG_CONFIG_HOME) when it is an absolute path, else `home` + "/.config" when
// `home` is absolute; empty when neither is.
std::filesystem::path windowSettingsFile(const std::string& configHome, const std::filesystem::path& home);

// The place in the settings file. Nothing, silently, when there is no file (the first launch);
// nothing, with one line to the console naming the file and what is wrong, when it cannot be
// read or does not hold a place: a regular file (or a link to one; never a pipe or a device) of
// at most kMaxWindowSettingsBytes holding a JSON object with whole numbers "x" and "y" and
// "width" and "height" from 1 to kMaxWindowSide (other keys are ignored). A width or height
// below kMinWindowSize is raised to it.
std::optional<WindowPlace> loadWindowPlace(const std::filesystem::path& file, Console& console);

// Writes the place to the settings file whole, making its folder; where the file is a link, the
// file it points to is written and the link kept. False, with one line to the console, when it
// cannot, or when something other than a regular file (a pipe, a device) is in the file's place.
bool saveWindowPlace(const std::filesystem::path& file, const WindowPlace& place, Console& console);

// Whether a window at `place` shows on one of the displays: a square of 48 points of it (or all
// of it, when it is smaller) lies on one display. A place off every display is not restored.
bool onSomeDisplay(const WindowPlace& place, std::span<const WindowPlace> displays);

}  // namespace riff::app
