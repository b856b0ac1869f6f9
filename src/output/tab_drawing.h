// The on-screen tablature: four staves of six string lines, one bar per stave, a fret number
// or mark per event, rest symbols, rhythm stems, beams and the sextuplet, triplet and bend
// labels, drawn into the tab view's group.
#pragma once

#include <array>
#include <map>
#include <string>

#include "engine/scene.h"
#include "generator/riff.h"

namespace riff {

// The geometry and colours of the tablature, in content units.
struct TabStyle {
  float width = 320;  // W, the tab view's width
  float sidePadding = 5;
  float startY = 10;  // top line of the first stave
  float lineGap = 10;
  float staveGap = 95;
  float strokeWidth = 1;
  float fontSize = 11;
  float labelFontSize = 8;
  // The bend label's fraction needs the size of the numbers to read at one pixel to the unit.
  float bendLabelFontSize = 11;
  float labelOffset = 7;  // labels stand this far below the main beam
  float stemXOffset = 2, stemYStart = 10, stemYEnd = 25, stemStrokeWidth = 1;
  float beamYOffset = 15, beamStrokeWidth = 4;
  engine::Colour lineColour = engine::Colour::grey(0.7f);
  engine::Colour fontColour = engine::kBlack;
  engine::Colour highlightColour = engine::kRed;

  float usableWidth() const { return width - 2 * sidePadding; }
};

// The drawn objects by role and event number (from 1), as playback and the tests find them.
struct TabObjects {
  static constexpr int kUpperNumber = 5000;  // tabText[5000 + i]: the fifth of a power chord
  static constexpr int kSecondBeam = 5000;   // rhythmHorizontalLines[5000 + i]: a second beam

  std::array<std::array<engine::Line*, 6>, 4> horizontalLines{};  // stave, line (string - 1)
  std::array<std::array<engine::Line*, 2>, 4> verticalLines{};    // stave, left and right bar line
  std::map<int, engine::Text*> tabText;
  std::map<int, engine::Image*> rest;
  std::map<int, engine::Line*> rhythmVerticalLines;
  std::map<int, engine::Line*> rhythmHorizontalLines;
  std::map<int, engine::Text*> rhythmTripletNumber;
};

// The four empty staves, and an invisible line that lets the view scroll past the last one.
void drawTabstaves(engine::Group& view, const TabStyle& style, TabObjects& objects);

// Numbers, marks, power chords' upper numbers and rest symbols, placed with the riff's layout
// table. A code that table lacks is drawn as "?" on the top string.
void drawTabNumbers(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects);

// One stem under every event, rests included.
void drawRhythmStems(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects);

// Beams grouping each beat's events, and the labels.
void drawNoteTails_simple(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects);

// All four, in order.
void drawTab(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects);

// Labels of the tablature. The bend's quarter is written "1/4": the one-glyph fraction's small
// figures blur at the sizes a phone-sized window draws.
inline constexpr const char* kBendLabel = "1/4\u2191";
inline constexpr const char* kTripletLabel =
    "\u2014\u2014\u2014\u2014\u2014\u2014\u20143\u2014\u2014\u2014\u2014\u2014\u2014\u2014";

}  // namespace riff
