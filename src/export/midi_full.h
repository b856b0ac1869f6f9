// The riff as a Standard MIDI File for a DAW: every figure written as a player would play it, at
// sounding pitch, on a conductor track and two instrument tracks.
//
//  - format 1, kFullMidiTicksPerBeat ticks a beat: every riff duration lands on a whole tick
//    (sixteenths 120, sextuplets 80, eighth-note triplets 160, the closing triplet 320);
//  - track 0 "riffgen riff": the tempo and 4/4;
//  - track 1 "Guitar", first channel, distortion guitar (program 30): notes, power chords (root
//    and fifth), bends (pitch bend, range 2 semitones set by RPN 0), the hammer figure (legato,
//    softer hammer-on and pull-off) and harmonics at the pitch of their partial;
//  - track 2 "Palm mutes", second channel, muted electric guitar (program 28): chugs and bass
//    chugs, and muted hits as the low three open strings struck short and soft;
//  - accents: the note on the first beat of a bar is played harder, upstrokes (the second and
//    fourth sixteenth of a beat, every second sextuplet) softer;
//  - each note stops kFullMidiReleaseGap ticks before its event ends, so that no two notes of
//    a key on a channel overlap; the hammer figure's first two notes last until the next starts;
//  - on a tuning other than E standard, every key of the E-standard file moves down by the
//    tuning's distance (the same composition, played lower), muted hits included.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "generator/riff.h"
#include "generator/tuning.h"

namespace riff {

inline constexpr int kFullMidiTicksPerBeat = 480;
inline constexpr int kFullMidiReleaseGap = 10;

// The whole file for the riff, which is only read. Never fails: the riff's beats are those
// riffBeats finds (a riff whose shape has a problem is written up to its first fault, and
// every track still lasts the riff's sixteen beats), a code isKnownCode does not hold is a
// rest, and a tempo outside 20 to 1000 beats a minute is written as 120. Repeats are not
// written out: the file holds the four bars once. E standard gives the same bytes as ever.
std::vector<std::uint8_t> fullMidiBytes(const Riff& riff, const Tuning& tuning = eStandard());

// Writes fullMidiBytes(riff, tuning) to `path` whole (temporary file, then rename); false, with
// no file left behind, when it cannot be written.
bool writeFullMidi(const Riff& riff, const std::filesystem::path& path, const Tuning& tuning = eStandard());

}  // namespace riff
