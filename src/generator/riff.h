// The riff note list: what the generator hands out and every consumer reads.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "generator/codes.h"
#include "generator/events.h"

namespace riff {

// One note event: a pitch code (kRest for a rest, kMuted for a muted note) and its duration.
struct NoteEvent {
  Code note;
  Hundredths sleep;  // in hundredths; the saved form holds beats (sleep / 100)

  bool operator==(const NoteEvent&) const = default;
};

// A riff of four bars of four beats. The saved form carries repeats, bars and tempo on its
// first event.
struct Riff {
  std::vector<NoteEvent> events;
  int tempo = 120;
  int repeats = 1;
  int bars = kBars;

  bool operator==(const Riff&) const = default;
};

// Raised by riffFromJson for input that is not a riff note list; the message says what is wrong.
struct RiffFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a riff note list in its saved form, checking everything a consumer relies on: a list of
// events with a known code ("m", or a whole number that isKnownCode holds) and a duration from
// the riff duration set, a tempo of 120 or 180 and repeats and bars from 1 to 1000 on the first
// event (whole numbers may be written 120.0), and the shape riffShapeProblem asks for: sixteen
// beats with every beat boundary on an event boundary, 66 and 68 only in the closing triplet.
// A bad value is quoted in at most 60 characters; `list` must be of bounded depth (as
// parseBoundedJson gives it).
Riff riffFromJson(const nlohmann::json& list);

// Why riffFromJson would refuse the saved form of `riff`, in the words it would use; empty when
// it would read it back as this riff. Checks the riff itself, writing and parsing no JSON.
std::string riffProblem(const Riff& riff);

// The saved form: [{"note": 52, "sleep": 0.5, "repeats": 1, "bars": 4, "tempo": 180},
// {"note": "m", "sleep": 0.25}, ...].
nlohmann::ordered_json toJson(const Riff& riff);

}  // namespace riff
