#include "app/saved_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/files.h"
#include "base/json_number.h"
#include "base/json_text.h"

namespace riff {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Counts stay below 2^53, the largest whole number every JSON reader holds exactly.
constexpr std::int64_t kMaxCount = (std::int64_t{1} << 53) - 1;
// The manual bars and repeats are small positive numbers; the bound only keeps them far from
// overflow wherever they are multiplied.
constexpr std::int64_t kMaxManual = 1000;
// The chords list is written back as it came; a bound on its nesting keeps writing and
// comparing it (both recursive) far from the end of the stack.
constexpr std::size_t kMaxChordsDepth = SavedStateStore::kMaxChordsDepth;

std::string inQuotes(std::string_view key) { return "\"" + std::string(key) + "\""; }

// A console line about the file.
std::string aboutFile(const std::string& text) { return std::string(kSavedStateFileName) + ": " + text; }

std::string stampOf(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[32];
  if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0) return "00000000-000000";
  return text;
}

// ---- The file as JSON ---------------------------------------------------------------------

// The file parsed, or why it cannot be used at all.
struct Parsed {
  json record;
  std::string problem;
  // Keys given more than once in one object, as `"ID"` or `"note" in "notes"`. The parser keeps
  // the last of each silently; the others would be lost by the next save.
  std::set<std::string> duplicates;
};

Parsed parseRecord(const std::string& bytes) {
  Parsed out;
  if (bytes.empty()) {
    out.problem = "it is empty";
    return out;
  }
  std::vector<std::set<std::string>> keysOfOpenObjects;
  std::string topKey;
  const json::parser_callback_t noteKeys = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) {
      keysOfOpenObjects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      keysOfOpenObjects.pop_back();
    } else if (event == json::parse_event_t::key) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (depth == 1) topKey = key;
      if (!keysOfOpenObjects.back().insert(key).second)
        out.duplicates.insert(depth == 1 ? inQuotes(key) : inQuotes(key) + " in " + inQuotes(topKey));
    }
    return true;
  };
  // Bounded before parsing: the parser builds its value without recursion, but writing,
  // comparing and freeing the value recurse on its depth.
  BoundedJson parsed = parseBoundedJson(bytes, SavedStateStore::kMaxSavedStateDepth, noteKeys);
  if (!parsed) {
    out.problem = "it " + parsed.problem;
    out.duplicates.clear();
    return out;
  }
  out.record = std::move(parsed.value);
  if (!out.record.is_object())
    out.problem = std::string("it holds ") + out.record.type_name() + ", not an object";
  return out;
}

// ---- The keys -----------------------------------------------------------------------------

// What reading the record had to say, and whether the next save would write back less than
// the file holds.
struct Report {
  std::vector<std::string> lines;
  std::set<std::string> reset;  // keys that took their first value
  std::size_t droppedFavourites = 0;
  bool losesData = false;
};

void resetKey(Report& report, std::string_view key, const std::string& problem) {
  report.lines.push_back(aboutFile(inQuotes(key) + " " + problem + "; reset it to its first value"));
  report.reset.emplace(key);
}

// Reads one key's value into the state, or says why it cannot ("is not ..."); the state is
// left as it was then, so that the key keeps its first value.
using KeyReader = std::string (*)(const json& value, SavedState& state);

template <auto Member, std::int64_t Lo, std::int64_t Hi>
std::string readWholeNumber(const json& value, SavedState& state) {
  std::string problem = wholeNumberProblem(value, Lo, Hi);
  if (problem.empty())
    state.*Member =
        static_cast<std::remove_reference_t<decltype(state.*Member)>>(*wholeNumber(value, Lo, Hi));
  return problem;
}

// True when no list or object inside `v` lies deeper than maxDepth levels. Walks without
// recursion, so any depth of input is safe to check.
bool withinDepth(const json& v, std::size_t maxDepth) {
  std::vector<std::pair<const json*, std::size_t>> todo{{&v, 1}};
  while (!todo.empty()) {
    const auto [node, depth] = todo.back();
    todo.pop_back();
    if (!node->is_structured()) continue;
    if (depth > maxDepth) return false;
    for (const json& child : *node) todo.emplace_back(&child, depth + 1);
  }
  return true;
}

