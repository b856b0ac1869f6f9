#include "app/tab_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "base/random.h"
#include "generator/generator.h"
#include "generator/riff_shape.h"
#include "support/drawn_tab.h"

namespace riff {
namespace {

using test::drawnAt;
using test::hasDrawn;

// A riff: the given events, padded with quarter chugs up to sixteen beats.
Riff riffOf(std::vector<NoteEvent> events) {
  Riff riff;
  riff.events = std::move(events);
  int total = 0;
  for (const NoteEvent& e : riff.events) total += e.sleep;
  for (; total < kRiffLength; total += 100) riff.events.push_back({52, 100});
  return riff;
}

struct Drawn {
  engine::Group view;
  TabObjects objects;
  TabStyle style;
};

std::unique_ptr<Drawn> draw(const Riff& riff) {
  auto d = std::make_unique<Drawn>();
  drawTab(d->view, riff, d->style, d->objects);
  return d;
}

constexpr float kInner = 310 - 2 * 10;  // a 320-wide view's bar between its first and last positions
float beatX(int beat) { return 5 + 10 + static_cast<float>(beat - 1) / 4 * kInner; }
float stringY(int string, int stave = 1) {
  return 10 + static_cast<float>(string - 1) * 10 + static_cast<float>(stave - 1) * 95;
}

TEST(TabStaves, FourStavesOfSixLinesBetweenTwoBarLines) {
  engine::Group view;
  TabObjects o;
  drawTabstaves(view, TabStyle{}, o);
  EXPECT_FLOAT_EQ(o.horizontalLines[2][5]->y1, 10 + 2 * 95 + 50);
  EXPECT_FLOAT_EQ(o.horizontalLines[0][0]->x2, 315);
  EXPECT_FLOAT_EQ(o.verticalLines[3][1]->x1, 315);
  EXPECT_FLOAT_EQ(o.verticalLines[3][0]->y2 - o.verticalLines[3][0]->y1, 50);
  EXPECT_EQ(view.children().size(), 4u * 8 + 1);  // and the invisible scroll extent
}

TEST(TabNumbers, SitOnTheirStringsAtTheirBeats) {
  // Beat 1: 52, 64 in eighths; beat 2: a rest quarter; bar 2 starts with a power chord on 57.
  const auto d = draw(riffOf({{52, 50}, {64, 50}, {kRest, 100}, {52, 100}, {52, 100}, {257, 100}}));
  const auto t = [&](int k) -> const engine::Text& { return drawnAt(d->objects, k, &TabEvent::number); };
  const auto upper = [&](int k) -> const engine::Text& {
    return drawnAt(d->objects, k, &TabEvent::upperNumber);
  };
  EXPECT_EQ(t(1).text, "0");
  EXPECT_FLOAT_EQ(t(1).x, beatX(1));
  EXPECT_FLOAT_EQ(t(1).y, stringY(6));
  EXPECT_EQ(t(2).text, "2");  // 64: string 4 fret 2
  EXPECT_FLOAT_EQ(t(2).y, stringY(4));
  EXPECT_FLOAT_EQ(t(2).x, beatX(1) + kInner / 8);
  EXPECT_FLOAT_EQ(t(2).anchorX, 0.5f);  // centred on its beat position
  // A rest: an empty number on its string and a quarter-rest symbol beside it.
  EXPECT_EQ(t(3).text, "");
  ASSERT_TRUE(hasDrawn(d->objects, 3, &TabEvent::rest));
  EXPECT_EQ(drawnAt(d->objects, 3, &TabEvent::rest).path, "UI/crotchet.png");
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 3, &TabEvent::rest).x, beatX(2) + 1);
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 3, &TabEvent::rest).y, stringY(3) + 5);
  // A power chord with base fret 5 on string 6 shows 5 there and 7 on string 5 at the same x.
  EXPECT_EQ(t(6).text, "5");
  EXPECT_FLOAT_EQ(t(6).y, stringY(6, 2));
  EXPECT_EQ(upper(6).text, "7");
  EXPECT_FLOAT_EQ(upper(6).y, stringY(5, 2));
  EXPECT_FLOAT_EQ(upper(6).x, t(6).x);
  // Numbers 1 to n without a gap.
  const int n = static_cast<int>(riffOf({}).events.size());
  for (int i = 1; i <= n; ++i) EXPECT_TRUE(hasDrawn(d->objects, i, &TabEvent::number)) << i;
}

