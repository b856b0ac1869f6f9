// The riff note list: what the generator hands out and every consumer reads.
#pragma once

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

// The saved form: [{"note": 52, "sleep": 0.5, "repeats": 1, "bars": 4, "tempo": 180},
// {"note": "m", "sleep": 0.25}, ...].
nlohmann::ordered_json toJson(const Riff& riff);

}  // namespace riff
