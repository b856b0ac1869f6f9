#include "output/tab_drawing.h"

#include <gtest/gtest.h>

namespace riff {
namespace {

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

constexpr float kW = 310;  // usable width of a 320-wide view
float beatX(int beat) { return 5 + 0.026f * kW + static_cast<float>(beat - 1) / 4 * kW; }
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
  const auto& t = d->objects.tabText;
  EXPECT_EQ(t.at(1)->text, "0");
  EXPECT_FLOAT_EQ(t.at(1)->x, beatX(1));
  EXPECT_FLOAT_EQ(t.at(1)->y, stringY(6));
  EXPECT_EQ(t.at(2)->text, "2");  // 64: string 4 fret 2
  EXPECT_FLOAT_EQ(t.at(2)->y, stringY(4));
  EXPECT_FLOAT_EQ(t.at(2)->x, beatX(1) + kW / 8);
  EXPECT_FLOAT_EQ(t.at(2)->anchorX, 0.15f);
  // A rest: an empty number on its string and a quarter-rest symbol beside it.
  EXPECT_EQ(t.at(3)->text, "");
  ASSERT_TRUE(d->objects.rest.contains(3));
  EXPECT_EQ(d->objects.rest.at(3)->path, "UI/crotchet.png");
  EXPECT_FLOAT_EQ(d->objects.rest.at(3)->x, beatX(2) + 3);
  EXPECT_FLOAT_EQ(d->objects.rest.at(3)->y, stringY(3) + 5);
  // A power chord with base fret 5 on string 6 shows 5 there and 7 on string 5 at the same x.
  EXPECT_EQ(t.at(6)->text, "5");
  EXPECT_FLOAT_EQ(t.at(6)->y, stringY(6, 2));
  EXPECT_EQ(t.at(TabObjects::kUpperNumber + 6)->text, "7");
  EXPECT_FLOAT_EQ(t.at(TabObjects::kUpperNumber + 6)->y, stringY(5, 2));
  EXPECT_FLOAT_EQ(t.at(TabObjects::kUpperNumber + 6)->x, t.at(6)->x);
  // Numbers 1 to n without a gap.
  const int n = static_cast<int>(riffOf({}).events.size());
  for (int i = 1; i <= n; ++i) EXPECT_TRUE(t.contains(i)) << i;
}

TEST(TabNumbers, RestSymbolsFollowTheDurationAndTheHarmonyBassTablePlacesThem) {
  const auto d = draw(riffOf({{kRest, 25}, {455, 25}, {kRest, 50}, {64, 50}, {453, 50}}));
  EXPECT_EQ(d->objects.rest.at(1)->path, "UI/semiquaver.png");
  EXPECT_FLOAT_EQ(d->objects.rest.at(1)->width, 10);
  EXPECT_EQ(d->objects.rest.at(3)->path, "UI/quaver.png");
  EXPECT_FLOAT_EQ(d->objects.rest.at(3)->height, 14);
  EXPECT_FLOAT_EQ(d->objects.tabText.at(1)->y, stringY(3));  // the harmony-bass rest: string 3
  EXPECT_EQ(d->objects.tabText.at(2)->text, "3");            // 455: fret 3 of the low string
  EXPECT_EQ(d->objects.tabText.at(4)->text, "2");            // 64: string 4 in both tables
  EXPECT_FLOAT_EQ(d->objects.tabText.at(4)->y, stringY(4));
}

TEST(TabNumbers, HammerFiguresShowHammerAndPullOnOneString) {
  // 60 is fret 2 of string 5; 62, though fret 5 of string 5 too, shows as its fret on 60's string.
  auto d = draw(riffOf({{60, 25}, {62, 25}, {60, 50}}));
  const auto& t = d->objects.tabText;
  EXPECT_EQ(t.at(1)->text, "3 h");
  EXPECT_EQ(t.at(2)->text, "5 p");
  EXPECT_FLOAT_EQ(t.at(2)->y, t.at(1)->y);
  EXPECT_EQ(t.at(3)->text, "3");
  // Not a figure: off the beat, or with a chug in it.
  d = draw(riffOf({{52, 50}, {60, 25}, {62, 25}, {60, 50}, {64, 50}}));
  EXPECT_EQ(d->objects.tabText.at(2)->text, "3");
  d = draw(riffOf({{60, 25}, {52, 25}, {60, 50}}));
  EXPECT_EQ(d->objects.tabText.at(1)->text, "3");
  // Nor an enclosure in the same rhythm, which returns to another note: each note its own fret.
  d = draw(riffOf({{60, 25}, {58, 25}, {59, 50}}));
  EXPECT_EQ(d->objects.tabText.at(1)->text, "3");
  EXPECT_EQ(d->objects.tabText.at(2)->text, "1");
  EXPECT_EQ(d->objects.tabText.at(3)->text, "2");
  // The figure as the riff's last beat still gets its " p".
  Riff last = riffOf({});
  last.events.resize(15);
  last.events.insert(last.events.end(), {{64, 25}, {65, 25}, {64, 50}});
  d = draw(last);
  EXPECT_EQ(d->objects.tabText.at(17)->text, "3 p");
}

TEST(TabStems, HangUnderEveryEventIncludingRests) {
  const auto d = draw(riffOf({{kRest, 100}}));
  // Sixteen quarters: four a stave; stems hang 10 to 25 below each stave's bottom line.
  ASSERT_EQ(d->objects.rhythmVerticalLines.size(), 16u);
  for (const auto& [i, number] : d->objects.tabText) {
    const engine::Line* stem = d->objects.rhythmVerticalLines.at(i);
    const float bottom = 10 + 50 + static_cast<float>((i - 1) / 4) * 95;
    EXPECT_FLOAT_EQ(stem->x1, number->x + 2);
    EXPECT_FLOAT_EQ(stem->y1, bottom + 10) << i;
    EXPECT_FLOAT_EQ(stem->y2, bottom + 25) << i;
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
  const auto& beams = d->objects.rhythmHorizontalLines;
  const auto& stems = d->objects.rhythmVerticalLines;
  const auto& labels = d->objects.rhythmTripletNumber;
  EXPECT_FLOAT_EQ(beams.at(1)->x2, stems.at(2)->x1);
  EXPECT_FALSE(beams.contains(TabObjects::kSecondBeam + 1));
  EXPECT_FLOAT_EQ(beams.at(3)->x2, stems.at(5)->x1);
  EXPECT_FLOAT_EQ(beams.at(TabObjects::kSecondBeam + 3)->x1, stems.at(4)->x1);
  EXPECT_FLOAT_EQ(beams.at(TabObjects::kSecondBeam + 3)->y1, beams.at(3)->y1 - 5);
  EXPECT_FLOAT_EQ(beams.at(6)->x2, stems.at(9)->x1);
  EXPECT_FLOAT_EQ(beams.at(TabObjects::kSecondBeam + 6)->x2, stems.at(9)->x1);
  EXPECT_FLOAT_EQ(beams.at(6)->y1, stems.at(6)->y2);  // the main beam runs along the stems' ends
  EXPECT_FLOAT_EQ(beams.at(6)->strokeWidth, 4);
  EXPECT_FALSE(beams.contains(10));
  EXPECT_EQ(labels.at(10)->text, kBendLabel);
  EXPECT_FLOAT_EQ(labels.at(10)->size, 11);  // as large as the numbers, the others at 8
  EXPECT_FLOAT_EQ(labels.at(10)->x, stems.at(10)->x1);
  EXPECT_FLOAT_EQ(labels.at(10)->y, stems.at(10)->y2 + 7);
  EXPECT_FLOAT_EQ(beams.at(11)->x2, stems.at(16)->x1);
  EXPECT_EQ(labels.at(11)->text, "6");
  EXPECT_FLOAT_EQ(labels.at(11)->size, 8);
  EXPECT_FLOAT_EQ(labels.at(11)->x, stems.at(14)->x1 - 7);
  EXPECT_FLOAT_EQ(labels.at(11)->y, beams.at(11)->y1 + 7);
  // The triplet: no beams, one long label on its first event only.
  const int n = static_cast<int>(riff.events.size());
  EXPECT_FALSE(beams.contains(n - 2));
  EXPECT_EQ(labels.at(n - 2)->text, kTripletLabel);
  EXPECT_FLOAT_EQ(labels.at(n - 2)->size, 8);
  EXPECT_FLOAT_EQ(labels.at(n - 2)->x, stems.at(n - 2)->x1 + 10);
  EXPECT_FALSE(labels.contains(n));
  EXPECT_FALSE(beams.contains(n));
}

TEST(TabBeams, APatternNeedingAnEventAfterTheLastDoesNotMatch) {
  Riff riff = riffOf({});
  riff.events.resize(15);
  riff.events.insert(riff.events.end(), {{64, 50}, {52, 50}});
  const auto d = draw(riff);
  EXPECT_FLOAT_EQ(d->objects.rhythmHorizontalLines.at(16)->x2, d->objects.rhythmVerticalLines.at(17)->x1);
  EXPECT_FALSE(d->objects.rhythmHorizontalLines.contains(17));
}

}  // namespace
}  // namespace riff
