#include "generator/riff.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json_number.h"
#include "base/json_text.h"
#include "generator/riff_shape.h"

namespace riff {

nlohmann::ordered_json toJson(const Riff& riff) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < riff.events.size(); ++i) {
    const NoteEvent& e = riff.events[i];
    nlohmann::ordered_json event;
    if (e.note == kMuted) {
      event["note"] = "m";
    } else {
      event["note"] = e.note;
    }
    event["sleep"] = e.sleep / 100.0;
    if (i == 0) {
      event["repeats"] = riff.repeats;
      event["bars"] = riff.bars;
      event["tempo"] = riff.tempo;
    }
    list.push_back(std::move(event));
  }
  return list;
}

namespace {

// The largest repeats and bars a riff may carry.
constexpr int kMaxCount = 1000;

std::string eventLabel(std::size_t i) { return "event " + std::to_string(i + 1); }

// The messages both readers give, the JSON one and the direct one, with the bad value quoted.
std::string noCodeMessage(std::size_t i, const std::string& quoted) {
  return eventLabel(i) + ": no pitch code " + quoted;
}
std::string notADurationMessage(std::size_t i, const std::string& quoted) {
  return eventLabel(i) + ": sleep " + quoted + " is not a riff duration";
}
std::string tempoMessage(const std::string& quoted) {
  return "event 1: tempo must be 120 or 180, not " + quoted;
}
std::string countMessage(const char* key, const std::string& quoted, const std::string& problem) {
  return std::string("event 1: ") + key + " " + quoted + " " + problem;
}

// A note is "m", or a whole number (52 or 52.0) that is a pitch code, -1 for a rest. Numbers
// are taken by their real value: 18446744073709551615 is no code, never -1.
Code codeOf(const nlohmann::json& note, std::size_t i) {
  if (note.is_string() && note.get<std::string>() == "m") return kMuted;
  if (!note.is_number())
    throw RiffFormatError(eventLabel(i) + ": note " + quoteJsonValue(note) +
                          " must be a pitch code, -1 or \"m\"");
  const std::optional<std::int64_t> value = wholeNumber(note, kRest, kBassChug + kHighestPitch);
  if (!value || !isKnownCode(static_cast<Code>(*value)))
    throw RiffFormatError(noCodeMessage(i, quoteJsonValue(note)));
  return static_cast<Code>(*value);
}

// A sleep is a number of beats from the riff duration set, to the hundredth. Huge values are
// refused as doubles, before any conversion to a whole number of hundredths.
Hundredths durationOf(const nlohmann::json& sleep, std::size_t i) {
  if (!sleep.is_number()) throw RiffFormatError(eventLabel(i) + ": sleep must be a number of beats");
  const double beats = sleep.get<double>();
  const auto refuse = [&] { return RiffFormatError(notADurationMessage(i, quoteJsonValue(sleep))); };
  if (!(beats > 0 && beats <= 1)) throw refuse();
  const double hundredths = beats * 100;
  const double nearest = std::round(hundredths);
  if (std::abs(hundredths - nearest) > 1e-6 || !isKnownDuration(static_cast<int>(nearest))) throw refuse();
  return static_cast<Hundredths>(nearest);
}

// A whole number from the first event, or `fallback` when it has none.
int countOf(const nlohmann::json& first, const char* key, int fallback) {
  const auto it = first.find(key);
  if (it == first.end()) return fallback;
  if (const std::string problem = wholeNumberProblem(*it, 1, kMaxCount); !problem.empty())
    throw RiffFormatError(countMessage(key, quoteJsonValue(*it), problem));
  return static_cast<int>(*wholeNumber(*it, 1, kMaxCount));
}

int tempoOf(const nlohmann::json& first) {
  const auto it = first.find("tempo");
  if (it == first.end()) throw RiffFormatError("event 1: tempo missing");
  if (!it->is_number()) throw RiffFormatError("event 1: tempo " + quoteJsonValue(*it) + " is not a number");
  const std::optional<std::int64_t> tempo = wholeNumber(*it, 120, 180);
  if (!tempo || (*tempo != 120 && *tempo != 180)) throw RiffFormatError(tempoMessage(quoteJsonValue(*it)));
  return static_cast<int>(*tempo);
}

// The problem of a count the riff carries, as countOf would see it in the saved form.
std::string countProblem(const char* key, int value) {
  if (value >= 1 && value <= kMaxCount) return {};
  return countMessage(key, std::to_string(value), wholeNumberProblem(nlohmann::json(value), 1, kMaxCount));
}

}  // namespace

Riff riffFromJson(const nlohmann::json& list) {
  if (!list.is_array()) throw RiffFormatError("a riff is a list of note events");
  if (list.empty()) throw RiffFormatError("the riff has no events");
  if (list.size() > static_cast<std::size_t>(kMaxEvents))
    throw RiffFormatError("the riff has too many events");
  Riff riff;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& e = list[i];
    if (!e.is_object() || !e.contains("note") || !e.contains("sleep"))
      throw RiffFormatError(eventLabel(i) + ": an event has a note and a sleep");
    riff.events.push_back({codeOf(e["note"], i), durationOf(e["sleep"], i)});
  }
  const nlohmann::json& first = list[0];
  riff.tempo = tempoOf(first);
  // Repeats and bars travel with the riff; the generator always writes 1 and 4.
  riff.repeats = countOf(first, "repeats", 1);
  riff.bars = countOf(first, "bars", kBars);
  if (const std::string problem = riffShapeProblem(riff.events); !problem.empty())
    throw RiffFormatError(problem);
  return riff;
}

std::string riffProblem(const Riff& riff) {
  // The checks of riffFromJson in its order, on the values toJson would write: a note is "m"
  // or the code as a whole number, a sleep the hundredths over 100.
  if (riff.events.empty()) return "the riff has no events";
  if (riff.events.size() > static_cast<std::size_t>(kMaxEvents)) return "the riff has too many events";
  for (std::size_t i = 0; i < riff.events.size(); ++i) {
    const NoteEvent& e = riff.events[i];
    if (e.note != kMuted && !isKnownCode(e.note)) return noCodeMessage(i, std::to_string(e.note));
    // Every riff duration lies in (0, 1] beats, and hundredths over 100 come back exactly.
    if (!isKnownDuration(e.sleep))
      return notADurationMessage(i, quoteJsonValue(nlohmann::json(e.sleep / 100.0)));
  }
  if (riff.tempo != 120 && riff.tempo != 180) return tempoMessage(std::to_string(riff.tempo));
  if (std::string problem = countProblem("repeats", riff.repeats); !problem.empty()) return problem;
  if (std::string problem = countProblem("bars", riff.bars); !problem.empty()) return problem;
  return riffShapeProblem(riff.events);
}

}  // namespace riff
