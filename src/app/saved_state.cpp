#include "app/saved_state.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <utility>

#include "base/files.h"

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
constexpr std::size_t kMaxChordsDepth = 32;

// A whole number from lo to hi (5 and 5.0 alike); nothing for anything else.
std::optional<std::int64_t> wholeNumber(const json& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) return std::nullopt;
    const auto i = static_cast<std::int64_t>(u);
    if (i < lo) return std::nullopt;
    return i;
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return i;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
      return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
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

// riffFromJson converts a sleep to a whole number of hundredths and a tempo to an int; values
// far outside any riff would overflow those conversions, so they are refused first.
void refuseOutlandishNumbers(const json& list) {
  if (!list.is_array() || list.size() > static_cast<std::size_t>(kMaxEvents)) return;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& e = list[i];
    if (!e.is_object()) continue;
    const auto sleep = e.find("sleep");
    if (sleep != e.end() && sleep->is_number()) {
      const double beats = sleep->get<double>();
      if (!(beats >= 0 && beats <= kBeats))
        throw RiffFormatError("event " + std::to_string(i + 1) + ": sleep " + sleep->dump() +
                              " is not a riff duration");
    }
    const auto tempo = e.find("tempo");
    if (i == 0 && tempo != e.end() && tempo->is_number_integer() && !wholeNumber(*tempo, 120, 180))
      throw RiffFormatError("event 1: tempo must be 120 or 180");
  }
}

Riff readRiff(const json& list) {
  refuseOutlandishNumbers(list);
  return riffFromJson(list);
}

nlohmann::ordered_json toJson(const ChordEntry& c) {
  return {{"note", c.note}, {"accidental", c.accidental}, {"chord", c.chord}};
}

std::optional<ChordEntry> chordEntryFrom(const json& v) {
  if (!v.is_object()) return std::nullopt;
  const auto note = v.find("note"), accidental = v.find("accidental"), chord = v.find("chord");
  if (note == v.end() || accidental == v.end() || chord == v.end()) return std::nullopt;
  if (!note->is_string() || !accidental->is_string() || !chord->is_string()) return std::nullopt;
  return ChordEntry{note->get<std::string>(), accidental->get<std::string>(), chord->get<std::string>()};
}

std::string inQuotes(std::string_view key) { return "\"" + std::string(key) + "\""; }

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

// The record read from a usable file, with what the reading had to say.
struct ReadRecord {
  SavedState state;
  std::vector<std::string> lines;
  // The next save would write back less than the file holds.
  bool losesData = false;
};

ReadRecord readRecord(const json& record) {
  ReadRecord out;
  SavedState& s = out.state;
  std::set<std::string> reset;
  const auto find = [&](const char* key) -> const json* {
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
  };
  const auto resetKey = [&](const char* key, const std::string& expected) {
    out.lines.push_back(std::string(kSavedStateFileName) + ": " + inQuotes(key) + " is not " + expected +
                        "; reset it to its first value");
    reset.insert(key);
  };

  // Favourites: the i-th ID names the i-th riff; entries that cannot be shown are left out.
  const json* ids = find("ID");
  const json* notes = find("notes");
  if (ids != nullptr && !ids->is_array()) {
    resetKey("ID", "a list of IDs");
    ids = nullptr;
  }
  if (notes != nullptr && !notes->is_array()) {
    resetKey("notes", "a list of riffs");
    notes = nullptr;
  }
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
      s.favourites.push_back({id.get<std::string>(), readRiff((*notes)[i])});
    } catch (const std::exception& e) {  // RiffFormatError, or a json error from an odd shape
      if (badRiffs++ == 0) firstRiffProblem = "favourite " + std::to_string(i + 1) + ": " + e.what();
    }
  }
  const std::size_t dropped = total - s.favourites.size();
  if (dropped > 0) {
    std::string why;
    const auto add = [&](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (badIds > 0) add(std::to_string(badIds) + " with an ID that is not a string");
    if (badRiffs > 0)
      add(std::to_string(badRiffs) + " with a riff that is not valid (first: " + firstRiffProblem + ")");
    if (total > paired)
      add(std::to_string(total - paired) + " without a partner (" + std::to_string(idCount) + " IDs, " +
          std::to_string(riffCount) + " riffs)");
    out.lines.push_back(std::string(kSavedStateFileName) + ": left out " + std::to_string(dropped) + " of " +
                        std::to_string(total) + " saved favourites: " + why);
  }

  if (const json* v = find("chords")) {
    if (v->is_array() && withinDepth(*v, kMaxChordsDepth)) {
      s.chords = *v;
    } else {
      resetKey("chords", "a list nested at most " + std::to_string(kMaxChordsDepth) + " deep");
    }
  }
  if (const json* v = find("totalNumberOfBoots")) {
    if (const auto n = wholeNumber(*v, 0, kMaxCount)) {
      s.totalNumberOfBoots = *n;
    } else {
      resetKey("totalNumberOfBoots", "a whole number of at least 0");
    }
  }
  if (const json* v = find("numberOfTimesCreatePressed")) {
    if (const auto n = wholeNumber(*v, 0, kMaxCount)) {
      s.numberOfTimesCreatePressed = *n;
    } else {
      resetKey("numberOfTimesCreatePressed", "a whole number of at least 0");
    }
  }
  if (const json* v = find("sliderStartingValues")) {
    bool ok = v->is_array() && v->size() == kSliderCount;
    for (std::size_t i = 0; ok && i < kSliderCount; ++i) {
      const auto n = wholeNumber((*v)[i], 0, 100);
      ok = n.has_value();
      if (ok) s.sliderStartingValues[i] = static_cast<int>(*n);
    }
    if (!ok) {
      s.sliderStartingValues = SavedState{}.sliderStartingValues;
      resetKey("sliderStartingValues", "a list of 5 whole numbers from 0 to 100");
    }
  }
  if (const json* v = find("numberOfManualBars")) {
    if (const auto n = wholeNumber(*v, 1, kMaxManual)) {
      s.numberOfManualBars = static_cast<int>(*n);
    } else {
      resetKey("numberOfManualBars", "a whole number from 1 to 1000");
    }
  }
  if (const json* v = find("numberOfManualRepeats")) {
    if (const auto n = wholeNumber(*v, 1, kMaxManual)) {
      s.numberOfManualRepeats = static_cast<int>(*n);
    } else {
      resetKey("numberOfManualRepeats", "a whole number from 1 to 1000");
    }
  }
  if (const json* v = find("manualChordData")) {
    std::vector<ChordEntry> entries;
    if (v->is_array() && v->size() == kManualChordCount) {
      for (const json& e : *v) {
        const auto entry = chordEntryFrom(e);
        if (!entry) break;
        entries.push_back(*entry);
      }
    }
    if (entries.size() == kManualChordCount) {
      s.manualChordData = std::move(entries);
    } else {
      resetKey("manualChordData", "a list of 32 chords of the form {\"note\", \"accidental\", \"chord\"}");
    }
  }

  // Anything else the next save would not write back as it is: keys this app does not know,
  // and values that read back in a simpler form (fields of a riff the reader does not keep,
  // say). Keys already reported above are not compared again.
  out.losesData = dropped > 0 || !reset.empty();
  const json written(toJson(s));
  for (const auto& [key, value] : record.items()) {
    const auto it = written.find(key);
    if (it == written.end()) {
      out.lines.push_back(std::string(kSavedStateFileName) + ": " + inQuotes(key) +
                          " is not a key of the saved state; it is not saved again");
      out.losesData = true;
      continue;
    }
    const bool reported = reset.count(key) > 0 || (dropped > 0 && (key == "ID" || key == "notes"));
    if (!reported && *it != value) {
      out.lines.push_back(std::string(kSavedStateFileName) + ": " + inQuotes(key) +
                          " holds details the app does not keep; they are not saved again");
      out.losesData = true;
    }
  }
  return out;
}

}  // namespace

