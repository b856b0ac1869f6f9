#include "app/tab_drawing.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "export/layout_tables.h"
#include "generator/riff_shape.h"

namespace riff {

namespace {

constexpr int kStaves = kBars;  // one stave of the tuning's strings a bar

// The strings' names at the left of each row take a column as wide as the widest of them and a
// number gap either side, and stand only where the bars keep at least this share of the row
// beside it. A row of the app's tab is at least one bar of the default window wide at its
// scale, and the names take under 5 % of that, so the app shows them at every window size; a
// tab under half that width leaves them out rather than squeeze its numbers.
constexpr float kNameRoom = 0.9f;

// Where the parts of the tab stand for one style and guitar: the rows of staves of its strings,
// and off E standard the column of the strings' names before them, when there is room for it.
struct Geometry {
  const TabStyle& style;
  int strings = kStrings;
  float nameColumn = 0;  // 0 without the names

  Geometry(const TabStyle& s, const Tuning& tuning) : style(s), strings(tuning.strings()) {
    if (tuning.isEStandard()) return;
    float widest = 0;
    for (const std::string& name : stringNames(tuning))
      widest = std::max(widest, tabTextWidth(name, s.nameFontSize));
    const float column = widest + 2 * s.numberGap;
    if (s.usableWidth() - column >= kNameRoom * s.usableWidth()) nameColumn = column;
  }

