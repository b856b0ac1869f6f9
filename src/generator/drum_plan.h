// A drummer's part for a riff: which drum is struck when, in beats of the riff, decided from the
// riff alone (its chugs, power chords and its own tempo), so that it follows the riff at any
// tempo it is practised at.
#pragma once

#include <vector>

#include "generator/riff.h"

namespace riff {

// The drums of the part, each one General MIDI percussion key.
enum class Drum { kick, snare, closedHiHat, ride, crash };

// Which cymbal keeps the eighths.
enum class Timekeeper { hiHat, ride };

// One stroke: when (hundredths of a beat from the start of the riff, 0 to kRiffLength - 1), which
// drum, and how hard (MIDI velocity 1 to 127).
struct DrumHit {
  int at;
  Drum drum;
  int velocity;
  bool operator==(const DrumHit&) const = default;
};

// The General MIDI key of a drum (channel 10): kick 36, snare 38, closed hi-hat 42, crash 49,
// ride 51.
int drumKey(Drum drum);

// The riff's drum part, sorted by time (and at one time kick, snare, cymbals):
// - a kick at the start of every chug (the open low string or a bass chug) and power chord;
// - the snare's backbeat: on beat 3 of each bar in half time for a riff at 180, on beats 2 and 4
//   for one at 120 (any other tempo at or above 150 counts as fast);
// - the timekeeper on every eighth, louder on the beat;
// - a crash on bar 1 beat 1 in place of the timekeeper there.
// Events past the sixteenth beat (a damaged riff) add no kick.
std::vector<DrumHit> drumPlan(const Riff& riff, Timekeeper timekeeper = Timekeeper::hiHat);

}  // namespace riff
