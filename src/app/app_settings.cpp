/*
 * Keeps the tuning in a JSON file beside the window settings. Loading and saving both start from
 * readObject, which returns null for a missing file and for a bad one, and gives a reason only for
 * the bad one. Loading falls back to default settings in either case, and saving merges the tuning
 * into what the file already holds.
 */
#include "app/app_settings.h"

#include <nlohmann/json.hpp>

#include "app/saved_state.h"
#include "app/window_settings.h"
#include "base/files.h"
#include "base/json_text.h"

namespace riff::app {

namespace {

// One flat object; the bound leaves room for keys a later version may add.
constexpr std::size_t kMaxSettingsDepth = 8;

// The file's object when it is a readable one; null otherwise (missing, unreadable, not JSON,
// not an object), with `why` set for all but the missing file.
nlohmann::json readObject(const std::filesystem::path& file, std::string& why) {
  const SettingsFileText read = readSettingsFile(file, kMaxAppSettingsBytes);
  if (read.missing) return nullptr;
  if (!read.problem.empty()) {
    why = read.problem;
    return nullptr;
  }
  BoundedJson parsed = parseBoundedJson(read.bytes, kMaxSettingsDepth);
  if (!parsed) {
    why = "it " + parsed.problem;
    return nullptr;
  }
  if (!parsed.value.is_object()) {
    why = "not a JSON object";
    return nullptr;
  }
  // The move is spelled out because returning a member of a local would otherwise copy the whole
  // object.
  return std::move(parsed.value);
}

}  // namespace

std::filesystem::path appSettingsFile(const std::string& configHome, const std::filesystem::path& home) {
  const std::filesystem::path window = windowSettingsFile(configHome, home);
  // An empty window path stays empty; otherwise it would turn into a relative "settings.json" in
  // the working directory.
  return window.empty() ? window : window.parent_path() / "settings.json";
}

AppSettings loadAppSettings(const std::filesystem::path& file, Console& console) {
  AppSettings settings;
  std::string why;
  const nlohmann::json json = readObject(file, why);
  if (!why.empty()) {
    console.line("app settings " + file.string() + " ignored: " + why);
    return settings;
  }
  // Absence is normal and stays silent. The contains test must come first, as operator[] on a
  // const object must not be given a missing key.
  if (json.is_null() || !json.contains("tuning")) return settings;
  const nlohmann::json& value = json["tuning"];
  if (!value.is_string()) {
    console.line("app settings " + file.string() + ": the tuning " + quoteJsonValue(value, 60) +
                 " is not a tuning's name; playing in e-standard");
    return settings;
  }
  const TuningResult read = parseTuning(value.get<std::string>());
  if (!read) {
    console.line("app settings " + file.string() + ": the tuning " + quoteJsonValue(value, 60) +
                 " is refused (" + read.problem + "); playing in e-standard");
    return settings;
  }
  settings.tuning = *read.tuning;
  return settings;
}

bool saveAppSettings(const std::filesystem::path& file, const AppSettings& settings, Console& console) {
  std::string ignored;
  // Read again so that keys other than the tuning survive the save; a file that cannot be read as
  // an object is replaced by a new one.
  nlohmann::json json = readObject(file, ignored);
  if (json.is_null()) json = nlohmann::json::object();
  json["tuning"] = settings.tuning.name();
  return writeSettingsFile(file, json.dump(2) + "\n", "app settings", Durability::synced, console);
}

}  // namespace riff::app