  int rowOf(int stave) const { return (stave - 1) / style.barsPerRow; }
  float staveTop(int stave) const {
    return style.startY + static_cast<float>(rowOf(stave)) * style.rowPitch(strings);
  }
  float staveHeight() const { return static_cast<float>(strings - 1) * style.lineGap; }
  float bottomLine(int stave) const { return staveTop(stave) + staveHeight(); }
  float barWidth() const { return (style.usableWidth() - nameColumn) / static_cast<float>(style.barsPerRow); }
  float rowLeft() const { return style.sidePadding + nameColumn; }
  float barLeft(int stave) const {
    return rowLeft() + static_cast<float>((stave - 1) % style.barsPerRow) * barWidth();
  }
  float barRight(int stave) const { return barLeft(stave) + barWidth(); }
  // The x of a beat position p (100 at the start of a bar, 500 at its end) in a bar.
  float positionX(int stave, int position) const {
    const float inner = barWidth() - 2 * style.barInset;
    return barLeft(stave) + style.barInset + static_cast<float>(position - 100) / kBarLength * inner;
  }
  float stringY(int stave, int string) const {
    return staveTop(stave) + static_cast<float>(string - 1) * style.lineGap;
  }
};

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
  t.anchorX = 0.5f;
  t.anchorY = 0.5f;
  return t;
}

// Advance widths of DejaVu Sans, in ems.
float advanceOf(char c) {
  switch (c) {
    case '<':
    case '>': return 0.838f;
    case ' ': return 0.318f;
    case '/': return 0.337f;
    case '?': return 0.531f;
    case 'X': return 0.685f;
    case 'h': return 0.634f;
    default: return 0.636f;  // the digits, 'p' and 'R'
  }
}

// Which of an event's numbers one is: its own, or a power chord's fifth or octave over it.
enum class Role { own, fifth, octave };

// One number or mark to be drawn: where it stands and how wide it is at the full size.
struct Number {
  int event;
  Role role;
  int stave, string;
  float x, y;
  std::string value;
  float width;
  float fit = 1;  // the fraction of the full size it fits its room at
};

// Shrinks the numbers that would run into a neighbour on their string, or over a bar line, just
// enough to keep style.numberGap from them. The two numbers of a power chord take one size.
void fitNumbers(std::vector<Number>& numbers, const Geometry& geometry) {
  const TabStyle& style = geometry.style;
  std::map<std::pair<int, int>, std::vector<Number*>> byString;  // (stave, string): left to right
  for (Number& n : numbers) {
    if (!n.value.empty()) byString[{n.stave, n.string}].push_back(&n);
  }
  const auto shrinkTo = [](Number& n, float room, float halfWidths) {
    if (halfWidths > 0 && room < halfWidths) n.fit = std::min(n.fit, std::max(room, 0.0f) / halfWidths);
  };
  for (auto& [where, row] : byString) {
    const int stave = where.first;
    Number& first = *row.front();
    Number& last = *row.back();
    shrinkTo(first, first.x - geometry.barLeft(stave) - style.numberGap, first.width / 2);
    shrinkTo(last, geometry.barRight(stave) - last.x - style.numberGap, last.width / 2);
    for (std::size_t k = 1; k < row.size(); ++k) {
      Number& a = *row[k - 1];
      Number& b = *row[k];
      const float room = b.x - a.x - style.numberGap, halfWidths = (a.width + b.width) / 2;
      shrinkTo(a, room, halfWidths);
      shrinkTo(b, room, halfWidths);
    }
  }
  std::map<int, float> byEvent;
  for (const Number& n : numbers) {
    const auto [at, added] = byEvent.emplace(n.event, n.fit);
    if (!added) at->second = std::min(at->second, n.fit);
  }
  for (Number& n : numbers) n.fit = byEvent[n.event];
}

// The label a beat's figure carries under its beams.
enum class TupletLabel { none, sextuplet, triplet };

// How a beat's figure is beamed: the main beam from the beat's first event to event `mainTo`,
// the second beam over events `secondFrom` to `secondTo`, counted from the beat's first event
// (0). A rule matches a beat whose events start with the durations `starts` (0 ends the list),
// or, with `closingTriplet`, the closing triplet; the last row takes every figure the others do
// not name.
struct BeamRule {
  const char* figure;
  bool closingTriplet;
  std::array<Hundredths, 4> starts;
  int mainTo;                // 0: no main beam
  int secondFrom, secondTo;  // -1: no second beam
  TupletLabel label;
};

constexpr BeamRule kBeamRules[] = {
    {"the closing triplet: its label alone", true, {}, 0, -1, -1, TupletLabel::triplet},
    {"a quarter: no beam", false, {kQuarter}, 0, -1, -1, TupletLabel::none},
    {"two eighths", false, {kEighth, kEighth}, 1, -1, -1, TupletLabel::none},
    {"an eighth and two sixteenths", false, {kEighth, kSixteenth}, 2, 1, 2, TupletLabel::none},
    {"two sixteenths and an eighth", false, {kSixteenth, kSixteenth, kEighth}, 2, 0, 1, TupletLabel::none},
    {"four sixteenths", false, {kSixteenth, kSixteenth, kSixteenth, kSixteenth}, 3, 0, 3, TupletLabel::none},
    {"a sextuplet", false, {kSextuplet}, 5, 0, 5, TupletLabel::sextuplet},
    {"any other figure: its first two events", false, {}, 1, -1, -1, TupletLabel::none},
};
// Which rule a beat takes does not hang on the rows' order: no two rows before the last can
// match one beat (the durations they name differ somewhere, and no figure of durations starts
// as the closing triplet does), and the last takes every beat.
constexpr bool beamRulesExcludeOneAnother() {
  const std::size_t last = std::size(kBeamRules) - 1;
  if (kBeamRules[last].closingTriplet || kBeamRules[last].starts[0] != 0) return false;
  for (std::size_t a = 0; a < last; ++a) {
    const BeamRule& x = kBeamRules[a];
    if (!x.closingTriplet && (x.starts[0] == 0 || x.starts[0] == kClosingTriplet[0])) return false;
    for (std::size_t b = a + 1; b < last; ++b) {
      const BeamRule& y = kBeamRules[b];
      if (x.closingTriplet || y.closingTriplet) {
        if (x.closingTriplet && y.closingTriplet) return false;
        continue;
      }
      bool differ = false;
      for (std::size_t k = 0; k < x.starts.size() && x.starts[k] != 0 && y.starts[k] != 0; ++k)
        differ = differ || x.starts[k] != y.starts[k];
      if (!differ) return false;
    }
  }
  return true;
}
static_assert(beamRulesExcludeOneAnother());

}  // namespace

std::vector<engine::Text*> TabObjects::numbers() const {
  std::vector<engine::Text*> all;
  for (const TabEvent& e : events) {
    if (e.number != nullptr) all.push_back(e.number);
  }
  for (const TabEvent& e : events) {
    if (e.upperNumber != nullptr) all.push_back(e.upperNumber);
  }
  for (const TabEvent& e : events) {
    if (e.octaveNumber != nullptr) all.push_back(e.octaveNumber);
  }
  return all;
}

TabStyle TabStyle::scaled(float factor) const {
  TabStyle s = *this;
  for (float* length : {&s.sidePadding,
                        &s.startY,
                        &s.lineGap,
                        &s.staveGap,
                        &s.barInset,
                        &s.strokeWidth,
                        &s.fontSize,
                        &s.labelFontSize,
                        &s.bendLabelFontSize,
                        &s.labelOffset,
                        &s.nameFontSize,
                        &s.numberGap,
                        &s.lineClearance,
                        &s.stemYStart,
                        &s.stemYEnd,
                        &s.stemStrokeWidth,
                        &s.beamYOffset,
                        &s.beamStrokeWidth,
                        &s.secondBeamGap,
                        &s.tripletLabelShift,
                        &s.sextupletLabelShift,
                        &s.restScale,
                        &s.scrollReach}) {
    *length *= factor;
  }
  return s;
}

