// The seven-line text tablature of a riff: six string lines (first, highest string on top) and
// an annotation line for bends and harmonics.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "generator/events.h"
#include "generator/riff.h"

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

}  // namespace riff
