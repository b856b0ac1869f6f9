// Rhythm skeletons and rhythm choice, the splitting of event lists into beats and bars, and
// mirroring (later bars or half-bars become copies of earlier ones).
#pragma once

#include <array>
#include <cstdint>

#include "base/random.h"
#include "generator/data_paradigms.h"
#include "generator/events.h"
#include "style/parameters.h"

namespace riff {

struct PremadeChoice {
  Paradigm paradigm;
  int number;  // 1 to 34
};

// A premade paradigm drawn uniformly, with its bar references resolved.
PremadeChoice createParadigmTable(Random& rng);

// The codes of premade paradigm `number` (1 to 34), bar references resolved.
Paradigm premadeParadigm(int number);

// Sixteen beat codes each drawn with the given weights (their sum is at least 1).
Paradigm randomParadigm(Random& rng, double nn, double nc, double cn, double cc);

// Sets `length` beats from `firstBeat` (1 to 16) to "nn".
void addEnder(Paradigm& paradigm, int firstBeat, int length);

// The durations of every event: "cc" beats take the family's rhythm (a fresh uniform draw per
// beat for "random"), every other beat two eighths. Codes are left as kNoCode.
EventList chooseRhythms(const Paradigm& paradigm, RhythmFamily family, Random& rng);

// Gives every event the slot letter (kSlotNote or kSlotChug) of the eighth it falls in.
void fillParadigmTable(EventList& events, const Paradigm& paradigm);

// Splits events at every beat boundary into beats 1 to 16. Content that crosses a boundary
// leaves the beats after it empty, which the driver's safety net catches.
void divideIntoBeats(const EventList& events, BeatTable& beats);

// The events of bar `bar` (1 to 4).
EventList splitNoteIntoBars(const EventList& events, int bar);

// One mirror map entry per unit (bars, or half-bars in manual mode): 0 keeps the unit, k puts
// a copy of unit k there. Manual maps use all eight entries, bar maps the first four.
using MirrorEntries = std::array<std::int8_t, 8>;

// The bar map of premade paradigm `number`, or `slot0` for number 0.
MirrorEntries mirrorMapFor(int paradigmNumber, const MirrorEntries& slot0);

// Replaces units by copies of earlier units as the map says; copies are taken from the units
// as they were before. Total duration is unchanged.
void mirrorBars(EventList& events, const MirrorEntries& map, MirrorMode mode);

}  // namespace riff