TEST(TabNumbers, APowerChordShowsItsFifthWhereItIsPlayed) {
  struct Case {
    const char* name;
    std::vector<NoteEvent> events;  // the chord is the last one
    int rootString;
    std::string root;
    int fifthString;
    std::string fifth;
  };
  const Case cases[] = {
      {"on the low E string: two frets up on A", {{257, 100}}, 6, "5", 5, "7"},
      {"on the D string: two frets up on G", {{267, 100}}, 4, "5", 3, "7"},
      {"on the G string: three frets up on B, across the major third", {{273, 100}}, 3, "6", 2, "9"},
      {"on the top string: moved to B, its fifth on E", {{452, 100}, {280, 100}}, 2, "9", 1, "11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = draw(riffOf(c.events));
    const int i = static_cast<int>(c.events.size());
    const engine::Text& root = drawnAt(d->objects, i, &TabEvent::number);
    const engine::Text& fifth = drawnAt(d->objects, i, &TabEvent::upperNumber);
    EXPECT_EQ(root.text, c.root);
    EXPECT_FLOAT_EQ(root.y, stringY(c.rootString));
    EXPECT_EQ(fifth.text, c.fifth);
    EXPECT_FLOAT_EQ(fifth.y, stringY(c.fifthString));
    EXPECT_FLOAT_EQ(fifth.x, root.x);
  }
}

// The left and right ends of a drawn number, as wide as its text at its size.
std::pair<float, float> extent(const engine::Text& t) {
  const float w = tabTextWidth(t.text, t.size);
  return {t.x - w / 2, t.x + w / 2};
}

TEST(TabNumbers, KeepClearOfTheirNeighboursOnAStringAndOfTheBarLines) {
  struct Case {
    const char* name;
    std::vector<NoteEvent> events;
  };
  const std::vector<NoteEvent> sextupletEnd = {{52, 100}, {52, 100}, {52, 100}, {64, 17},
                                               {66, 17},  {67, 17},  {69, 17},  {71, 17}};
  std::vector<NoteEvent> endingOn10 = sextupletEnd, endingOn3 = sextupletEnd;
  endingOn10.push_back({72, 15});  // "10" on the D string, against the closing bar line
  endingOn3.push_back({55, 15});   // "3" on the low string
  const Case cases[] = {
      {"a sextuplet ending in 10 on the closing bar line", endingOn10},
      {"a sextuplet ending in 3", endingOn3},
      {"harmonics a sixteenth apart, then a note", {{355, 25}, {355, 25}, {53, 25}, {52, 25}}},
      {"two-digit frets a sextuplet apart", {{72, 17}, {71, 17}, {72, 17}, {71, 17}, {72, 17}, {71, 15}}},
      {"hammer figures on two-digit frets", {{70, 25}, {72, 25}, {70, 50}}},
      {"a wide mark against the opening bar line", {{kMuted, 100}, {366, 25}, {366, 25}, {366, 50}}},
  };
  const TabStyle style;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = draw(riffOf(c.events));
    // Numbers by stave and line, in order along it.
    std::map<std::pair<int, float>, std::vector<const engine::Text*>> lines;
    for (int k = 1; k <= static_cast<int>(d->objects.events.size()); ++k) {
      const TabEvent& e = d->objects.events[static_cast<std::size_t>(k - 1)];
      const int stave = static_cast<int>(drawnAt(d->objects, k, &TabEvent::stem).y1 - 70) / 95 + 1;
      for (const engine::Text* t : {e.number, e.upperNumber}) {
        if (t != nullptr && !t->text.empty()) lines[{stave, t->y}].push_back(t);
      }
    }
    for (auto& [where, row] : lines) {
      std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x < b->x; });
      const float left = d->objects.verticalLines[where.first - 1][0]->x1;
      const float right = d->objects.verticalLines[where.first - 1][1]->x1;
      EXPECT_GE(extent(*row.front()).first, left + style.numberGap - 0.01f) << row.front()->text;
      EXPECT_LE(extent(*row.back()).second, right - style.numberGap + 0.01f) << row.back()->text;
      for (std::size_t k = 1; k < row.size(); ++k) {
        EXPECT_GE(extent(*row[k]).first - extent(*row[k - 1]).second, style.numberGap - 0.01f)
            << row[k - 1]->text << " then " << row[k]->text;
      }
    }
  }
  // Numbers with room to spare keep the full size.
  const auto d = draw(riffOf({{64, 50}, {355, 50}, {72, 100}}));
  for (int i : {1, 2, 3})
    EXPECT_FLOAT_EQ(drawnAt(d->objects, i, &TabEvent::number).size, style.fontSize) << i;
}

