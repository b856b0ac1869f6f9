// Bytes as documents/saveTable.json, through start-up and the first save. The user's data is
// never lost: a file that cannot be used is moved aside intact; one that is repaired (a console
// line says so) is copied aside intact before the first save; one that needed nothing keeps all
// it held in the saved file. What was saved reads back whole, with nothing more to repair. A
// broken promise aborts, which libFuzzer reports as a crash.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/saved_state.h"
#include "base/console.h"
#include "base/files.h"
#include "generator/riff.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The largest count the saved state keeps (below 2^53, exact in every JSON reader).
constexpr std::int64_t kMaxCount = (std::int64_t{1} << 53) - 1;

[[noreturn]] void broken(const std::string& promise) {
  std::fprintf(stderr, "saved_state_fuzz: broken promise: %s\n", promise.c_str());
  std::abort();
}

void require(bool holds, const std::string& promise) {
  if (!holds) broken(promise);
}

std::chrono::system_clock::time_point fixedTime() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
}

// A documents folder of this process, on a memory file system where there is one since every
// save syncs, removed at exit.
struct Workspace {
  Workspace() {
    const fs::path shm = "/dev/shm";
    std::error_code ec;
    const fs::path base = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
    root = base / ("riff-saved-state-fuzz-" + std::to_string(::getpid()));
    documents = root / "documents";
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  fs::path documents;
} workspace;

// Every entry of the folder but the saved file.
std::vector<fs::path> besideTheFile(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != riff::kSavedStateFileName) found.push_back(entry.path());
  }
  return found;
}

std::string bytesOf(const fs::path& path) {
  const auto bytes = riff::readWholeFile(path);
  require(bytes.has_value(), "a file set aside or saved can be read: " + path.string());
  return *bytes;
}

// The same number, compared as numbers: 9.0 and 9 alike, but never a big value wrapped round
// to a small one.
bool sameNumber(const json& a, const json& b) {
  if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
  if (a.is_number_unsigned() && b.is_number_unsigned())
    return a.get<std::uint64_t>() == b.get<std::uint64_t>();
  if (a.is_number_unsigned() || b.is_number_unsigned()) {
    const json& u = a.is_number_unsigned() ? a : b;
    const std::int64_t other = (a.is_number_unsigned() ? b : a).get<std::int64_t>();
    return other >= 0 && static_cast<std::uint64_t>(other) == u.get<std::uint64_t>();
  }
  return a.get<std::int64_t>() == b.get<std::int64_t>();
}

// Whether `saved` holds everything `original` does: the same numbers, strings and lists, and
// objects with at least the original's keys, each holding all its value did.
bool holdsAll(const json& original, const json& saved) {
  if (original.is_number() || saved.is_number()) {
    return original.is_number() && saved.is_number() && sameNumber(original, saved);
  }
  if (original.type() != saved.type()) return false;
  if (original.is_array()) {
    if (original.size() != saved.size()) return false;
    for (std::size_t i = 0; i < original.size(); ++i) {
      if (!holdsAll(original[i], saved[i])) return false;
    }
    return true;
  }
  if (original.is_object()) {
    for (const auto& [key, value] : original.items()) {
      if (!saved.contains(key) || !holdsAll(value, saved[key])) return false;
    }
    return true;
  }
  return original == saved;
}

// A save that needed no copy wrote back all the file held, and counted this start.
void checkNothingLost(json original, const json& saved) {
  require(original.is_object() && saved.is_object(), "the file and the saved file are objects");
  if (original.contains("totalNumberOfBoots")) {
    const auto boots = static_cast<std::int64_t>(original["totalNumberOfBoots"].get<double>());
    original["totalNumberOfBoots"] = std::min(boots + 1, kMaxCount);
  }
  // A riff's durations are kept in hundredths: 0.3300000001 beats is saved as 0.33.
  if (original.contains("notes") && original["notes"].is_array()) {
    for (json& list : original["notes"]) {
      if (!list.is_array()) continue;
      for (json& event : list) {
        if (event.is_object() && event.contains("sleep") && event["sleep"].is_number()) {
          event["sleep"] = std::round(event["sleep"].get<double>() * 100) / 100;
        }
      }
    }
  }
  for (const auto& [key, value] : original.items()) {
    require(saved.contains(key) && holdsAll(value, saved[key]),
            "the save keeps \"" + key + "\" as the file held it: " + value.dump().substr(0, 200) +
                " became " + (saved.contains(key) ? saved[key].dump().substr(0, 200) : "nothing"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& docs = workspace.documents;
  const fs::path file = docs / riff::kSavedStateFileName;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fs::remove_all(docs);
  fs::create_directories(docs);
  std::ofstream(file, std::ios::binary) << bytes;

  riff::RecordingConsole console;
  riff::SavedStateStore store(docs, console, fixedTime);
  const riff::LoadedState loaded = store.load();
  const bool repaired = !console.lines.empty();
  if (!loaded.movedAside.empty()) {
    require(loaded.firstEverBoot && loaded.state == riff::SavedState{},
            "a file moved aside leaves the first values");
    require(repaired, "moving the file aside is reported");
  }
  require(store.save(loaded.state), "the first save succeeds in a folder that can be written");

  const std::vector<fs::path> aside = besideTheFile(docs);
  if (repaired) {
    require(aside.size() == 1, "a file that was repaired or moved is set aside once, not " +
                                   std::to_string(aside.size()) + " times");
    require(bytesOf(aside[0]) == bytes, "the file set aside is the file as it was");
    if (!loaded.movedAside.empty()) require(aside[0] == loaded.movedAside, "moved where start-up said");
  } else {
    require(aside.empty(), "a file read without a repair is not set aside");
    const json original = json::parse(bytes, nullptr, false);
    require(!original.is_discarded(), "a file read without a repair is JSON");
    try {
      checkNothingLost(original, json::parse(bytesOf(file)));
    } catch (const std::exception& e) {
      broken(std::string("the saved file compares with the file it replaced: ") + e.what());
    }
  }

  // What was saved reads back whole, and saving it again sets nothing more aside.
  riff::RecordingConsole laterConsole;
  riff::SavedStateStore later(docs, laterConsole, fixedTime);
  const riff::LoadedState reloaded = later.load();
  require(laterConsole.lines.empty(),
          "the saved file needs no repair: " + (laterConsole.lines.empty() ? "" : laterConsole.lines[0]));
  require(!reloaded.firstEverBoot && reloaded.movedAside.empty(), "the saved file is used");
  riff::SavedState expected = loaded.state;
  expected.totalNumberOfBoots = std::min(expected.totalNumberOfBoots + 1, kMaxCount);
  require(reloaded.state == expected, "the saved file reads back as the state that was saved");
  require(later.save(reloaded.state), "a later save succeeds");
  require(besideTheFile(docs).size() == aside.size(), "a later save sets nothing aside");
  return 0;
}