std::string readChords(const json& value, SavedState& state) {
  if (!value.is_array()) return "is not a list";
  if (!withinDepth(value, kMaxChordsDepth))
    return "is nested more than " + std::to_string(kMaxChordsDepth) + " deep";
  state.chords = value;
  return {};
}

std::string readSliders(const json& value, SavedState& state) {
  if (!value.is_array() || value.size() != kSliderCount)
    return "is not a list of " + std::to_string(kSliderCount) + " numbers";
  PerSlider<int> sliders{};
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    const std::string problem = wholeNumberProblem(value[i], 0, 100);
    if (!problem.empty()) return "holds " + quoteJsonValue(value[i]) + ", which " + problem;
    sliders[i] = static_cast<int>(*wholeNumber(value[i], 0, 100));
  }
  state.sliderStartingValues = sliders;
  return {};
}

std::optional<ChordEntry> chordEntryFrom(const json& v) {
  if (!v.is_object()) return std::nullopt;
  const auto note = v.find("note"), accidental = v.find("accidental"), chord = v.find("chord");
  if (note == v.end() || accidental == v.end() || chord == v.end()) return std::nullopt;
  if (!note->is_string() || !accidental->is_string() || !chord->is_string()) return std::nullopt;
  return ChordEntry{note->get<std::string>(), accidental->get<std::string>(), chord->get<std::string>()};
}

std::string readManualChords(const json& value, SavedState& state) {
  if (!value.is_array() || value.size() != kManualChordCount)
    return "is not a list of " + std::to_string(kManualChordCount) + " chords";
  std::vector<ChordEntry> entries;
  for (const json& e : value) {
    const auto entry = chordEntryFrom(e);
    if (!entry)
      return "holds " + quoteJsonValue(e) + ", not a chord {\"note\", \"accidental\", \"chord\"} of strings";
    entries.push_back(*entry);
  }
  state.manualChordData = std::move(entries);
  return {};
}

// Every key but the favourites, in the order the file lists them.
struct KeyRule {
  const char* key;
  KeyReader read;
};
constexpr KeyRule kSettingKeys[] = {
    {"chords", readChords},
    {"totalNumberOfBoots", readWholeNumber<&SavedState::totalNumberOfBoots, 0, kMaxCount>},
    {"numberOfTimesCreatePressed", readWholeNumber<&SavedState::numberOfTimesCreatePressed, 0, kMaxCount>},
    {"sliderStartingValues", readSliders},
    {"numberOfManualBars", readWholeNumber<&SavedState::numberOfManualBars, 1, kMaxManual>},
    {"numberOfManualRepeats", readWholeNumber<&SavedState::numberOfManualRepeats, 1, kMaxManual>},
    {"manualChordData", readManualChords},
};

void readSettings(const json& record, SavedState& state, Report& report) {
  for (const KeyRule& rule : kSettingKeys) {
    const auto it = record.find(rule.key);
    if (it == record.end()) continue;
    if (const std::string problem = rule.read(*it, state); !problem.empty())
      resetKey(report, rule.key, problem);
  }
}

