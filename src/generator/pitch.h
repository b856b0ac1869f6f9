// Pitch selection: note pools and the melodic algorithms that give every note slot a pitch
// and turn every chug slot into 52.
#pragma once

#include <array>

#include "base/random.h"
#include "generator/events.h"
#include "style/parameters.h"

namespace riff {

// The pitches of one scale between a low and a high pitch, ascending. Positions count from 1.
struct NotePool {
  int count = 0;
  std::array<Code, kMaxScalePitches> pitches{};

  Code at(int position) const { return pitches[position - 1]; }
  int first() const { return pitches[0]; }
  int last() const { return pitches[count - 1]; }
  // The position of a pitch, or 0 when the pool does not hold it.
  int positionOf(Code pitch) const;
};

NotePool notePool(ScaleId scale, int low, int high);

// Puts a start note on the first note slot: a pitch drawn from the first `tot` candidates, or
// the carry note when `newStart` is false. Nothing changes without a note slot.
void chooseStartingNote(const PitchList& candidates, EventList& events, Random& rng, bool newStart = true,
                        Code carry = 0);

enum class Direction { up = 0, down = 1 };

// Climbs to the top of the pool and falls to the bottom by steps of 1 to `jump` positions,
// placing a pitch on every note slot; returns the note one step beyond the last event.
Code ascendOrDescend(const NotePool& pool, EventList& events, Direction direction, int jump, Random& rng);

// Moves randomly up or down (or, with `repeat`, stays) by 1 to `jump` positions at every note
// slot; returns the note one step beyond the last event.
Code randomWalk(const NotePool& pool, EventList& events, bool repeat, int jump, Random& rng);

// Every note slot gets an independent uniform draw from the pool.
void randomNotes(const NotePool& pool, EventList& events, Random& rng);

// The whole pitch pass over the riff: one structure, or bar by bar with carried melody.
void pitchPass(EventList& events, const Param& param, Random& rng);

}  // namespace riff
