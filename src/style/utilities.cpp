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

bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes, Durability durable) {
  const std::filesystem::path temp =
      path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()));
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
                       (durable == Durability::scratch || ::fsync(::fileno(f)) == 0);
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

bool saveTable(const nlohmann::json& record, const std::filesystem::path& folder, std::string_view fileName) {
  return writeWholeFile(folder / fileName, record.dump());
}

std::optional<nlohmann::json> loadTable(const std::filesystem::path& folder, std::string_view fileName) {
  const auto text = readWholeFile(folder / fileName);
  if (!text) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

bool doesFileExist(std::string_view fileName, const std::filesystem::path& folder) {
  std::ifstream in(folder / fileName);
  return static_cast<bool>(in);
}

}  // namespace riff