// The favourites: the i-th ID names the i-th riff; entries that cannot be shown are left out
// and counted in one line.
void readFavourites(const json& record, SavedState& state, Report& report) {
  const auto listAt = [&](const char* key, const char* expected) -> const json* {
    const auto it = record.find(key);
    if (it == record.end()) return nullptr;
    if (it->is_array()) return &*it;
    resetKey(report, key, std::string("is not ") + expected);
    return nullptr;
  };
  const json* ids = listAt("ID", "a list of IDs");
  const json* notes = listAt("notes", "a list of riffs");
  const std::size_t idCount = ids != nullptr ? ids->size() : 0;
  const std::size_t riffCount = notes != nullptr ? notes->size() : 0;
  const std::size_t paired = std::min(idCount, riffCount);
  const std::size_t total = std::max(idCount, riffCount);
  std::size_t badIds = 0, badRiffs = 0;
  std::string firstRiffProblem;
  for (std::size_t i = 0; i < paired; ++i) {
    const json& id = (*ids)[i];
    if (!id.is_string()) {
      ++badIds;
      continue;
    }
    try {
      state.favourites.push_back({id.get<std::string>(), riffFromJson((*notes)[i])});
    } catch (const RiffFormatError& e) {
      if (badRiffs++ == 0) firstRiffProblem = "favourite " + std::to_string(i + 1) + ": " + e.what();
    }
  }
  report.droppedFavourites = total - state.favourites.size();
  if (report.droppedFavourites == 0) return;
  std::string why;
  const auto add = [&](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
  if (badIds > 0) add(std::to_string(badIds) + " with an ID that is not a string");
  if (badRiffs > 0)
    add(std::to_string(badRiffs) + " with a riff that is not valid (first: " + firstRiffProblem + ")");
  if (total > paired)
    add(std::to_string(total - paired) + " without a partner (" + std::to_string(idCount) + " IDs, " +
        std::to_string(riffCount) + " riffs)");
  report.lines.push_back(aboutFile("left out " + std::to_string(report.droppedFavourites) + " of " +
                                   std::to_string(total) + " saved favourites: " + why));
}

// Anything else the next save would not write back as it is: keys this app does not know, and
// values that read back in a simpler form (fields of a riff the reader does not keep, say).
// Keys already reported are not compared again.
void findLosses(const json& record, const SavedState& state, Report& report) {
  report.losesData = report.losesData || report.droppedFavourites > 0 || !report.reset.empty();
  const json written(toJson(state));
  for (const auto& [key, value] : record.items()) {
    const auto it = written.find(key);
    if (it == written.end()) {
      report.lines.push_back(
          aboutFile(inQuotes(key) + " is not a key of the saved state; it is not saved again"));
      report.losesData = true;
      continue;
    }
    const bool reported =
        report.reset.count(key) > 0 || (report.droppedFavourites > 0 && (key == "ID" || key == "notes"));
    if (!reported && *it != value) {
      report.lines.push_back(
          aboutFile(inQuotes(key) + " holds details the app does not keep; they are not saved again"));
      report.losesData = true;
    }
  }
}

// The record read from a usable file, with what the reading had to say.
Report readRecord(const Parsed& parsed, SavedState& state) {
  Report report;
  if (!parsed.duplicates.empty()) {
    std::string keys;
    for (const std::string& d : parsed.duplicates) keys += (keys.empty() ? "" : ", ") + d;
    report.lines.push_back(aboutFile("keys given more than once, of which only the last is read: " + keys));
    report.losesData = true;
  }
  readFavourites(parsed.record, state, report);
  readSettings(parsed.record, state, report);
  findLosses(parsed.record, state, report);
  return report;
}

// "16 MiB", "64 KiB" or "100 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (std::size_t{1} << 10) && bytes % (std::size_t{1} << 10) == 0)
    return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool writeSettingsFile(const fs::path& file, std::string_view text, std::string_view what,
                       Durability durability, Console& console) {
  const auto failed = [&](const std::string& why) {
    console.line("cannot save the " + std::string(what) + " " + file.string() + ": " + why);
    return false;
  };
  std::error_code ec;
  const fs::file_status target = fs::status(file, ec);
  if (fs::exists(target) && !fs::is_regular_file(target)) return failed("it is not a regular file");
  fs::create_directories(file.parent_path(), ec);
  if (ec) return failed(ec.message());
  if (const WriteResult written = writeWholeFile(file, text, durability, AtSymlink::updateTarget); !written)
    return failed(written.reason());
  return true;
}

SettingsFileText readSettingsFile(const fs::path& file, std::size_t maxBytes) {
  SettingsFileText out;
  // O_NONBLOCK: opening a pipe waits for its writer otherwise. The kind of file is then taken
  // from what was opened, not from a look at the name before, which could change in between.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    std::error_code ec;
    if (error == ENOENT && fs::is_symlink(fs::symlink_status(file, ec))) {
      out.problem = "it is a link to a file that does not exist";
    } else if (error == ENOENT || error == ENOTDIR) {  // ENOTDIR: a file where a folder would be
      out.missing = true;
      out.problem = "it does not exist";
    } else if (error == ENXIO) {  // a socket
      out.problem = "it is not a regular file";
    } else {
      out.problem = std::string("it cannot be read: ") + std::strerror(error);
    }
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.problem = std::string("it cannot be read: ") + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    out.problem = "it is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    out.problem = "it is not a regular file (a pipe or a device, say)";
  } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    out.problem = "it is larger than " + sizeText(maxBytes);
  } else {
    // At most one byte past the bound is read, even from a file that grows meanwhile.
    std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes) + 1, '\0');
    std::size_t have = 0;
    for (;;) {
      if (have == bytes.size()) {
        if (have > maxBytes) break;
        bytes.resize(std::min(maxBytes + 1, 2 * have + 4096));
      }
      const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.problem = std::string("it cannot be read: ") + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    if (out.problem.empty() && have > maxBytes) out.problem = "it is larger than " + sizeText(maxBytes);
    if (out.problem.empty()) {
      bytes.resize(have);
      out.bytes = std::move(bytes);
    }
  }
  ::close(fd);
  return out;
}

