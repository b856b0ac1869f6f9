/*
 * Turns a window's place into a small JSON file and back, and tests a place against the displays.
 * Loading goes from bytes to bounded JSON to range-checked numbers, and the first step that fails
 * ends it with one console line. A loaded place may still lie off every display: loading does not
 * check that, so the caller has to ask onSomeDisplay before using it.
 */
#include "app/window_settings.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/saved_state.h"
#include "base/files.h"
#include "base/json_text.h"

namespace riff::app {

namespace {

constexpr int kVisibleSide = 48;
// The file is one flat object; the bound leaves room for keys a later version may add.
constexpr std::size_t kMaxSettingsDepth = 8;
// Positions beyond this are no screen's.
constexpr std::int64_t kMaxCoordinate = 1 << 24;

// The whole number under `key`, if it is one within [low, high].
std::optional<int> wholeNumber(const nlohmann::json& object, const char* key, std::int64_t low,
                               std::int64_t high) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  // An unsigned value past the signed range would wrap in the signed read below:
  // 18446744073709551615 would become -1 and pass as a coordinate. Comparing it unsigned first
  // stops that, and relies on high not being negative.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(high))
    return std::nullopt;
  const auto value = it->get<std::int64_t>();
  if (value < low || value > high) return std::nullopt;
  // The cast loses nothing as long as callers pass bounds that fit an int; the widest here is 1 <<
  // 24.
  return static_cast<int>(value);
}

}  // namespace

std::filesystem::path windowSettingsFile(const std::string& configHome, const std::filesystem::path& home) {
  std::filesystem::path folder;
  if (!configHome.empty() && std::filesystem::path(configHome).is_absolute()) {
    folder = configHome;
  } else if (home.is_absolute()) {
    folder = home / ".config";
  } else {
    return {};
  }
  return folder / "riffgen" / "window.json";
}

std::optional<WindowPlace> loadWindowPlace(const std::filesystem::path& file, Console& console) {
  const SettingsFileText read = readSettingsFile(file, kMaxWindowSettingsBytes);
  if (read.missing) return std::nullopt;
  // Reports and yields the empty result in one expression, so each check below can return it
  // directly.
  const auto ignored = [&](const std::string& why) -> std::optional<WindowPlace> {
    console.line("window settings " + file.string() + " ignored: " + why);
    return std::nullopt;
  };
  if (!read.problem.empty()) return ignored(read.problem);
  const BoundedJson parsed = parseBoundedJson(read.bytes, kMaxSettingsDepth);
  if (!parsed) return ignored("it " + parsed.problem);
  const nlohmann::json& json = parsed.value;
  if (!json.is_object()) return ignored("not a JSON object");
  const auto x = wholeNumber(json, "x", -kMaxCoordinate, kMaxCoordinate);
  const auto y = wholeNumber(json, "y", -kMaxCoordinate, kMaxCoordinate);
  if (!x || !y) return ignored("\"x\" and \"y\" must be whole numbers of screen points");
  // The range is checked before the size is raised: a width of 0 is refused, while 200 by 900
  // passes and comes back as 320 by 900.
  const auto width = wholeNumber(json, "width", 1, kMaxWindowSide);
  const auto height = wholeNumber(json, "height", 1, kMaxWindowSide);
  if (!width || !height) {
    return ignored("\"width\" and \"height\" must be whole numbers from 1 to " +
                   std::to_string(kMaxWindowSide));
  }
  // A window smaller than the app can be laid out in is restored at the smallest it can.
  return WindowPlace{*x, *y, std::max(*width, kMinWindowSize.width),
                     std::max(*height, kMinWindowSize.height)};
}

bool saveWindowPlace(const std::filesystem::path& file, const WindowPlace& place, Console& console) {
  // The ordered type writes keys as inserted; the plain one would sort them by name.
  nlohmann::ordered_json json;
  json["x"] = place.x;
  json["y"] = place.y;
  json["width"] = place.width;
  json["height"] = place.height;
  return writeSettingsFile(file, json.dump(2) + "\n", "window settings", Durability::scratch, console);
}

bool onSomeDisplay(const WindowPlace& place, std::span<const WindowPlace> displays) {
  // A side shorter than 48 needs only its own length to show, so a window 30 wide must show all
  // 30.
  const std::int64_t needW = std::min(kVisibleSide, place.width),
                     needH = std::min(kVisibleSide, place.height);
  return std::ranges::any_of(displays, [&](const WindowPlace& d) {
    // Overlap is the nearer right edge less the farther left edge, negative when the two are
    // apart. A window at x 1900, 800 wide, on a display from 0 to 1920 gives 1920 - 1900 = 20, too
    // little. The sums are 64-bit because place.x + place.width could overflow an int.
    const std::int64_t w =
        std::min<std::int64_t>(std::int64_t(place.x) + place.width, std::int64_t(d.x) + d.width) -
        std::max(place.x, d.x);
    const std::int64_t h =
        std::min<std::int64_t>(std::int64_t(place.y) + place.height, std::int64_t(d.y) + d.height) -
        std::max(place.y, d.y);
    // Without the tests for more than 0, an empty place would need no overlap and count as shown.
    return needW > 0 && needH > 0 && w >= needW && h >= needH;
  });
}

}  // namespace riff::app