float tabTextWidth(const std::string& text, float size) {
  float ems = 0;
  for (std::size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) {
      ems += advanceOf(static_cast<char>(c));
      ++k;
      continue;
    }
    // A character of several bytes: its code point, for the few the tab draws.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t point = c & (0x3F >> (length - 1));
    for (std::size_t m = 1; m < length && k + m < text.size(); ++m)
      point = (point << 6) | (static_cast<unsigned char>(text[k + m]) & 0x3F);
    k += length;
    switch (point) {
      case 0x2039:  // the harmonic's narrow angle brackets
      case 0x203A: ems += 0.4f; break;
      case 0x2014: ems += 1.0f; break;  // the triplet label's dash
      default: ems += 0.838f; break;    // the bend's arrow
    }
  }
  return ems * size;
}

void drawTabstaves(engine::Group& view, const TabStyle& style, TabObjects& objects, const Tuning& tuning) {
  const Geometry at(style, tuning);
  objects.horizontalLines = {};
  objects.verticalLines = {};
  objects.strings = at.strings;
  objects.stringNames.clear();
  for (int k = 1; k <= kStaves; ++k) {
    const float top = at.staveTop(k);
    const float left = at.barLeft(k), right = at.barRight(k);
    const float bottom = at.bottomLine(k);
    objects.verticalLines[k - 1][0] =
        &line(view, left, top, left, bottom, style.strokeWidth, style.lineColour);
    objects.verticalLines[k - 1][1] =
        &line(view, right, top, right, bottom, style.strokeWidth, style.lineColour);
    for (int j = 0; j < at.strings; ++j) {
      const float y = top + static_cast<float>(j) * style.lineGap;
      objects.horizontalLines[k - 1][j] = &line(view, left, y, right, y, style.strokeWidth, style.lineColour);
    }
  }
  // Each row's first bar line has the strings' names before it, right-aligned to its column.
  if (at.nameColumn > 0) {
    const std::vector<std::string> names = stringNames(tuning);
    for (int k = 1; k <= kStaves; k += style.barsPerRow) {
      for (int string = 1; string <= at.strings; ++string) {
        engine::Text& name =
            text(view, names[static_cast<std::size_t>(string - 1)], at.rowLeft() - style.numberGap,
                 at.stringY(k, string), style.nameFontSize, style.fontColour);
        name.anchorX = 1;
        name.name = "string name";
        objects.stringNames.push_back(&name);
      }
    }
  }
  // Scrollable content reaches below the last stave, so its stems can be scrolled into view.
  const float below = style.startY + static_cast<float>(at.rowOf(kStaves) + 1) * style.rowPitch(at.strings);
  engine::Line& reach = line(view, 0, below + 0.75f * style.scrollReach, 100, below + style.scrollReach, 1,
                             engine::Colour{0, 0, 0, 0});
  reach.visible = false;
  reach.name = "scroll extent";
}

