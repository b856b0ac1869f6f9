// The text tablature of a riff: a line per string (first, highest string on top) and an
// annotation line for bends and harmonics. In E standard, seven lines exactly as they have always
// been; in another tuning, a line for each of its 6, 7 or 8 strings, each opened by the string's
// name (stringNames, padded to one width: "C#|", "D |"), the frets where the tuning model places
// each note.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "generator/events.h"
#include "generator/riff.h"
#include "generator/tuning.h"

namespace riff {

inline constexpr int kTabLines = 7;

// Seven cells of two characters: strings 1 to 6, then the annotation.
using AsciiEntry = std::array<std::array<char, 2>, kTabLines>;

// The entry of the text-tab table for a code: plain pitches 52 to 72, bends 152 to 169, power
// chords 252 to 269, the harmonics (kHarmonics), bass chugs 452 to 457, the rest and the muted
// note. Nothing for any other code.
std::optional<AsciiEntry> asciiEntry(Code code);

// The cells a code is drawn with: its table entry, or for a code the table does not hold the
// nearest legible rendering (higher strings for higher pitches, "?" for a code of no kind).
AsciiEntry asciiCells(Code code);

// The seven lines of the tablature of event lists (durations in hundredths), with a bar line
// after every `beatsPerBar` beats. All lines have the same width.
std::array<std::string, kTabLines> asciiTab(const EventList& events, int beatsPerBar = kBeatsPerBar);

// The tablature of a riff note list, four beats to the bar.
std::array<std::string, kTabLines> asciiTab(const Riff& riff);

// The column on asciiTab(riff)'s lines where each event's two cell characters start.
std::vector<int> asciiTabColumns(const Riff& riff);

// Writes the seven lines to the console.
void displayASCIITab(const EventList& events, int beatsPerBar, Console& console);
void displayASCIITab(const Riff& riff, Console& console);

// The number of lines of a tuning's tab: its strings and the annotation line.
int asciiTabLines(const Tuning& tuning);

// The tablature of a riff note list played in `tuning`: asciiTab(riff)'s seven lines for E
// standard; otherwise asciiTabLines(tuning) lines, each string's opened by its name, every line
// of one width. A note sits where onTuning places it, a power chord's every note where
// powerChordOn does (three for the one-finger shape of a drop tuning), a harmonic where
// harmonicOn does, a muted hit's "x" on mutedStringsOn's strings, a rest's "r" on the top line.
std::vector<std::string> asciiTab(const Riff& riff, const Tuning& tuning);

// The column on asciiTab(riff, tuning)'s lines where each event's two cell characters start
// (after the names, for a tuning other than E standard).
std::vector<int> asciiTabColumns(const Riff& riff, const Tuning& tuning);

// Writes asciiTab(riff, tuning)'s lines to the console.
void displayASCIITab(const Riff& riff, const Tuning& tuning, Console& console);

}  // namespace riff
