// The riff note list: what the generator hands out and every consumer reads.
#pragma once

#include <stdexcept>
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

// True for every code a riff may hold: plain pitches 52 to 88, their bends, power chords and
// bass chugs (+100, +200, +400), the harmonics 355, 360 and 366, the rest and the muted note.
bool isKnownCode(Code code);

// Raised by riffFromJson for input that is not a riff note list; the message says what is wrong.
struct RiffFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a riff note list in its saved form, checking everything a consumer relies on: a list of
// events with a known code ("m", -1 or a number) and a duration from the riff duration set, a
// tempo of 120 or 180 on the first event, sixteen beats in all with every beat boundary on an
// event boundary (but inside a closing two-beat triplet).
Riff riffFromJson(const nlohmann::json& list);

// The saved form: [{"note": 52, "sleep": 0.5, "repeats": 1, "bars": 4, "tempo": 180},
// {"note": "m", "sleep": 0.25}, ...].
nlohmann::ordered_json toJson(const Riff& riff);

}  // namespace riff
