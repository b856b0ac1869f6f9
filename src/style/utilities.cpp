/*
 * Rounds numbers, counts JSON entries, and saves or loads a JSON record as one whole text.
 */
#include "style/utilities.h"

#include <cmath>
#include <fstream>
#include <string>

namespace riff {

double round(double value) {
  const double f = std::floor(value);
  // Testing the fraction instead of flooring value + 0.5 keeps 0.49999999999999994 at 0; that sum
  // would round to 1.
  return value - f >= 0.5 ? f + 1 : f;
}

std::size_t tablelength(const nlohmann::json& record) { return record.is_structured() ? record.size() : 0; }

bool saveTable(const nlohmann::json& record, const std::filesystem::path& folder, std::string_view fileName) {
  return writeWholeFile(folder / fileName, record.dump()).ok();
}

std::optional<nlohmann::json> loadTable(const std::filesystem::path& folder, std::string_view fileName) {
  const auto text = readWholeFile(folder / fileName);
  if (!text) return std::nullopt;
  // With exceptions off, malformed text yields a discarded value, while a file holding null still
  // loads as JSON null.
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

bool doesFileExist(std::string_view fileName, const std::filesystem::path& folder) {
  std::ifstream in(folder / fileName);
  return static_cast<bool>(in);
}

}  // namespace riff
