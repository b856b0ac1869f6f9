// Pitch codes and durations shared by every step of the riff generator.
#pragma once

#include <cstdint>

namespace riff {

// A pitch code: the MIDI key of the written guitar pitch (52 is the open low E string), plus
// 100 for a bend, 200 for a power chord, 300 for a harmonic and 400 for a bass chug. Negative
// values are the non-numeric codes of the generator's working forms.
using Code = std::int16_t;

inline constexpr Code kChug = 52;      // open low E string, the riff's pedal
inline constexpr Code kRest = -1;      // "r" inside the generator, -1 in the riff note list
inline constexpr Code kMuted = -2;     // "m", a muted hit
inline constexpr Code kSlotNote = -3;  // "n", a note slot waiting for a pitch
inline constexpr Code kSlotChug = -4;  // "c", a chug slot waiting to become 52
inline constexpr Code kNoCode = -5;    // an event that received no code (caught by the driver)

inline constexpr Code kBend = 100;
inline constexpr Code kPowerChord = 200;
inline constexpr Code kHarmonic = 300;
inline constexpr Code kBassChug = 400;

// A plain fretted pitch or the chug: no articulation added.
constexpr bool isPlain(Code c) { return c >= kChug && c < kBend; }
// A plain pitch above the chug: a note, as opposed to a chug, rest or articulation.
constexpr bool isNote(Code c) { return c > kChug && c < kBend; }

// Durations in hundredths of a beat.
using Hundredths = std::int16_t;
inline constexpr Hundredths kQuarter = 100;
inline constexpr Hundredths kEighth = 50;
inline constexpr Hundredths kSixteenth = 25;
inline constexpr Hundredths kSextuplet = 17;           // five of these ...
inline constexpr Hundredths kSextupletLast = 15;       // ... and one of these fill one beat
inline constexpr Hundredths kTripletShort = 66;        // quarter-note triplet over two beats:
inline constexpr Hundredths kTripletLong = 68;         // 66, 66, 68
inline constexpr Hundredths kEighthTripletShort = 33;  // eighth-note triplet in one beat:
inline constexpr Hundredths kEighthTripletLong = 34;   // 33, 33, 34

// Every duration a riff may hold; consumers compare for exact equality with these.
inline constexpr Hundredths kDurations[] = {
    kQuarter,      kEighth,      kSixteenth,          kSextuplet,        kSextupletLast,
    kTripletShort, kTripletLong, kEighthTripletShort, kEighthTripletLong};

constexpr bool isKnownDuration(int d) {
  for (Hundredths k : kDurations) {
    if (d == k) return true;
  }
  return false;
}

inline constexpr int kBeatsPerBar = 4;
inline constexpr int kBars = 4;
inline constexpr int kBeats = kBeatsPerBar * kBars;
inline constexpr int kBeatLength = 100;
inline constexpr int kBarLength = kBeatsPerBar * kBeatLength;
inline constexpr int kRiffLength = kBars * kBarLength;

}  // namespace riff