void drawTabNumbers(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects,
                    const Tuning& tuning) {
  const Geometry at(style, tuning);
  objects.events.assign(riff.events.size(), TabEvent{});
  const LayoutTable& table = layoutTableFor(riff);
  const auto& events = riff.events;
  const RiffBeats beats = riffBeats(events);
  // The E-standard entry of a code; nothing for one the table lacks.
  const auto entryOf = [&table](Code code) { return table.find(code); };
  // The places of a power chord's notes on the tuning, root first; none for a code that is not
  // one the table places.
  const auto chordOf = [&](Code code) {
    const LayoutEntry* entry = entryOf(code);
    return isPowerChord(code) && entry != nullptr && entry->fret >= 0
               ? powerChordOn(tuning, {entry->string, entry->fret})
               : std::vector<Fretting>{};
  };

  // Value and place of each event on the tuning; a power chord's root where the chord is played.
  std::vector<std::pair<std::string, int>> placed;
  placed.reserve(events.size());
  for (const NoteEvent& e : events) {
    const LayoutEntry* entry = entryOf(e.note);
    if (entry == nullptr) {
      placed.emplace_back("?", 1);
    } else if (const std::vector<Fretting> chord = chordOf(e.note); !chord.empty()) {
      placed.emplace_back(std::to_string(chord[0].fret), chord[0].string);
    } else if (const NaturalHarmonic* h = harmonicOf(e.note)) {
      placed.emplace_back(entry->value(), harmonicOn(tuning, *h).string);
    } else if (entry->fret >= 0) {
      const Fretting place = onTuning(tuning, {entry->string, entry->fret});
      placed.emplace_back(std::to_string(place.fret), place.string);
    } else {
      placed.emplace_back(entry->mark == "R" ? std::string() : entry->value(),
                          mappedString(tuning, entry->string));
    }
  }
  // A hammer figure shows the hammer-on and the pull-off on the picked note's string, at the
  // frets its rise above that note.
  for (const BeatGroup& beat : beats.all()) {
    const std::span<const NoteEvent> figure = beat.of(events);
    if (!isHammerFigure(figure)) continue;
    const LayoutEntry* first = entryOf(figure[0].note);
    if (first == nullptr || first->fret < 0) continue;
    const Fretting picked = onTuning(tuning, {first->string, first->fret});
    const auto k = static_cast<std::size_t>(beat.first);
    placed[k] = {std::to_string(picked.fret) + " h", picked.string};
    placed[k + 1] = {std::to_string(picked.fret + hammerRise(figure)) + " p", picked.string};
  }

  // Every number at its beat position, then each fitted to its room.
  std::vector<Number> numbers;
  std::vector<std::size_t> mainNumber(events.size());  // each event's own number in `numbers`
  forEachPlaced(riff, [&](int i, int stave, int position) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    mainNumber[k] = numbers.size();
    const float x = at.positionX(stave, position);
    const auto& [value, string] = placed[k];
    numbers.push_back({i, Role::own, stave, string, x, at.stringY(stave, string), value,
                       tabTextWidth(value, style.fontSize)});
    // The chord's fifth, and the one-finger shape's octave, over its root.
    const std::vector<Fretting> chord = chordOf(events[k].note);
    for (std::size_t m = 1; m < chord.size(); ++m) {
      const std::string upper = std::to_string(chord[m].fret);
      numbers.push_back({i, m == 1 ? Role::fifth : Role::octave, stave, chord[m].string, x,
                         at.stringY(stave, chord[m].string), upper, tabTextWidth(upper, style.fontSize)});
    }
  });
  fitNumbers(numbers, at);

  for (const Number& n : numbers) {
    TabEvent& drawn = *objects.event(n.event);
    const float size = style.fontSize * n.fit;
    engine::Text*& number = n.role == Role::own     ? drawn.number
                            : n.role == Role::fifth ? drawn.upperNumber
                                                    : drawn.octaveNumber;
    engine::Rect*& numberGap = n.role == Role::own     ? drawn.numberGap
                               : n.role == Role::fifth ? drawn.upperNumberGap
                                                       : drawn.octaveNumberGap;
    if (!n.value.empty()) {
      // The paper behind the number interrupts its string line.
      engine::Rect& gap =
          view.add<engine::Rect>(n.width * n.fit + 2 * style.lineClearance, 3 * style.strokeWidth);
      gap.x = n.x;
      gap.y = n.y;
      gap.fill = style.paperColour;
      gap.name = "gap";
      numberGap = &gap;
    }
    number = &text(view, n.value, n.x, n.y, size, style.fontColour);
    if (n.role != Role::own) continue;
    const std::size_t k = static_cast<std::size_t>(n.event - 1);
    if (n.value.empty()) {
      const Hundredths d = events[k].sleep;
      const float r = style.restScale;
      engine::Image& symbol = d == kSixteenth ? view.add<engine::Image>("UI/semiquaver.png", 10 * r, 22 * r)
                              : d == kEighth  ? view.add<engine::Image>("UI/quaver.png", 8 * r, 14 * r)
                                              : view.add<engine::Image>("UI/crotchet.png", 8 * r, 22 * r);
      symbol.x = n.x + r;
      symbol.y = n.y + 5 * r;
      drawn.rest = &symbol;
    }
    if (isBend(events[k].note)) {
      // The bend's label rises from the number's upper right, between its string and the one
      // above, as large as the room before the next number on either of them allows (down to
      // half size), or before the bar line.
      const float left = n.x + n.width * n.fit / 2 + style.lineClearance;
      float right = at.barRight(n.stave) - style.numberGap;
      for (std::size_t m = mainNumber[k] + 1; m < numbers.size() && numbers[m].stave == n.stave; ++m) {
        const Number& next = numbers[m];
        if (next.value.empty() || (next.string != n.string && next.string != n.string - 1)) continue;
        right = next.x - next.width * next.fit / 2 - style.numberGap;  // the first in its way
        break;
      }
      const float full = tabTextWidth(kBendLabel, style.bendLabelFontSize);
      const float labelSize = style.bendLabelFontSize * std::clamp((right - left) / full, 0.5f, 1.0f);
      engine::Text& label =
          text(view, kBendLabel, left, n.y - style.lineGap / 2, labelSize, style.fontColour);
      label.anchorX = 0;
      drawn.bendLabel = &label;
    }
  }
}