TEST(TabNumbers, ClearTheirStringLineBehindThem) {
  const auto d = draw(riffOf({{64, 50}, {355, 25}, {355, 25}, {257, 100}, {kRest, 100}}));
  const TabStyle style;
  // Each number with the gap drawn for it: the event's own, and a power chord's upper number.
  std::vector<std::pair<const engine::Text*, const engine::Rect*>> numbers;
  for (const TabEvent& e : d->objects.events) {
    numbers.emplace_back(e.number, e.numberGap);
    if (e.upperNumber != nullptr) numbers.emplace_back(e.upperNumber, e.upperNumberGap);
  }
  ASSERT_EQ(numbers.size(), 19u);  // eighteen events, one of them a power chord
  for (const auto& [t, drawnGap] : numbers) {
    ASSERT_NE(t, nullptr);
    if (t->text.empty()) {
      EXPECT_EQ(drawnGap, nullptr);
      continue;
    }
    SCOPED_TRACE(t->text);
    ASSERT_NE(drawnGap, nullptr);
    const engine::Rect& gap = *drawnGap;
    EXPECT_EQ(gap.fill, style.paperColour);
    EXPECT_FLOAT_EQ(gap.x, t->x);
    EXPECT_FLOAT_EQ(gap.y, t->y);              // on the number's string line ...
    EXPECT_GT(gap.height, style.strokeWidth);  // ... across its whole stroke
    EXPECT_FLOAT_EQ(gap.width, tabTextWidth(t->text, t->size) + 2 * style.lineClearance);
  }
  // Drawn over the lines and under the numbers.
  const auto& kids = d->view.children();
  const auto indexOf = [&](const engine::DisplayObject* o) {
    return std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == o; }) - kids.begin();
  };
  const engine::Rect& gap = drawnAt(d->objects, 1, &TabEvent::numberGap);
  EXPECT_GT(indexOf(&gap), indexOf(d->objects.horizontalLines[3][5]));
  EXPECT_LT(indexOf(&gap), indexOf(&drawnAt(d->objects, 1, &TabEvent::number)));
}

TEST(TabNumbers, ABendLabelStandsAtItsNumbersUpperRightInsideTheBar) {
  // A bend opening the bar (a quarter), one on an eighth, one followed by a sixteenth on a lower
  // string (which the label passes over), one closing the bar.
  const auto d = draw(riffOf({{155, 100}, {160, 50}, {52, 50}, {160, 25}, {52, 25}, {61, 50}, {167, 100}}));
  const TabStyle style;
  for (int i : {1, 2, 4, 7}) {
    SCOPED_TRACE(i);
    const engine::Text& number = drawnAt(d->objects, i, &TabEvent::number);
    const engine::Text& label = drawnAt(d->objects, i, &TabEvent::bendLabel);
    EXPECT_EQ(label.text, kBendLabel);
    EXPECT_FLOAT_EQ(label.anchorX, 0);
    EXPECT_GT(label.x, extent(number).second);               // right of its number
    EXPECT_FLOAT_EQ(label.y, number.y - style.lineGap / 2);  // between its string and the next up
    const float end = label.x + tabTextWidth(label.text, label.size);
    EXPECT_LE(end, d->objects.verticalLines[0][1]->x1 - style.numberGap + 0.01f);
    // Clear of the numbers after it on its string and the one above.
    for (int j = i + 1; j <= 7; ++j) {
      const engine::Text& later = drawnAt(d->objects, j, &TabEvent::number);
      if (later.y == number.y || later.y == number.y - style.lineGap) {
        EXPECT_LE(end, extent(later).first + 0.01f) << j;
      }
    }
  }
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 1, &TabEvent::bendLabel).size, style.bendLabelFontSize);
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 2, &TabEvent::bendLabel).size,
                  style.bendLabelFontSize);  // an eighth has room
  EXPECT_EQ(std::count_if(d->objects.events.begin(), d->objects.events.end(),
                          [](const TabEvent& e) { return e.bendLabel != nullptr; }),
            4);
}

