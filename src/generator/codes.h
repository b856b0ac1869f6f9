// Pitch codes and durations shared by every step of the riff generator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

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

// The written pitches a riff may hold, from the open low E string up.
inline constexpr Code kLowestPitch = kChug;
inline constexpr Code kHighestPitch = 88;

// A plain fretted pitch or the chug: no articulation added.
constexpr bool isPlain(Code c) { return c >= kChug && c < kBend; }
// A plain pitch above the chug: a note, as opposed to a chug, rest or articulation.
constexpr bool isNote(Code c) { return c > kChug && c < kBend; }

// The pitch of a code of some kind: the code less its 100, 200, 300 or 400.
constexpr Code pitchOf(Code c) { return static_cast<Code>(c % 100); }

namespace detail {
constexpr bool pitchedAs(Code c, Code kind) { return c >= kind + kLowestPitch && c <= kind + kHighestPitch; }
}  // namespace detail

// A bent pitch: 152 to 188.
constexpr bool isBend(Code c) { return detail::pitchedAs(c, kBend); }
// A power chord on a root: 252 to 288.
constexpr bool isPowerChord(Code c) { return detail::pitchedAs(c, kPowerChord); }
// A chug moved along the low string by the harmony bass: 452 to 488.
constexpr bool isBassChug(Code c) { return detail::pitchedAs(c, kBassChug); }

// The guitar's strings, 1 (highest) to 6 (lowest), in standard tuning: the written pitch of each
// open string.
inline constexpr int kStrings = 6;
inline constexpr Code kOpenStrings[kStrings] = {76, 71, 67, 62, 57, 52};
constexpr Code openString(int string) { return kOpenStrings[string - 1]; }

// Guitar music is written an octave above its sound: the sounding MIDI key of a written pitch
// is 12 below it, so the open low E string, written 52, sounds E2 (key 40). Every output that
// plays or notates sound asks this; a lower tuning would move every sounding key down by its
// distance here, while the written pitches and frets stay.
inline constexpr int kWrittenAboveSounding = 12;
constexpr int soundingKey(int writtenPitch) { return writtenPitch - kWrittenAboveSounding; }
static_assert(soundingKey(openString(6)) == 40 && soundingKey(openString(1)) == 64,
              "the open strings sound E2 to E4");

// A place on the fingerboard: a string, 1 (highest) to 6, and a fret.
struct Fretting {
  int string;
  int fret;
  bool operator==(const Fretting&) const = default;
};

// A run of written pitches played on one string, at the fret that sounds each.
struct StringRun {
  int low, high, string;
};

// The place of a pitch in the first run that holds it; nothing when none does.
constexpr std::optional<Fretting> placeInRuns(std::span<const StringRun> runs, int pitch) {
  for (const StringRun& run : runs) {
    if (pitch >= run.low && pitch <= run.high) return Fretting{run.string, pitch - openString(run.string)};
  }
  return std::nullopt;
}

// The low positions a riff in E lives in: 52-57 on the low E string (57 is its fifth fret, not
// the open A string), 58-62 on A, 63-72 on D, 73-75 on G and 76-79 on B.
inline constexpr StringRun kLowPositions[] = {
    {52, 57, 6}, {58, 62, 5}, {63, 72, 4}, {73, 75, 3}, {76, 79, 2}};
inline constexpr int kHighestLowPosition = 79;

// Where the pitches above the low positions (80 to 88) are played. The two tablatures differ
// here and only here: the text tab climbs to the top string, the on-screen tab stays on the B
// string (see each caller).
enum class HighPitches { onTopString, onBString };

// The place of a written pitch 52 to 88 in the low positions, the pitches above them on the
// string `high` says; nothing for any other pitch.
constexpr std::optional<Fretting> lowPosition(int pitch, HighPitches high) {
  if (pitch > kHighestLowPosition && pitch <= kHighestPitch) {
    const int string = high == HighPitches::onTopString ? 1 : 2;
    return Fretting{string, pitch - openString(string)};
  }
  return placeInRuns(kLowPositions, pitch);
}
static_assert(lowPosition(57, HighPitches::onTopString) == Fretting{6, 5});
static_assert(lowPosition(80, HighPitches::onTopString) == Fretting{1, 4});
static_assert(lowPosition(80, HighPitches::onBString) == Fretting{2, 9});
static_assert(!lowPosition(51, HighPitches::onBString) && !lowPosition(89, HighPitches::onTopString));

// The strings a muted hit strikes, open: the low three, from the lowest up.
inline constexpr int kMutedStrings[] = {6, 5, 4};

// The fifth above a power chord's root, in semitones.
inline constexpr int kFifth = 7;

// Where the two notes of a power chord are played, given where its root is placed: the root,
// moved to string 2 five frets up when it is placed on the top string (the fifth needs a string
// above it), and the fifth on the string above the root, at the fret that sounds a fifth over it:
// two frets up across a fourth, three across the major third from the G string to the B.
struct PowerChordFrets {
  Fretting root, fifth;
};
constexpr PowerChordFrets powerChordFrets(Fretting root) {
  if (root.string == 1) root = {2, root.fret + 5};
  const int fifthPitch = openString(root.string) + root.fret + kFifth;
  return {root, {root.string - 1, fifthPitch - openString(root.string - 1)}};
}
static_assert(powerChordFrets({3, 6}).fifth == Fretting{2, 9}, "G-string root: the fifth three frets up");
static_assert(powerChordFrets({6, 5}).fifth == Fretting{5, 7}, "low-string root: the fifth two frets up");

// The natural harmonics riffs use: 300 + the pitch fretted where the harmonic is touched. Each
// sounds `partialRise` semitones above its open string.
struct NaturalHarmonic {
  Code code;
  int string;
  int fret;
  int partialRise;
};
inline constexpr NaturalHarmonic kHarmonics[] = {
    {355, 6, 3, 31},  // low E, fret 3: the sixth partial, two octaves and a fifth up
    {360, 5, 3, 31},  // A, fret 3: the same partial
    {366, 4, 4, 28},  // D, fret 4: the fifth partial, two octaves and a major third up
};

// The harmonic a code stands for; null for every other code.
constexpr const NaturalHarmonic* harmonicOf(Code c) {
  for (const NaturalHarmonic& h : kHarmonics) {
    if (h.code == c) return &h;
  }
  return nullptr;
}
// The sounding key of a natural harmonic: its partial above its open string.
constexpr int soundingKey(const NaturalHarmonic& h) {
  return soundingKey(openString(h.string) + h.partialRise);
}

// Compares codes rather than a pointer with null, which g++ cannot evaluate at compile time
// under -fsanitize=undefined.
constexpr bool isHarmonic(Code c) {
  for (const NaturalHarmonic& h : kHarmonics) {
    if (h.code == c) return true;
  }
  return false;
}

// True for every code a riff may hold: plain pitches 52 to 88, their bends, power chords and
// bass chugs, the harmonics, the rest and the muted note.
constexpr bool isKnownCode(Code c) {
  return c == kRest || c == kMuted || (c >= kLowestPitch && c <= kHighestPitch) || isBend(c) ||
         isPowerChord(c) || isHarmonic(c) || isBassChug(c);
}

namespace detail {
constexpr bool harmonicsAgree() {
  for (const NaturalHarmonic& h : kHarmonics) {
    if (h.code != kHarmonic + openString(h.string) + h.fret) return false;
  }
  return true;
}
static_assert(harmonicsAgree(), "a harmonic's code is 300 + the pitch at its string and fret");
}  // namespace detail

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
