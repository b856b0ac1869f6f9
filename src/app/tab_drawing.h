// The on-screen tablature: four staves, one bar per stave, of one line per string of the guitar
// the riff is played on (six for E standard, seven or eight for an extended-range tuning), a
// fret number or mark per event, rest symbols, rhythm stems, beams and the sextuplet, triplet and
// bend labels, drawn into the tab view's group. Off E standard the strings' names stand at the
// left of each row when there is room for them.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene.h"
#include "generator/riff.h"
#include "generator/tuning.h"

namespace riff {

// The geometry and colours of the tablature, in content units.
struct TabStyle {
  float width = 320;  // W, the tab view's width
  float sidePadding = 5;
  float startY = 10;  // top line of the first stave
  float lineGap = 10;
  float staveGap = 95;  // from one row of staves to the next
  int barsPerRow = 1;   // 1, 2 or 4 bars side by side in a row
  float barInset = 10;  // the first and last beat positions stand this far inside the bar lines
  float strokeWidth = 1;
  float fontSize = 11;
  float labelFontSize = 8;
  // The bend label's fraction needs the size of the numbers to read at one pixel to the unit.
  float bendLabelFontSize = 11;
  float labelOffset = 7;   // labels stand this far below the main beam
  float nameFontSize = 9;  // the strings' names at the left of a row, off E standard
  // Neighbouring numbers on one string, and a number and a bar line, keep at least this apart;
  // a number too wide for its room is drawn smaller.
  float numberGap = 2;
  float lineClearance = 1.5;  // the string line is cleared this far either side of a number
  float stemYStart = 10, stemYEnd = 25, stemStrokeWidth = 1;
  float beamYOffset = 15, beamStrokeWidth = 4, secondBeamGap = 5;
  float tripletLabelShift = 10, sextupletLabelShift = 7;
  float restScale = 1;      // the rest symbols' size, as a multiple of their images' 1x size
  float scrollReach = 200;  // the view scrolls this far below the top of the row after the last
  engine::Colour lineColour = engine::Colour::grey(0.7f);
  engine::Colour fontColour = engine::kBlack;
  engine::Colour highlightColour = engine::kRed;
  engine::Colour paperColour = engine::kWhite;  // what the gaps behind the numbers show

  float usableWidth() const { return width - 2 * sidePadding; }
  float barWidth() const { return usableWidth() / static_cast<float>(barsPerRow); }
  // From the top line of one row of staves to that of the next, for staves of `strings` lines:
  // staveGap for six, one lineGap more for each further string, so that a stave's stems, beams
  // and labels keep the room under it they have with six lines.
  float rowPitch(int strings = kStrings) const {
    return staveGap + static_cast<float>(strings - kStrings) * lineGap;
  }
  // This style with every length but the width multiplied by `factor`.
  TabStyle scaled(float factor) const;
};

// What the tablature drew for one event; null where it drew nothing in that role. Beside each
// role, the name of the map keyed by event number i that held it before (5000 + i for the two
// roles that shared a map with another).
struct TabEvent {
  engine::Text* number = nullptr;          // tabText[i]: its fret number or mark, empty for a rest
  engine::Rect* numberGap = nullptr;       // numberGap[i]: the paper behind a number that is not empty
  engine::Text* upperNumber = nullptr;     // tabText[5000 + i]: the fifth of a power chord
  engine::Rect* upperNumberGap = nullptr;  // numberGap[5000 + i]: the paper behind the fifth
  // The octave of a one-finger power chord (a drop tuning's), over the fifth; like the fifth,
  // never lit by playback.
  engine::Text* octaveNumber = nullptr;
  engine::Rect* octaveNumberGap = nullptr;
  engine::Text* bendLabel = nullptr;    // bendLabel[i]: beside a bent note's number
  engine::Image* rest = nullptr;        // rest[i]: the symbol of a rest
  engine::Line* stem = nullptr;         // rhythmVerticalLines[i]
  engine::Line* beam = nullptr;         // rhythmHorizontalLines[i]: the main beam of the beat it starts
  engine::Line* secondBeam = nullptr;   // rhythmHorizontalLines[5000 + i]: that beat's second beam
  engine::Text* tupletLabel = nullptr;  // rhythmTripletNumber[i]: its beat's sextuplet or triplet label
};

// The drawn objects, as playback and the tests find them: the staves' lines, and one record
// per event of the riff drawn.
struct TabObjects {
  // bar, line (string - 1); null past the tuning's strings.
  std::array<std::array<engine::Line*, kMostStrings>, kBars> horizontalLines{};
  std::array<std::array<engine::Line*, 2>, kBars> verticalLines{};  // bar, left and right bar line
  int strings = kStrings;                                           // lines a stave
  // The strings' names left of each row (string 1 first, row by row); empty without them.
  std::vector<engine::Text*> stringNames;
  std::vector<TabEvent> events;  // event k (from 1) at [k - 1]

  // Event k's objects, k from 1; null for k outside the riff drawn.
  const TabEvent* event(int k) const {
    return k >= 1 && k <= static_cast<int>(events.size()) ? &events[static_cast<std::size_t>(k - 1)]
                                                          : nullptr;
  }
  TabEvent* event(int k) { return const_cast<TabEvent*>(std::as_const(*this).event(k)); }
  // Every number drawn: each event's own in order, then the power chords' upper numbers, then
  // the one-finger chords' octaves.
  std::vector<engine::Text*> numbers() const;
};

// The width of a number or mark drawn at a font size, from the advance widths of the sans-serif
// font the app draws with (DejaVu Sans); other characters count as wide as a digit.
float tabTextWidth(const std::string& text, float size);

// Each function below draws for the guitar of `tuning`; all of one tab take the same one.

// The four empty staves of the tuning's strings, their names at the left off E standard when the
// bars keep most of their width beside them, and an invisible line that lets the view scroll
// past the last row.
void drawTabstaves(engine::Group& view, const TabStyle& style, TabObjects& objects,
                   const Tuning& tuning = eStandard());

// Numbers, marks, power chords' upper numbers, bend labels and rest symbols, each number centred
// on its beat position over a gap in its string line. Each event's E-standard place comes from
// the riff's layout table and moves to the tuning by its rules (onTuning, powerChordOn with every
// note of the shape, harmonicOn, mappedString for the rest and muted marks). A code that table
// lacks is drawn as "?" on the top string. Starts the objects' event records afresh, one per
// event of the riff; the stems and beams are drawn into them after.
void drawTabNumbers(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects,
                    const Tuning& tuning = eStandard());

// One stem under every event, rests included, under the centre of its number.
void drawRhythmStems(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects,
                     const Tuning& tuning = eStandard());

// Beams grouping each beat's events, and the sextuplet and triplet labels, by the rules of a
// table of figures (formerly drawNoteTails_simple). They hang from the stems, whatever the tuning.
void drawBeams(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects);

// All four, in order.
void drawTab(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects,
             const Tuning& tuning = eStandard());

// Labels of the tablature. The bend's quarter is written "1/4": the one-glyph fraction's small
// figures blur at the sizes a phone-sized window draws.
inline constexpr const char* kBendLabel = "1/4\u2191";
inline constexpr const char* kTripletLabel =
    "\u2014\u2014\u2014\u2014\u2014\u2014\u20143\u2014\u2014\u2014\u2014\u2014\u2014\u2014";

}  // namespace riff