TEST(TabStyle, BarsSideBySideAndEveryLengthScaled) {
  Riff riff = riffOf({{64, 50},
                      {355, 25},
                      {355, 25},
                      {155, 100},
                      {257, 100},
                      {52, 17},
                      {54, 17},
                      {55, 17},
                      {57, 17},
                      {59, 17},
                      {60, 15}});
  // Two bars a row across 640: bar 2 right of bar 1, bar 3 under bar 1.
  TabStyle wide;
  wide.width = 640;
  wide.barsPerRow = 2;
  engine::Group view;
  TabObjects o;
  drawTab(view, riff, wide, o);
  EXPECT_FLOAT_EQ(o.verticalLines[0][1]->x1, 5 + 315);
  EXPECT_FLOAT_EQ(o.verticalLines[1][0]->x1, 5 + 315);
  EXPECT_FLOAT_EQ(o.horizontalLines[1][0]->y1, o.horizontalLines[0][0]->y1);
  EXPECT_FLOAT_EQ(o.horizontalLines[2][0]->y1, 10 + 95);
  EXPECT_FLOAT_EQ(o.horizontalLines[2][0]->x1, 5);
  EXPECT_FLOAT_EQ(o.horizontalLines[3][5]->x2, 635);
  // Each event's stem within its own bar.
  int start = 0;
  for (std::size_t k = 0; k < riff.events.size(); ++k) {
    const int i = static_cast<int>(k) + 1, bar = start / kBarLength + 1;
    start += riff.events[k].sleep;
    const engine::Line& stem = drawnAt(o, i, &TabEvent::stem);
    EXPECT_GT(stem.x1, o.verticalLines[bar - 1][0]->x1) << i;
    EXPECT_LT(stem.x1, o.verticalLines[bar - 1][1]->x1) << i;
  }

  // The style scaled by 2 across twice the width: every object twice as large and as far out.
  TabStyle doubled = TabStyle{}.scaled(2);
  doubled.width = 640;
  engine::Group one, two;
  TabObjects a, b;
  drawTab(one, riff, TabStyle{}, a);
  drawTab(two, riff, doubled, b);
  ASSERT_EQ(one.children().size(), two.children().size());
  for (std::size_t k = 0; k < one.children().size(); ++k) {
    const engine::DisplayObject& x = *one.children()[k];
    const engine::DisplayObject& y = *two.children()[k];
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(2 * x.x, y.x);
    EXPECT_FLOAT_EQ(2 * x.y, y.y);
    if (const auto* t = dynamic_cast<const engine::Text*>(&x)) {
      EXPECT_FLOAT_EQ(2 * t->size, dynamic_cast<const engine::Text&>(y).size);
    }
    if (const auto* l = dynamic_cast<const engine::Line*>(&x); l != nullptr && l->visible) {
      const auto& m = dynamic_cast<const engine::Line&>(y);
      EXPECT_FLOAT_EQ(2 * l->x1, m.x1);
      EXPECT_FLOAT_EQ(2 * l->y2, m.y2);
      EXPECT_FLOAT_EQ(2 * l->strokeWidth, m.strokeWidth);
    }
    if (const auto* r = dynamic_cast<const engine::Rect*>(&x)) {
      EXPECT_FLOAT_EQ(2 * r->width, dynamic_cast<const engine::Rect&>(y).width);
    }
    if (const auto* i = dynamic_cast<const engine::Image*>(&x)) {
      EXPECT_FLOAT_EQ(2 * i->height, dynamic_cast<const engine::Image&>(y).height);
    }
  }
}

