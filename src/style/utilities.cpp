#include "style/utilities.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace riff {

double round(double value) {
  const double f = std::floor(value);
  return value - f >= 0.5 ? f + 1 : f;
}

std::size_t tablelength(const nlohmann::json& record) { return record.is_structured() ? record.size() : 0; }

bool saveTable(const nlohmann::json& record, const std::filesystem::path& folder, std::string_view fileName) {
  const std::filesystem::path target = folder / fileName;
  const std::filesystem::path temp =
      folder / ("." + std::string(fileName) + ".tmp-" + std::to_string(::getpid()));
  const std::string text = record.dump();
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
                       ::fsync(::fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<nlohmann::json> loadTable(const std::filesystem::path& folder, std::string_view fileName) {
  std::ifstream in(folder / fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

bool doesFileExist(std::string_view fileName, const std::filesystem::path& folder) {
  std::ifstream in(folder / fileName);
  return static_cast<bool>(in);
}

}  // namespace riff