nlohmann::ordered_json toJson(const SavedState& state) {
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (const Favourite& f : state.favourites) {
    ids.push_back(f.id);
    notes.push_back(toJson(f.riff));
  }
  nlohmann::ordered_json chords = nlohmann::ordered_json::array();
  for (const ChordEntry& c : state.manualChordData) chords.push_back(toJson(c));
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
  return name;
}

bool SavedStateStore::setAside(const Pending& pending) {
  std::error_code ec;
  if (pending.kind == Pending::Kind::move) {
    if (fs::symlink_status(file(), ec).type() == fs::file_type::not_found) return true;
    const auto moved = moveAside();
    if (!moved) return false;
    say(std::string(kSavedStateFileName) + ": moved the unusable file to " + moved->string());
    return true;
  }
  const auto name = freeName("before");
  if (!name || !writeWholeFile(*name, pending.bytes, Durability::synced)) return false;
  say(std::string(kSavedStateFileName) +
      ": this save leaves out part of what the file held; kept a copy of the file as it was in " +
      name->string());
  return true;
}

LoadedState SavedStateStore::load() {
  pending_.reset();
  LoadedState out;
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(file(), ec).type();
  if (type == fs::file_type::not_found) {
    out.firstEverBoot = true;
    save(out.state);
    return out;
  }

  // Only a regular file (or a link to one) is read: a folder would read as empty.
  const fs::file_type target = ec ? fs::file_type::unknown : fs::status(file(), ec).type();
  const bool regular = !ec && target == fs::file_type::regular;
  const std::optional<std::string> bytes = regular ? readWholeFile(file()) : std::nullopt;
  json record;
  std::string problem;
  if (target == fs::file_type::directory) {
    problem = "it is a folder, not a file";
  } else if (!bytes) {
    problem = "it cannot be read";
  } else if (bytes->empty()) {
    problem = "it is empty";
  } else {
    try {
      record = json::parse(*bytes);
      if (!record.is_object()) problem = std::string("it holds ") + record.type_name() + ", not an object";
    } catch (const json::parse_error& e) {
      problem = "it is not JSON: error at byte " + std::to_string(e.byte);
    } catch (const json::exception& e) {
      problem = std::string("it is not JSON: ") + e.what();
    }
  }

  if (!problem.empty()) {
    // Start afresh, but keep the file: moved aside, never overwritten.
    out.firstEverBoot = true;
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

  ReadRecord read = readRecord(record);
  for (const std::string& line : read.lines) say(line);
  if (read.losesData) pending_ = Pending{Pending::Kind::copy, *bytes};
  out.state = std::move(read.state);
  out.state.totalNumberOfBoots = std::min(out.state.totalNumberOfBoots + 1, kMaxCount);
  return out;
}

bool SavedStateStore::save(const SavedState& state) {
  if (pending_) {
    if (!setAside(*pending_)) {
      say(std::string(kSavedStateFileName) + " was not saved: the file as it was could not be set aside in " +
          documents_.string() + " first; the changes are kept in memory");
      return false;
    }
    pending_.reset();
  }
  std::error_code ec;
  fs::create_directories(documents_, ec);  // a failure shows in the write below
  const std::string text =
      toJson(state).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (!writeWholeFile(file(), text, Durability::synced)) {
    say(std::string(kSavedStateFileName) + " could not be saved in " + documents_.string() +
        "; the changes are kept in memory");
    return false;
  }
  return true;
}

}  // namespace riff