nlohmann::ordered_json toJson(const SavedState& state) {
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (const Favourite& f : state.favourites) {
    ids.push_back(f.id);
    notes.push_back(toJson(f.riff));
  }
  nlohmann::ordered_json chords = nlohmann::ordered_json::array();
  for (const ChordEntry& c : state.manualChordData)
    chords.push_back({{"note", c.note}, {"accidental", c.accidental}, {"chord", c.chord}});
  nlohmann::ordered_json record;
  record["ID"] = std::move(ids);
  record["notes"] = std::move(notes);
  record["chords"] = nlohmann::ordered_json(state.chords);
  record["totalNumberOfBoots"] = state.totalNumberOfBoots;
  record["numberOfTimesCreatePressed"] = state.numberOfTimesCreatePressed;
  record["sliderStartingValues"] = state.sliderStartingValues;
  record["numberOfManualBars"] = state.numberOfManualBars;
  record["numberOfManualRepeats"] = state.numberOfManualRepeats;
  record["manualChordData"] = std::move(chords);
  return record;
}

namespace {

// Where a write to `file` lands: the end of its chain of links (which need not exist yet), in
// its folder with every link of the folder's path resolved. Nothing for a loop of links.
std::optional<fs::path> whereItLeads(fs::path path) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) {
      const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
      const fs::path resolved = fs::weakly_canonical(folder, ec);
      // A folder that cannot be resolved (under a file, say) makes the write fail by itself.
      return (ec ? fs::absolute(folder, ec).lexically_normal() : resolved) / path.filename();
    }
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return std::nullopt;
}

std::string describe(const std::optional<fs::path>& target) {
  return target ? target->string() : std::string("a loop of links");
}

// An advisory lock (flock) on the folder that holds the file, which orders the saves of several
// instances: the file itself is replaced by each save, so a lock on it would not outlive one. A
// folder that cannot be opened is not locked: the save then succeeds or fails on its own.
class FolderLock {
 public:
  FolderLock(const fs::path& folder, std::chrono::milliseconds wait) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        busy_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd_);
    fd_ = -1;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Another program held the lock for the whole wait.
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

std::set<std::string> idsIn(const std::vector<Favourite>& favourites) {
  std::set<std::string> ids;
  for (const Favourite& f : favourites) ids.insert(f.id);
  return ids;
}

// mine + (theirs - base): the count of this instance's starts or presses added to the file's.
std::int64_t addedUp(std::int64_t theirs, std::int64_t mine, std::int64_t base) {
  const std::int64_t sum = theirs + (mine - base);  // each within [0, kMaxCount]: no overflow
  return std::clamp<std::int64_t>(sum, 0, kMaxCount);
}

}  // namespace

SavedStateStore::SavedStateStore(std::filesystem::path documents, Console& console, Clock clock)
    : documents_(std::move(documents)), console_(console), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void SavedStateStore::say(const std::string& text) const { console_.line(text); }

