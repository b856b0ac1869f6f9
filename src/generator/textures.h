// Beat textures, applied beat by beat to the beat table of a pitched riff: syncopation,
// tremolo, eighth-note and quarter-note power chords, and the harmony bass.
#pragma once

#include "base/random.h"
#include "generator/events.h"
#include "style/parameters.h"

namespace riff {

// Replaces all-chug beats (but beat 1) by rests and off-beat chugs, for syncopation "8th" and
// "16th"; `syncNum` patterns are in play.
void syncopate(BeatTable& beats, Syncopation syncopation, int syncNum, Random& rng);

// The code a tremolo beat takes when it started with a rest.
inline constexpr Code kRestTremolo = 65;

// For the full-tremolo labels every beat becomes four sixteenths of its first code; a leading
// rest becomes 65.
void tremolo(BeatTable& beats, FillTempo label);

// With the given chance per riff, the note of every beat of one chug eighth and one note
// eighth becomes a power chord.
void eighthPowerChords(BeatTable& beats, double chance, Random& rng);

// With the given chance per beat, a beat that starts on a plain note becomes one power chord a
// beat long.
void crotchetPowerChords(BeatTable& beats, double chance, Random& rng);

// Draws a bass row; when active, every chug takes the row's code for its beat.
void harmonyBass(BeatTable& beats, bool active, Random& rng);

}  // namespace riff
