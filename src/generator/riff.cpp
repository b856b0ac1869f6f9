#include "generator/riff.h"

#include <cmath>
#include <string>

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

bool isKnownCode(Code code) {
  if (code == kRest || code == kMuted) return true;
  if (code == 355 || code == 360 || code == 366) return true;
  const int kind = code / 100;
  const int pitch = code % 100;
  return code >= 0 && (kind == 0 || kind == 1 || kind == 2 || kind == 4) && pitch >= 52 && pitch <= 88;
}

namespace {

std::string eventLabel(std::size_t i) { return "event " + std::to_string(i + 1); }

Code codeOf(const nlohmann::json& note, std::size_t i) {
  if (note.is_string()) {
    if (note.get<std::string>() == "m") return kMuted;
    throw RiffFormatError(eventLabel(i) + ": note must be a pitch code, -1 or \"m\"");
  }
  if (!note.is_number_integer())
    throw RiffFormatError(eventLabel(i) + ": note must be a pitch code, -1 or \"m\"");
  const auto value = note.get<long long>();
  if (value < -1 || value > 999 || !isKnownCode(static_cast<Code>(value)))
    throw RiffFormatError(eventLabel(i) + ": no pitch code " + std::to_string(value));
  return static_cast<Code>(value);
}

Hundredths durationOf(const nlohmann::json& sleep, std::size_t i) {
  if (!sleep.is_number()) throw RiffFormatError(eventLabel(i) + ": sleep must be a number of beats");
  const double hundredths = sleep.get<double>() * 100;
  const double nearest = std::round(hundredths);
  if (!std::isfinite(hundredths) || nearest < 0 || nearest > 1000 || std::abs(hundredths - nearest) > 1e-6 ||
      !isKnownDuration(static_cast<int>(nearest)))
    throw RiffFormatError(eventLabel(i) + ": sleep " + sleep.dump() + " is not a riff duration");
  return static_cast<Hundredths>(nearest);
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
  if (!first.contains("tempo") || !first["tempo"].is_number_integer())
    throw RiffFormatError("event 1: tempo missing");
  const auto tempo = first["tempo"].get<long long>();
  if (tempo != 120 && tempo != 180) throw RiffFormatError("event 1: tempo must be 120 or 180");
  riff.tempo = static_cast<int>(tempo);
  // Repeats and bars travel with the riff; the generator always writes 1 and 4.
  const auto count = [&first](const char* key, int fallback) {
    if (!first.contains(key)) return fallback;
    const nlohmann::json& v = first[key];
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 1000)
      throw RiffFormatError(std::string("event 1: ") + key + " must be a whole number from 1 to 1000");
    return static_cast<int>(v.get<long long>());
  };
  riff.repeats = count("repeats", 1);
  riff.bars = count("bars", kBars);

  // Sixteen beats, each boundary on an event boundary but inside a closing triplet.
  const std::size_t n = riff.events.size();
  const bool triplet = n >= 3 && riff.events[n - 3].sleep == kTripletShort &&
                       riff.events[n - 2].sleep == kTripletShort && riff.events[n - 1].sleep == kTripletLong;
  int total = 0;
  int nextBeat = kBeatLength;
  for (std::size_t i = 0; i < n; ++i) {
    total += riff.events[i].sleep;
    const bool inTriplet = triplet && i + 3 >= n;
    while (total > nextBeat) {
      if (!(inTriplet && nextBeat == (kBeats - 1) * kBeatLength))
        throw RiffFormatError(eventLabel(i) + " crosses the boundary of beat " +
                              std::to_string(nextBeat / 100));
      nextBeat += kBeatLength;
    }
    if (total == nextBeat) nextBeat += kBeatLength;
  }
  if (total != kRiffLength)
    throw RiffFormatError("the durations add up to " + std::to_string(total / 100.0).substr(0, 5) +
                          " beats, not the 16 of four bars");
  return riff;
}

}  // namespace riff