std::optional<fs::path> SavedStateStore::freeName(std::string_view infix) const {
  const std::string base =
      std::string(kSavedStateFileName) + "." + std::string(infix) + "-" + stampOf(clock_());
  for (int n = 1; n < 1000; ++n) {
    const fs::path candidate = documents_ / (n == 1 ? base : base + "-" + std::to_string(n));
    std::error_code ec;
    if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> SavedStateStore::moveAside() {
  const auto name = freeName("bad");
  if (!name) return std::nullopt;
  std::error_code ec;
  fs::rename(file(), *name, ec);
  if (ec) return std::nullopt;
  // The name is free now: the next save writes a new file under it, whatever it led to before.
  target_ = whereItLeads(file());
  targetKnown_ = true;
  known_.reset();
  return name;
}

bool SavedStateStore::setAside(const Pending& pending) {
  std::error_code ec;
  if (pending.kind == Pending::Kind::move) {
    if (fs::symlink_status(file(), ec).type() == fs::file_type::not_found) return true;
    const auto moved = moveAside();
    if (!moved) return false;
    say(aboutFile("moved the unusable file to " + moved->string()));
    return true;
  }
  const auto name = freeName("before");
  if (!name || !writeWholeFile(*name, pending.bytes, Durability::synced)) return false;
  say(aboutFile("this save leaves out part of what the file held; kept a copy of the file as it was in " +
                name->string()));
  return true;
}

void SavedStateStore::remember(const SavedState& state) {
  if (!loaded_) return;  // a store that never read the file has nothing to merge with
  baseline_ = Baseline{state.favourites, state.totalNumberOfBoots, state.numberOfTimesCreatePressed};
}

LoadedState SavedStateStore::startAfresh(const std::string& problem) {
  // The file is kept: moved aside, never overwritten.
  LoadedState out;
  out.firstEverBoot = true;
  remember(out.state);
  if (const auto moved = moveAside()) {
    out.movedAside = *moved;
    say(std::string(kSavedStateFileName) + " could not be used (" + problem + "); moved it to " +
        moved->string() + " and started afresh");
    save(out.state);
  } else {
    pending_ = Pending{Pending::Kind::move, {}};
    say(std::string(kSavedStateFileName) + " could not be used (" + problem +
        ") and could not be moved aside; started afresh, and it is not saved over until it can be moved");
  }
  return out;
}

LoadedState SavedStateStore::load() {
  loaded_ = true;
  pending_.reset();
  known_.reset();
  // Saves go where the name leads now; a link re-pointed later is not followed.
  target_ = whereItLeads(file());
  targetKnown_ = true;
  std::error_code ec;
  if (fs::symlink_status(file(), ec).type() == fs::file_type::not_found) {
    LoadedState out;
    out.firstEverBoot = true;
    remember(out.state);
    save(out.state);
    return out;
  }

  SettingsFileText read = readSettingsFile(file(), kMaxSavedStateBytes);
  std::string bytes = std::move(read.bytes);
  Parsed parsed;
  parsed.problem = read.problem;
  if (parsed.problem.empty()) parsed = parseRecord(bytes);
  if (!parsed.problem.empty()) return startAfresh(parsed.problem);

  LoadedState out;
  const Report report = readRecord(parsed, out.state);
  for (const std::string& line : report.lines) say(line);
  remember(out.state);
  known_ = bytes;
  if (report.losesData) pending_ = Pending{Pending::Kind::copy, std::move(bytes)};
  out.state.totalNumberOfBoots = std::min(out.state.totalNumberOfBoots + 1, kMaxCount);
  return out;
}

void SavedStateStore::merge(const std::string& bytes, SavedState& state) {
  const Baseline& base = *baseline_;
  const Parsed parsed = parseRecord(bytes);
  if (!parsed.problem.empty()) {
    // Damaged since it was read: kept, moved aside like a damaged file at start-up.
    say(aboutFile("changed since it was read and cannot be used (" + parsed.problem +
                  "); it is moved aside and the favourites in memory are saved"));
    pending_ = Pending{Pending::Kind::move, {}};
    return;
  }
  SavedState theirs;
  const Report report = readRecord(parsed, theirs);
  for (const std::string& line : report.lines) say(line);
  if (report.losesData) pending_ = Pending{Pending::Kind::copy, bytes};

  // The file's favourites in its order, less those this caller removed, then those it added.
  const std::set<std::string> before = idsIn(base.favourites), mine = idsIn(state.favourites);
  std::vector<Favourite> merged;
  std::set<std::string> have;
  std::size_t theirsAdded = 0;
  for (const Favourite& f : theirs.favourites) {
    const bool removedHere = before.count(f.id) > 0 && mine.count(f.id) == 0;
    if (removedHere) continue;
    if (before.count(f.id) == 0 && mine.count(f.id) == 0) ++theirsAdded;
    merged.push_back(f);
    have.insert(f.id);
  }
  const std::set<std::string> inFile = idsIn(theirs.favourites);
  std::size_t theirsRemoved = 0;
  for (const std::string& id : before) theirsRemoved += mine.count(id) > 0 && inFile.count(id) == 0 ? 1 : 0;
  for (const Favourite& f : state.favourites) {
    if (before.count(f.id) == 0 && have.insert(f.id).second) merged.push_back(f);
  }
  state.favourites = std::move(merged);
  state.totalNumberOfBoots =
      addedUp(theirs.totalNumberOfBoots, state.totalNumberOfBoots, base.totalNumberOfBoots);
  state.numberOfTimesCreatePressed = addedUp(
      theirs.numberOfTimesCreatePressed, state.numberOfTimesCreatePressed, base.numberOfTimesCreatePressed);
  if (theirsAdded > 0 || theirsRemoved > 0) {
    say(aboutFile("changed by another instance since it was read; kept the " + std::to_string(theirsAdded) +
                  " favourites added there and left out the " + std::to_string(theirsRemoved) +
                  " removed there"));
  }
}

bool SavedStateStore::write(SavedState& state) {
  const std::string notSaved = std::string(kSavedStateFileName) + " was not saved";
  std::error_code ec;
  fs::create_directories(documents_, ec);  // a failure shows in the write below
  const std::optional<fs::path> now = whereItLeads(file());
  if (!targetKnown_) {
    target_ = now;
    targetKnown_ = true;
  }
  // A link put in the file's place or re-pointed since the state was read (in a folder others
  // may write to, say) is never written through: it could lead to anyone's file.
  if (!target_ || now != target_) {
    say(notSaved + ": " + file().string() + " now leads to " + describe(now) + ", not to " +
        describe(target_) +
        " as when it was read, and nothing is written through it; the changes are kept in memory");
    return false;
  }
  const fs::file_status kind = fs::status(*target_, ec);
  if (fs::exists(kind) && !fs::is_regular_file(kind)) {
    say(notSaved + ": " + target_->string() + " is not a regular file; the changes are kept in memory");
    return false;
  }

  const FolderLock lock(target_->parent_path(), kSaveLockWait);
  if (lock.busy()) {
    say(aboutFile("another program has held the lock on " + target_->parent_path().string() + " for " +
                  std::to_string(kSaveLockWait.count()) + " ms; saving without it"));
  }
  if (baseline_ && (!pending_ || pending_->kind != Pending::Kind::move)) {
    const SettingsFileText read = readSettingsFile(*target_, kMaxSavedStateBytes);
    if (read.problem.empty() && (!known_ || read.bytes != *known_)) {
      merge(read.bytes, state);
    } else if (!read.missing && !read.problem.empty()) {
      say(aboutFile("changed since it was read and cannot be used (" + read.problem +
                    "); it is moved aside and the favourites in memory are saved"));
      pending_ = Pending{Pending::Kind::move, {}};
    }
  }
  if (pending_) {
    if (!setAside(*pending_)) {
      say(notSaved + ": the file as it was could not be set aside in " + documents_.string() +
          " first; the changes are kept in memory");
      return false;
    }
    pending_.reset();
  }
  if (!target_) return false;  // moved aside, and the name leads nowhere now
  std::string text = toJson(state).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // The file the name led to at load is written, never a link in its place.
  if (const WriteResult written = writeWholeFile(*target_, text, Durability::synced, AtSymlink::replaceLink);
      !written) {
    say(std::string(kSavedStateFileName) + " could not be saved in " + target_->parent_path().string() +
        " (" + written.reason() + "); the changes are kept in memory");
    return false;
  }
  known_ = std::move(text);
  return true;
}

bool SavedStateStore::save(const SavedState& state) {
  SavedState merged = state;
  if (!write(merged)) return false;
  // The caller keeps its own favourites; when the file holds others too, the next save must
  // merge again even if nobody changes the file meanwhile.
  if (merged.favourites != state.favourites || merged.totalNumberOfBoots != state.totalNumberOfBoots ||
      merged.numberOfTimesCreatePressed != state.numberOfTimesCreatePressed)
    known_.reset();
  remember(state);
  return true;
}

bool SavedStateStore::saveMerged(SavedState& state) {
  SavedState merged = state;
  if (!write(merged)) return false;
  state.favourites = std::move(merged.favourites);
  state.totalNumberOfBoots = merged.totalNumberOfBoots;
  state.numberOfTimesCreatePressed = merged.numberOfTimesCreatePressed;
  remember(state);
  return true;
}

}  // namespace riff
