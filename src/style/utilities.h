// Small utilities of the style layer: rounding, counting a record's entries, and whole-file
// JSON records in a folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/files.h"

namespace riff {

// The nearest whole number, halves rounded up (2.5 gives 3, -2.5 gives -2).
double round(double value);

// The number of entries a record holds: a list's elements, an object's named fields; 0 for a
// plain value.
std::size_t tablelength(const nlohmann::json& record);

// Writes the record as JSON to folder/fileName, replacing any earlier file. The text goes to a
// temporary file in the same folder, is flushed and then renamed over the old file, so a crash
// leaves the old file or the new one. Returns false, and leaves any old file alone, when the
// file cannot be written.
bool saveTable(const nlohmann::json& record, const std::filesystem::path& folder, std::string_view fileName);

// Reads folder/fileName whole and decodes it. Nothing when the file cannot be opened or its
// content is not JSON.
std::optional<nlohmann::json> loadTable(const std::filesystem::path& folder, std::string_view fileName);

// True when folder/fileName opens for reading.
bool doesFileExist(std::string_view fileName, const std::filesystem::path& folder);

}  // namespace riff