void drawRhythmStems(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects,
                     const Tuning& tuning) {
  const Geometry at(style, tuning);
  for (TabEvent& e : objects.events) e.stem = nullptr;
  forEachPlaced(riff, [&](int i, int stave, int) {
    TabEvent* drawn = objects.event(i);
    if (drawn == nullptr || drawn->number == nullptr) return;
    const float x = drawn->number->x;
    const float bottom = at.bottomLine(stave);
    drawn->stem = &line(view, x, bottom + style.stemYStart, x, bottom + style.stemYEnd, style.stemStrokeWidth,
                        style.fontColour);
  });
}

void drawBeams(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects) {
  for (TabEvent& e : objects.events) {
    e.beam = e.secondBeam = nullptr;
    e.tupletLabel = nullptr;
  }
  const auto& events = riff.events;
  const int n = static_cast<int>(events.size());
  const auto duration = [&](int i) { return i >= 1 && i <= n ? events[i - 1].sleep : Hundredths{-1}; };
  const auto stem = [&](int i) -> engine::Line* {
    const TabEvent* drawn = objects.event(i);
    return drawn == nullptr ? nullptr : drawn->stem;
  };
  const auto startsWith = [&](int i, const BeamRule& rule) {
    for (std::size_t k = 0; k < rule.starts.size() && rule.starts[k] != 0; ++k) {
      if (duration(i + static_cast<int>(k)) != rule.starts[k]) return false;
    }
    return true;
  };
  const RiffBeats beats = riffBeats(events);
  for (const BeatGroup& beat : beats.all()) {
    const int i = beat.first + 1;
    if (stem(i) == nullptr) continue;
    TabEvent& drawn = *objects.event(i);
    const BeamRule& rule = *std::find_if(
        std::begin(kBeamRules), std::end(kBeamRules),
        [&](const BeamRule& r) { return r.closingTriplet ? beat.isClosingTriplet() : startsWith(i, r); });
    const float beamY = stem(i)->y1 + style.beamYOffset;
    if (const engine::Line* end = stem(i + rule.mainTo); rule.mainTo > 0 && end != nullptr) {
      drawn.beam = &line(view, stem(i)->x1, beamY, end->x1, beamY, style.beamStrokeWidth, style.fontColour);
    }
    if (rule.secondFrom >= 0) {
      const engine::Line* from = stem(i + rule.secondFrom);
      const engine::Line* to = stem(i + rule.secondTo);
      if (from != nullptr && to != nullptr) {
        drawn.secondBeam = &line(view, from->x1, beamY - style.secondBeamGap, to->x1,
                                 beamY - style.secondBeamGap, style.beamStrokeWidth, style.fontColour);
      }
    }
    // The sextuplet's "6" stands left of its fourth stem, the triplet's label right of its first.
    const char* label = nullptr;
    float labelX = 0;
    if (rule.label == TupletLabel::sextuplet && stem(i + 3) != nullptr) {
      label = "6";
      labelX = stem(i + 3)->x1 - style.sextupletLabelShift;
    } else if (rule.label == TupletLabel::triplet) {
      label = kTripletLabel;
      labelX = stem(i)->x1 + style.tripletLabelShift;
    }
    if (label != nullptr) {
      engine::Text& t = view.add<engine::Text>(label, style.labelFontSize);
      t.x = labelX;
      t.y = beamY + style.labelOffset;
      t.colour = style.fontColour;
      drawn.tupletLabel = &t;
    }
  }
}

void drawTab(engine::Group& view, const Riff& riff, const TabStyle& style, TabObjects& objects,
             const Tuning& tuning) {
  drawTabstaves(view, style, objects, tuning);
  drawTabNumbers(view, riff, style, objects, tuning);
  drawRhythmStems(view, riff, style, objects, tuning);
  drawBeams(view, riff, style, objects);
}

}  // namespace riff