TEST(TabNumbers, RestSymbolsFollowTheDurationAndTheHarmonyBassTablePlacesThem) {
  const auto d = draw(riffOf({{kRest, 25}, {455, 25}, {kRest, 50}, {64, 50}, {453, 50}}));
  EXPECT_EQ(drawnAt(d->objects, 1, &TabEvent::rest).path, "UI/semiquaver.png");
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 1, &TabEvent::rest).width, 10);
  EXPECT_EQ(drawnAt(d->objects, 3, &TabEvent::rest).path, "UI/quaver.png");
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 3, &TabEvent::rest).height, 14);
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 1, &TabEvent::number).y,
                  stringY(3));                                     // the harmony-bass rest: string 3
  EXPECT_EQ(drawnAt(d->objects, 2, &TabEvent::number).text, "3");  // 455: fret 3 of the low string
  EXPECT_EQ(drawnAt(d->objects, 4, &TabEvent::number).text, "2");  // 64: string 4 in both tables
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 4, &TabEvent::number).y, stringY(4));
}

TEST(TabNumbers, HammerFiguresShowHammerAndPullOnOneString) {
  // 60 is fret 2 of string 5; 62, though fret 5 of string 5 too, shows as its fret on 60's string.
  auto d = draw(riffOf({{60, 25}, {62, 25}, {60, 50}}));
  const auto t = [&](int k) -> const engine::Text& { return drawnAt(d->objects, k, &TabEvent::number); };
  EXPECT_EQ(t(1).text, "3 h");
  EXPECT_EQ(t(2).text, "5 p");
  EXPECT_FLOAT_EQ(t(2).y, t(1).y);
  EXPECT_EQ(t(3).text, "3");
  // Not a figure: off the beat, or with a chug in it.
  d = draw(riffOf({{52, 50}, {60, 25}, {62, 25}, {60, 50}, {64, 50}}));
  EXPECT_EQ(drawnAt(d->objects, 2, &TabEvent::number).text, "3");
  d = draw(riffOf({{60, 25}, {52, 25}, {60, 50}}));
  EXPECT_EQ(drawnAt(d->objects, 1, &TabEvent::number).text, "3");
  // Nor an enclosure in the same rhythm, which returns to another note: each note its own fret.
  d = draw(riffOf({{60, 25}, {58, 25}, {59, 50}}));
  EXPECT_EQ(drawnAt(d->objects, 1, &TabEvent::number).text, "3");
  EXPECT_EQ(drawnAt(d->objects, 2, &TabEvent::number).text, "1");
  EXPECT_EQ(drawnAt(d->objects, 3, &TabEvent::number).text, "2");
  // The figure as the riff's last beat still gets its " p".
  Riff last = riffOf({});
  last.events.resize(15);
  last.events.insert(last.events.end(), {{64, 25}, {65, 25}, {64, 50}});
  d = draw(last);
  EXPECT_EQ(drawnAt(d->objects, 17, &TabEvent::number).text, "3 p");
}

TEST(TabStems, HangUnderEveryEventIncludingRests) {
  const auto d = draw(riffOf({{kRest, 100}}));
  // Sixteen quarters: four a stave; stems hang 10 to 25 below each stave's bottom line.
  ASSERT_EQ(d->objects.events.size(), 16u);
  for (int i = 1; i <= 16; ++i) {
    const engine::Line& stem = drawnAt(d->objects, i, &TabEvent::stem);
    const float bottom = 10 + 50 + static_cast<float>((i - 1) / 4) * 95;
    EXPECT_FLOAT_EQ(stem.x1, drawnAt(d->objects, i, &TabEvent::number).x);
    EXPECT_FLOAT_EQ(stem.y1, bottom + 10) << i;
    EXPECT_FLOAT_EQ(stem.y2, bottom + 25) << i;
  }
}

