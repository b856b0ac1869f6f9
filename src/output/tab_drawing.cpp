/*
 * Draws a riff as tablature in passes that build on each other through TabObjects. The numbers fix
 * each event's x, the stems take their x from the number texts, and the beams and labels take
 * theirs from the stems, so the passes must run in that order on the same objects. Numbers and
 * stems walk the riff with the same bar counting, which keeps event numbers and staves in step.
 * TabObjects holds plain pointers to what was added to the view.
 */
#include "output/tab_drawing.h"

#include "generator/riff_shape.h"
#include "output/layout_tables.h"

namespace riff {

namespace {

constexpr int kStaves = 4;

// Staves count from 1: with the default style stave 1 starts at 10 and stave 2 at 105.
float staveTop(const TabStyle& style, int stave) {
  return style.startY + static_cast<float>(stave - 1) * style.staveGap;
}
float bottomLine(const TabStyle& style, int stave) { return staveTop(style, stave) + 5 * style.lineGap; }

engine::Line& line(engine::Group& view, float x1, float y1, float x2, float y2, float width,
                   engine::Colour colour) {
  engine::Line& l = view.add<engine::Line>(x1, y1, x2, y2);
  l.strokeWidth = width;
  l.stroke = colour;
  return l;
}

// Walks the events with the bar counting of the tablature: a bar fills a stave, and the beat
// position p (1 at the start of a bar, in hundredths here) moves to the next stave when it
// passes 4.9.
template <class F>
void forEachPlaced(const Riff& riff, F&& f) {
  int stave = 1;
  int position = 100;
  for (std::size_t i = 0; i < riff.events.size(); ++i) {
    f(static_cast<int>(i) + 1, stave, position);
    position += riff.events[i].sleep;
    // A full bar takes the position from 100 to 500. The limit of 490 leaves room for durations
    // that add up to slightly less than a bar, and starting again at 100 keeps the difference from
    // growing from bar to bar.
    if (position > 490) {
      ++stave;
      position = 100;
    }
  }
}

engine::Text& text(engine::Group& view, const std::string& value, float x, float y, float size,
                   engine::Colour colour) {
  engine::Text& t = view.add<engine::Text>(value, size);
  t.x = x;
  t.y = y;
  t.colour = colour;
  t.anchorX = 0.15f;
  t.anchorY = 0.5f;
  return t;
}

}  // namespace

void drawTabstaves(engine::Group& view, const TabStyle& style, TabObjects& objects) {
  objects.horizontalLines = {};
  objects.verticalLines = {};
  const float left = style.sidePadding;
  const float right = style.sidePadding + style.usableWidth();
  for (int k = 1; k <= kStaves; ++k) {
    const float top = staveTop(style, k);
    objects.verticalLines[k - 1][0] =
        &line(view, left, top, left, top + 5 * style.lineGap, style.strokeWidth, style.lineColour);
    objects.verticalLines[k - 1][1] =
        &line(view, right, top, right, top + 5 * style.lineGap, style.strokeWidth, style.lineColour);
    for (int j = 0; j < kStrings; ++j) {
      const float y = top + static_cast<float>(j) * style.lineGap;
      objects.horizontalLines[k - 1][j] =
          &line(view, left, y, style.width - style.sidePadding, y, style.strokeWidth, style.lineColour);
    }
  }
  // Scrollable content reaches below the last stave, so its stems can be scrolled into view.
  const float below = staveTop(style, kStaves + 1);
  // Transparent and hidden, it is there for its extent alone: with the default style a fifth stave
  // would begin at 390, so the line spans 540 to 590.
  engine::Line& reach = line(view, 0, below + 150, 100, below + 200, 1, engine::Colour{0, 0, 0, 0});
  reach.visible = false;
  reach.name = "scroll extent";
}

void drawTabNumbers(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects) {
  // Clearing drops the pointers only; nothing here takes earlier texts or symbols out of the view.
  objects.tabText.clear();
  objects.rest.clear();
  const LayoutTable& table = layoutTableFor(riff);
  const float w = style.usableWidth();
  const auto& events = riff.events;
  const RiffBeats beats = riffBeats(events);
  static const LayoutEntry kUnknown{1, -1, "?"};
  const auto entryOf = [&table](Code code) {
    const LayoutEntry* e = table.find(code);
    return e != nullptr ? *e : kUnknown;
  };

  // Value and string of each event.
  std::vector<std::pair<std::string, int>> placed;
  placed.reserve(events.size());
  for (const NoteEvent& e : events) {
    const LayoutEntry entry = entryOf(e.note);
    // A mark of "R" becomes an empty value, and that emptiness is what selects a rest symbol
    // further down.
    placed.emplace_back(entry.mark == "R" ? std::string() : entry.value(), entry.string);
  }
  // A hammer figure shows the hammer-on and the pull-off on the picked note's string.
  for (const BeatGroup& beat : beats.all()) {
    const std::span<const NoteEvent> figure = beat.of(events);
    if (!isHammerFigure(figure)) continue;
    const LayoutEntry first = entryOf(figure[0].note);
    if (first.fret < 0) continue;
    const auto k = static_cast<std::size_t>(beat.first);
    placed[k].first = first.value() + " h";
    // This overwrites the second event's own entry: fret 5 with a rise of 2 shows "7 p" on the
    // first note's string. The index k + 1 relies on isHammerFigure accepting only figures of two
    // or more events.
    placed[k + 1] = {std::to_string(first.fret + hammerRise(figure)) + " p", first.string};
  }

  forEachPlaced(riff, [&](int i, int stave, int position) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    // A bar of 400 hundredths spans the usable width. With the default style w is 310, so a beat
    // is 77.5 wide and position 300 lands at 5 + 8.06 + 155 = 168.06.
    const float x = style.sidePadding + 0.026f * w + static_cast<float>(position - 100) / 400.0f * w;
    const auto& [value, string] = placed[k];
    const float y = style.startY + static_cast<float>(string - 1) * style.lineGap +
                    static_cast<float>(stave - 1) * style.staveGap;
    // Rests get a text too, an empty one, because drawRhythmStems looks up each event's x in this
    // map.
    objects.tabText[i] = &text(view, value, x, y, style.fontSize, style.fontColour);
    const Code code = events[k].note;
    if (isPowerChord(code)) {
      const LayoutEntry entry = entryOf(code);
      if (entry.fret >= 0) {
        // The upper number is two frets higher and one line up. Its key is offset by kUpperNumber
        // so that it does not replace the root's entry at i.
        objects.tabText[TabObjects::kUpperNumber + i] = &text(
            view, std::to_string(entry.fret + 2), x, y - style.lineGap, style.fontSize, style.fontColour);
      }
    }
    if (value.empty()) {
      const Hundredths d = events[k].sleep;
      engine::Image& symbol = d == kSixteenth ? view.add<engine::Image>("UI/semiquaver.png", 10.0f, 22.0f)
                              : d == kEighth  ? view.add<engine::Image>("UI/quaver.png", 8.0f, 14.0f)
                                              : view.add<engine::Image>("UI/crotchet.png", 8.0f, 22.0f);
      symbol.x = x + 3;
      symbol.y = y + 5;
      objects.rest[i] = &symbol;
    }
  });
}

