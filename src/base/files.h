// Whole-file reads and writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace riff {

// Writes bytes to `path` whole: into a temporary file in the same folder, then renamed over
// `path`, so that a failure leaves no partial file behind. With `synced` the data is also
// synced to the disk before the rename, so that a crash or power cut leaves the old file or the
// new one; scratch files that are made again anyway skip that wait. Returns false when the
// file cannot be written.
enum class Durability { synced, scratch };
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    Durability durable = Durability::synced);

// Reads a whole file; nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace riff
