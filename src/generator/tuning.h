// The guitar a riff is played on: its tuning, and where the riff's notes sit on it.
//
// A riff is composed for a six-string guitar in E standard; its note list never changes. A tuning
// says how it is played: every sounding pitch moves down by the tuning's distance (its lowest
// string's distance below E2), and each place on the E-standard fingerboard moves to the tuning's
// string that many from its lowest (so the riff's low-string notes sit on the lowest string of a
// seven- or eight-string guitar, and its shapes on the strings above), at the fret that sounds the
// moved pitch there. A tuning that is E standard moved down keeps every fret; a drop tuning keeps
// the low string's frets, plays a power chord rooted there as the one-finger shape, and places
// the notes whose fret would fall below the nut on the next lower string.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/codes.h"

namespace riff {

inline constexpr int kFewestStrings = 6;
inline constexpr int kMostStrings = 8;
// The sounding key of E standard's lowest string, E2.
inline constexpr int kStandardLowKey = 40;
// The lowest a tuning's lowest string may be: F1, eleven semitones under E2.
inline constexpr int kLowestOpenKey = 29;
// The highest fret a note is placed at; above it the note moves to a higher string.
inline constexpr int kHighestFret = 24;

class Tuning {
 public:
  // E standard.
  Tuning();

  // The tuning of these open strings (sounding MIDI keys, lowest string first) under `name`.
  // Throws std::invalid_argument for keys parseTuning would refuse.
  Tuning(std::string name, std::vector<int> keysLowToHigh);

  // The tuning's id: a name of namedTunings() ("drop-c"), or for another tuning its notes as
  // parseTuning reads them ("C G C F A D", with octaves where the plain notes would read
  // otherwise: "C2 G2 C3 F3 A3 D#4"). What `--tuning`, the JSON "tuning" key and the settings hold.
  const std::string& name() const { return name_; }

  int strings() const { return static_cast<int>(keys_.size()); }
  // The sounding key of an open string: 1 is the highest, strings() the lowest.
  int openKey(int string) const { return keys_[static_cast<std::size_t>(strings() - string)]; }
  // The open strings, lowest first.
  std::span<const int> keysLowToHigh() const { return keys_; }

  // Semitones every sounding pitch moves down: E2 less the lowest open string (0 to 11).
  int distance() const { return kStandardLowKey - keys_.front(); }

  bool isEStandard() const;

  bool operator==(const Tuning&) const = default;

 private:
  std::string name_;
  std::vector<int> keys_;
};

// The tunings known by name, in the order `riffgen --tuning list` prints them: e-standard,
// eb-standard, d-standard, c#-standard, c-standard, b-standard, drop-d, drop-c#, drop-c, drop-b,
// drop-a, 7-string, 7-string-drop-a, 8-string.
std::span<const Tuning> namedTunings();
const Tuning& eStandard();

// What a text read as a tuning gave.
struct TuningResult {
  std::optional<Tuning> tuning;
  std::string problem;  // one line, empty when there is a tuning
  explicit operator bool() const { return tuning.has_value(); }
};

// Reads a tuning: a name of namedTunings() (in any case), or the notes of its open strings from
// the lowest, separated by spaces or commas: a letter A to G, "#" or "b", and an octave number
// (E2 is the low string of E standard). Without octaves the lowest note is the highest of its
// name at or under E2 and each further note the one of its name from four semitones under to a
// fifth over the one before (so "E A D C B E" is refused: its C is under the D). Notes
// that spell a named tuning give it, under its name. Refused, with the reason: an unknown name, a
// note that is none, fewer than 6 or more than 8 strings, strings not rising from low to high, a
// lowest string under F1 or over E2.
TuningResult parseTuning(std::string_view text);

// The name of a key's note, without octave: "C", "C#" ... "B" (sharps; "Eb"-style flats when
// `flats`).
std::string noteName(int key, bool flats = false);
// The tuning's key: the note of its lowest open string ("E", "D", "C", "B", "F#").
std::string keyName(const Tuning& tuning);
// The names of the open strings, string 1 (highest) first: "E B G D A E" for E standard (the
// high string lower-case when another string has its name: "e B G D A E", "e B G D A E B"),
// flats for eb-standard.
std::vector<std::string> stringNames(const Tuning& tuning);

// The sounding key of a written pitch on the tuning: soundingKey(written) - distance.
inline int soundingKey(const Tuning& tuning, int writtenPitch) {
  return soundingKey(writtenPitch) - tuning.distance();
}

// The tuning's string that is as many from its lowest as `eStandardString` (1 to 6) is on E
// standard: string + strings() - 6.
int mappedString(const Tuning& tuning, int eStandardString);

// Where a place on the E-standard fingerboard moves on the tuning: the mapped string, at the fret
// that sounds the place's pitch moved down by the distance; a fret under 0 goes to the next lower
// string (and so on), one over kHighestFret to the next higher. On E standard, the place itself.
Fretting onTuning(const Tuning& tuning, Fretting eStandard);

// The places of a power chord whose root the E-standard tab places at `eStandardRoot` (before
// powerChordFrets moves a top-string root): root first, then the fifth on the next higher string,
// then for the one-finger shape the octave. The one-finger shape is played where the string above
// the root is tuned a fifth over it: fifth (and, when the string after is the octave, octave) at
// the root's fret. Elsewhere the fifth is at the fret that sounds it, as powerChordFrets places
// it. On E standard: powerChordFrets(eStandardRoot).
std::vector<Fretting> powerChordOn(const Tuning& tuning, Fretting eStandardRoot);

// A natural harmonic on the tuning: on the mapped string at the same fret (a natural harmonic
// cannot move along the string), and the key it sounds there: its partial above that string.
Fretting harmonicOn(const Tuning& tuning, const NaturalHarmonic& harmonic);
int harmonicKey(const Tuning& tuning, const NaturalHarmonic& harmonic);

// The strings a muted hit strikes, open: the tuning's lowest three, from the lowest up.
std::array<int, 3> mutedStringsOn(const Tuning& tuning);

// The sounding keys of what the text tab shows for a code on the tuning: a note's moved pitch;
// every note of a power chord's shape (three for the one-finger shape); a harmonic's key there;
// the open strings a muted hit strikes; nothing for a rest or an unknown code. What the guitar
// plays; the MIDI files instead move every key of the E-standard riff by the distance.
std::vector<int> playedKeys(const Tuning& tuning, Code code);

}  // namespace riff