void drawRhythmStems(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects) {
  objects.rhythmVerticalLines.clear();
  forEachPlaced(riff, [&](int i, int stave, int) {
    const auto found = objects.tabText.find(i);
    if (found == objects.tabText.end()) return;
    const float x = found->second->x + style.stemXOffset;
    // With the default style the first stave's bottom line is at 60, so its stems run from 70 to
    // 85.
    const float bottom = bottomLine(style, stave);
    objects.rhythmVerticalLines[i] = &line(view, x, bottom + style.stemYStart, x, bottom + style.stemYEnd,
                                           style.stemStrokeWidth, style.fontColour);
  });
}

void drawNoteTails_simple(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects) {
  objects.rhythmHorizontalLines.clear();
  objects.rhythmTripletNumber.clear();
  const auto& events = riff.events;
  const int n = static_cast<int>(events.size());
  // Outside the riff the duration is -1, which matches no note length, so the patterns below can
  // look past the last event without bounds checks of their own.
  const auto duration = [&](int i) { return i >= 1 && i <= n ? events[i - 1].sleep : Hundredths{-1}; };
  const auto stem = [&](int i) -> engine::Line* {
    const auto found = objects.rhythmVerticalLines.find(i);
    return found == objects.rhythmVerticalLines.end() ? nullptr : found->second;
  };
  // Beams start on the first event of each beat; the closing triplet is one group.
  const RiffBeats beats = riffBeats(events);
  for (const BeatGroup& beat : beats.all()) {
    const int i = beat.first + 1;
    if (stem(i) == nullptr) continue;
    const Hundredths d = duration(i);
    int mainTo = i + 1;  // 0: no main beam
    int secondFrom = 0, secondTo = 0;
    std::string label;
    float labelX = stem(i)->x1;
    float labelSize = style.labelFontSize;
    if (isBend(events[beat.first].note)) {
      label = kBendLabel;
      labelSize = style.bendLabelFontSize;
    }
    if (beat.isClosingTriplet()) {
      mainTo = 0;
      label = kTripletLabel;
      labelX = stem(i)->x1 + 10;
      labelSize = style.labelFontSize;
    }
    // From here each pattern that matches overwrites what was set before it. An eighth and two
    // sixteenths, for example, get a main beam over all three and a second beam over the last two.
    if (d == kEighth && duration(i + 1) == kEighth) mainTo = i + 1;
    if (d == kEighth && duration(i + 1) == kSixteenth) {
      mainTo = i + 2;
      secondFrom = i + 1;
      secondTo = i + 2;
    }
    if (d == kSixteenth && duration(i + 1) == kSixteenth && duration(i + 2) == kEighth) {
      mainTo = i + 2;
      secondFrom = i;
      secondTo = i + 1;
    }
    if (d == kSixteenth && duration(i + 1) == kSixteenth && duration(i + 2) == kSixteenth &&
        duration(i + 3) == kSixteenth) {
      mainTo = i + 3;
      secondFrom = i;
      secondTo = i + 3;
    }
    // This leaves a quarter without a beam, because the drawing below asks for mainTo > i.
    if (d == kQuarter) mainTo = i;
    if (d == kSextuplet) {
      mainTo = i + 5;
      secondFrom = i;
      secondTo = i + 5;
      if (stem(i + 3) != nullptr) {
        label = "6";
        // The middle of six stems lies between the third and the fourth, so the label steps back
        // from the fourth. The "6" also replaces a bend label set above.
        labelX = stem(i + 3)->x1 - 7;
        labelSize = style.labelFontSize;
      }
    }
    // With the default style a first-stave stem starts at 70, which puts the main beam at 85, the
    // stem's lower end, the second beam at 80 and the label at 92.
    const float beamY = stem(i)->y1 + style.beamYOffset;
    if (mainTo > i && stem(mainTo) != nullptr) {
      objects.rhythmHorizontalLines[i] =
          &line(view, stem(i)->x1, beamY, stem(mainTo)->x1, beamY, style.beamStrokeWidth, style.fontColour);
    }
    // Event numbers start at 1, so 0 can stand for no second beam.
    if (secondFrom > 0 && stem(secondFrom) != nullptr && stem(secondTo) != nullptr) {
      objects.rhythmHorizontalLines[TabObjects::kSecondBeam + i] =
          &line(view, stem(secondFrom)->x1, beamY - 5, stem(secondTo)->x1, beamY - 5, style.beamStrokeWidth,
                style.fontColour);
    }
    if (!label.empty()) {
      engine::Text& t = view.add<engine::Text>(label, labelSize);
      t.x = labelX;
      t.y = beamY + style.labelOffset;
      t.colour = style.fontColour;
      objects.rhythmTripletNumber[i] = &t;
    }
  }
}

void drawTab(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects) {
  drawTabstaves(view, style, objects);
  drawTabNumbers(view, riff, style, objects);
  drawRhythmStems(view, riff, style, objects);
  drawNoteTails_simple(view, riff, style, objects);
}

}  // namespace riff
