/*
 * Keeps a map from favourite ID to name in a JSON file, passing through the shared settings-file
 * helpers for both reading and writing. Loading yields an empty map when the file as a whole is
 * unusable, but skips single bad entries; saving builds the document from the map alone, so
 * callers pass the complete map.
 */
#include "app/favourite_names.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "app/saved_state.h"
#include "app/window_settings.h"
#include "base/files.h"
#include "base/json_text.h"

namespace riff::app {

namespace {
// {"names": {...}}: the bound leaves room for keys a later version may add.
constexpr std::size_t kMaxNamesDepth = 8;
}  // namespace

std::filesystem::path favouriteNamesFile(const std::string& configHome, const std::filesystem::path& home) {
  const std::filesystem::path window = windowSettingsFile(configHome, home);
  return window.empty() ? window : window.parent_path() / "favourite-names.json";
}

FavouriteNames loadFavouriteNames(const std::filesystem::path& file, Console& console) {
  const SettingsFileText read = readSettingsFile(file, kMaxFavouriteNamesBytes);
  // Tested before the problem, so that an absent file gives no console line.
  if (read.missing) return {};
  const auto ignored = [&](const std::string& why) {
    console.line("favourite names " + file.string() + " ignored: " + why);
    return FavouriteNames{};
  };
  if (!read.problem.empty()) return ignored(read.problem);
  const BoundedJson parsed = parseBoundedJson(read.bytes, kMaxNamesDepth);
  if (!parsed) return ignored("it " + parsed.problem);
  const nlohmann::json& json = parsed.value;
  // The order matters: contains must hold before the const lookup by key, which requires the key
  // to exist.
  if (!json.is_object() || !json.contains("names") || !json["names"].is_object())
    return ignored("not a JSON object with an object \"names\"");
  FavouriteNames names;
  for (const auto& [id, name] : json["names"].items()) {
    if (name.is_string()) {
      names[id] = name.get<std::string>();
    } else {
      // One bad entry does not cost the others: {"a": "x", "b": 3} under "names" loads a and
      // reports b.
      console.line("favourite names " + file.string() + ": the name of " + quoteJsonValue(id, 60) +
                   " is not a string: " + quoteJsonValue(name, 60));
    }
  }
  return names;
}

bool saveFavouriteNames(const std::filesystem::path& file, const FavouriteNames& names, Console& console) {
  // The ordered type keeps insertion order, here the map's sorted IDs, so equal maps give
  // identical text.
  nlohmann::ordered_json json;
  json["names"] = nlohmann::ordered_json::object();
  for (const auto& [id, name] : names) json["names"][id] = name;
  // Names typed in the app are UTF-8; anything else is written with replacement characters.
  const std::string text = json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  return writeSettingsFile(file, text, "favourite names", Durability::synced, console);
}

}  // namespace riff::app