TEST(TabBeams, GroupEachBeatAndLabelSextupletsTripletsAndBends) {
  Riff riff = riffOf({{64, 50},
                      {66, 50},  // beat 1: one beam
                      {64, 50},
                      {66, 25},
                      {67, 25},  // beat 2: main to the third, second beam over the sixteenths
                      {52, 25},
                      {52, 25},
                      {52, 25},
                      {52, 25},    // beat 3: four sixteenths
                      {160, 100},  // beat 4: a bend, no visible beam
                      {52, 17},
                      {54, 17},
                      {55, 17},
                      {57, 17},
                      {59, 17},
                      {60, 15}});              // beat 5: a sextuplet
  riff.events.resize(riff.events.size() - 2);  // make room for the triplet over beats 15 and 16
  riff.events.insert(riff.events.end(), {{64, 66}, {62, 66}, {59, 68}});
  const auto d = draw(riff);
  const auto beam = [&](int k) -> const engine::Line& { return drawnAt(d->objects, k, &TabEvent::beam); };
  const auto second = [&](int k) -> const engine::Line& {
    return drawnAt(d->objects, k, &TabEvent::secondBeam);
  };
  const auto stem = [&](int k) -> const engine::Line& { return drawnAt(d->objects, k, &TabEvent::stem); };
  const auto label = [&](int k) -> const engine::Text& {
    return drawnAt(d->objects, k, &TabEvent::tupletLabel);
  };
  EXPECT_FLOAT_EQ(beam(1).x2, stem(2).x1);
  EXPECT_FALSE(hasDrawn(d->objects, 1, &TabEvent::secondBeam));
  EXPECT_FLOAT_EQ(beam(3).x2, stem(5).x1);
  EXPECT_FLOAT_EQ(second(3).x1, stem(4).x1);
  EXPECT_FLOAT_EQ(second(3).y1, beam(3).y1 - 5);
  EXPECT_FLOAT_EQ(beam(6).x2, stem(9).x1);
  EXPECT_FLOAT_EQ(second(6).x2, stem(9).x1);
  EXPECT_FLOAT_EQ(beam(6).y1, stem(6).y2);  // the main beam runs along the stems' ends
  EXPECT_FLOAT_EQ(beam(6).strokeWidth, 4);
  EXPECT_FALSE(hasDrawn(d->objects, 10, &TabEvent::beam));
  EXPECT_FALSE(hasDrawn(d->objects, 10, &TabEvent::tupletLabel));  // the bend's label stands by its number
  EXPECT_FLOAT_EQ(beam(11).x2, stem(16).x1);
  EXPECT_EQ(label(11).text, "6");
  EXPECT_FLOAT_EQ(label(11).size, 8);
  EXPECT_FLOAT_EQ(label(11).x, stem(14).x1 - 7);
  EXPECT_FLOAT_EQ(label(11).y, beam(11).y1 + 7);
  // The triplet: no beams, one long label on its first event only.
  const int n = static_cast<int>(riff.events.size());
  EXPECT_FALSE(hasDrawn(d->objects, n - 2, &TabEvent::beam));
  EXPECT_EQ(label(n - 2).text, kTripletLabel);
  EXPECT_FLOAT_EQ(label(n - 2).size, 8);
  EXPECT_FLOAT_EQ(label(n - 2).x, stem(n - 2).x1 + 10);
  EXPECT_FALSE(hasDrawn(d->objects, n, &TabEvent::tupletLabel));
  EXPECT_FALSE(hasDrawn(d->objects, n, &TabEvent::beam));
}

TEST(TabBeams, APatternNeedingAnEventAfterTheLastDoesNotMatch) {
  Riff riff = riffOf({});
  riff.events.resize(15);
  riff.events.insert(riff.events.end(), {{64, 50}, {52, 50}});
  const auto d = draw(riff);
  EXPECT_FLOAT_EQ(drawnAt(d->objects, 16, &TabEvent::beam).x2, drawnAt(d->objects, 17, &TabEvent::stem).x1);
  EXPECT_FALSE(hasDrawn(d->objects, 17, &TabEvent::beam));
}

// The beams and tuplet labels of a drawn riff as text, by event number: "3>5" a main beam from
// the stem of event 3 to that of 5, "=4-5" a second beam over the stems of 4 and 5, ",6@14" and
// ",3@14" the sextuplet and triplet labels where the style places them by the stem of 14. Each
// end is named by the first event from the beat's own on whose stem stands at its x; the
// heights are checked against the beat's first stem, and a place that matches none is "?".
std::string beamsOf(const Riff& riff) {
  engine::Group view;
  TabObjects o;
  const TabStyle style;
  drawTab(view, riff, style, o);
  std::ostringstream out;
  const int n = static_cast<int>(o.events.size());
  for (int i = 1; i <= n; ++i) {
    const TabEvent& e = *o.event(i);
    if (e.stem == nullptr) continue;
    const auto stemAt = [&](float x, bool atHeight) {
      for (int k = i; atHeight && k <= n; ++k) {
        if (const engine::Line* stem = o.event(k)->stem; stem != nullptr && stem->x1 == x)
          return std::to_string(k);
      }
      return std::string("?");
    };
    const float beamY = e.stem->y1 + style.beamYOffset;
    std::string beat;
    if (e.beam != nullptr) {
      const engine::Line& b = *e.beam;
      const bool atHeight = b.y1 == beamY && b.y2 == beamY;
      beat += stemAt(b.x1, atHeight) + ">" + stemAt(b.x2, atHeight);
    }
    if (e.secondBeam != nullptr) {
      const engine::Line& b = *e.secondBeam;
      const bool atHeight = b.y1 == beamY - style.secondBeamGap && b.y2 == b.y1;
      beat += "=" + stemAt(b.x1, atHeight) + "-" + stemAt(b.x2, atHeight);
    }
    if (e.tupletLabel != nullptr) {
      const engine::Text& t = *e.tupletLabel;
      const bool atHeight = t.y == beamY + style.labelOffset;
      if (t.text == "6") {
        beat += ",6@" + stemAt(t.x + style.sextupletLabelShift, atHeight);
      } else {
        beat += (t.text == kTripletLabel ? ",3@" : ",?@") + stemAt(t.x - style.tripletLabelShift, atHeight);
      }
    }
    if (!beat.empty()) out << ' ' << beat;
  }
  return out.str();
}

// Every way to fill one beat with the durations a riff may hold, each as a list of durations.
std::vector<std::vector<Hundredths>> everyBeatShape() {
  std::vector<std::vector<Hundredths>> shapes;
  std::vector<Hundredths> shape;
  const auto fill = [&](auto& self, int left) -> void {
    if (left == 0) shapes.push_back(shape);
    for (const Hundredths d : kDurations) {
      if (d > left || isTripletDuration(d)) continue;
      shape.push_back(d);
      self(self, left - d);
      shape.pop_back();
    }
  };
  fill(fill, kBeatLength);
  return shapes;
}

// The beams of two hundred generated riffs, and of riffs holding every shape a beat may take
// (fourteen a riff, then the closing triplet), as the tab drew them when its beam rules were
// written as a chain of conditions. tests/data/README.md says how to regenerate the recording.
TEST(TabBeams, GeneratedRiffsAndEveryBeatShapeKeepTheirRecordedBeams) {
  std::ostringstream actual;
  for (int seed = 1; seed <= 200; ++seed) {
    Random rng(static_cast<std::uint64_t>(seed));
    Generator generator(rng);
    const Sliders sliders = anySliders(rng);
    actual << "seed " << seed << ':' << beamsOf(generator.createNotes(sliders, 1 + seed % 30)) << '\n';
  }
  const auto shapes = everyBeatShape();
  ASSERT_EQ(shapes.size(), 77u);
  for (std::size_t first = 0; first < shapes.size(); first += 14) {
    Riff riff;
    for (std::size_t k = first; k < first + 14; ++k) {
      if (k >= shapes.size()) {
        riff.events.push_back({52, kQuarter});
        continue;
      }
      for (const Hundredths d : shapes[k]) riff.events.push_back({52, d});
    }
    for (const Hundredths d : kClosingTriplet) riff.events.push_back({64, d});
    ASSERT_EQ(riffShapeProblem(riff.events), "");
    actual << "shapes " << first + 1 << " to " << std::min(first + 14, shapes.size()) << ':' << beamsOf(riff)
           << '\n';
  }
  if (const char* out = std::getenv("RIFF_TAB_BEAMS_OUT")) std::ofstream(out) << actual.str();
  std::ifstream file(RIFF_TEST_DATA_DIR "/tab-beams.txt");
  ASSERT_TRUE(file) << RIFF_TEST_DATA_DIR "/tab-beams.txt";
  std::stringstream expected;
  expected << file.rdbuf();
  const auto lines = [](const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) v.push_back(line);
    return v;
  };
  const std::vector<std::string> want = lines(expected.str()), got = lines(actual.str());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]);
  // Every beam and label ends on a stem, and the recording holds every kind of them.
  EXPECT_EQ(actual.str().find('?'), std::string::npos);
  for (const char* kind : {"=", ",6@", ",3@"})
    EXPECT_NE(expected.str().find(kind), std::string::npos) << kind;
}

}  // namespace
}  // namespace riff
