// The on-screen tab of a riff played on another guitar: one line per string, every number where
// the tuning puts it and sounding the pitch the riff moves to, the strings' names at the left,
// nothing outside the tab's width or into the next row, and playback's light on every event.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/playback.h"
#include "app/tab_drawing.h"
#include "base/files.h"
#include "engine/headless.h"
#include "export/layout_tables.h"
#include "support/drawn_tab.h"
#include "support/temp_folder.h"

namespace riff {
namespace {

using test::drawnAt;

// Every kind of event the tab draws, in both layout tables: chugs, notes low and high, power
// chords rooted on each string (one on the top string, which moves down a string), a hammer
// figure, a bend, the three harmonics, a rest and a muted hit; then bass chugs with notes over
// them.
Riff ordinaryRiff() {
  Riff riff;
  riff.tempo = 120;
  riff.events = {
      {52, 50},     {64, 50},      {257, 100}, {267, 100}, {60, 25},   {62, 25},   {60, 50},   // bar 1
      {kRest, 100}, {kMuted, 100}, {355, 50},  {360, 50},  {366, 50},  {155, 50},              // bar 2
      {55, 25},     {57, 25},      {59, 25},   {61, 25},   {273, 100}, {280, 100}, {88, 100},  // bar 3
      {80, 50},     {70, 50},      {252, 100}, {72, 100},  {52, 100}};                         // bar 4
  return riff;
}
Riff harmonyBassRiff() {
  Riff riff;
  riff.tempo = 120;
  riff.events = {{452, 100}, {455, 100}, {kRest, 100}, {64, 50}, {453, 50}};
  for (int i = 0; i < 12; ++i) riff.events.push_back({i % 2 == 0 ? Code{457} : Code{71}, 100});
  return riff;
}

struct Drawn {
  engine::Group view;
  TabObjects objects;
};

std::unique_ptr<Drawn> draw(const Riff& riff, const Tuning& tuning, const TabStyle& style = {}) {
  auto d = std::make_unique<Drawn>();
  drawTab(d->view, riff, style, d->objects, tuning);
  return d;
}

// A drawn number as the guitarist reads it: the string whose line it sits on (found among the
// lines of the stave whose bar holds it; 0 when it sits on none) and its text.
struct Read {
  int string = 0;
  std::string text;
  bool operator==(const Read&) const = default;
};
Read readOf(const TabObjects& o, const engine::Text& t) {
  for (int stave = 0; stave < kBars; ++stave) {
    if (t.x < o.verticalLines[stave][0]->x1 || t.x > o.verticalLines[stave][1]->x1) continue;
    for (int j = 0; j < o.strings; ++j) {
      if (o.horizontalLines[stave][j] != nullptr && o.horizontalLines[stave][j]->y1 == t.y)
        return {j + 1, t.text};
    }
  }
  return {0, t.text};
}
int fretOf(const std::string& text) { return std::stoi(text); }

// A tuning that is E standard moved down, with any further strings a fourth under the sixth: it
// keeps every fret.
bool keepsEveryFret(const Tuning& t) {
  const auto keys = t.keysLowToHigh();
  for (int s = 1; s <= t.strings(); ++s) {
    const int e = s <= kStrings ? eStandard().openKey(s) : eStandard().openKey(kStrings) - 5 * (s - kStrings);
    if (t.openKey(s) != e - t.distance()) return false;
  }
  return keys.size() > 0;
}
// A drop tuning: six strings, the lowest a fifth under the next, the others E standard moved.
bool isDrop(const Tuning& t) {
  if (t.strings() != kStrings || t.openKey(5) - t.openKey(6) != 7) return false;
  const int shift = eStandard().openKey(5) - t.openKey(5);
  for (int s = 1; s <= 5; ++s) {
    if (t.openKey(s) != eStandard().openKey(s) - shift) return false;
  }
  return true;
}

TEST(TabOnATuning, EveryNumberOfEveryEventIsWhereTheTuningPutsItAndSoundsTheMovedPitch) {
  for (const Riff& riff : {ordinaryRiff(), harmonyBassRiff()}) {
    const LayoutTable& table = layoutTableFor(riff);
    const auto onE = draw(riff, eStandard());
    for (const Tuning& tuning : namedTunings()) {
      SCOPED_TRACE(tuning.name());
      const auto d = draw(riff, tuning);
      const TabObjects& o = d->objects;
      ASSERT_EQ(o.events.size(), riff.events.size());
      // One line per string on every stave, none past them.
      ASSERT_EQ(o.strings, tuning.strings());
      for (int stave = 0; stave < kBars; ++stave) {
        for (int j = 0; j < kMostStrings; ++j)
          EXPECT_EQ(o.horizontalLines[stave][j] != nullptr, j < tuning.strings()) << stave << " " << j;
        EXPECT_FLOAT_EQ(o.verticalLines[stave][0]->y2, o.horizontalLines[stave][tuning.strings() - 1]->y1);
      }
      for (std::size_t k = 0; k < riff.events.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        const Code code = riff.events[k].note;
        SCOPED_TRACE("event " + std::to_string(i) + ", code " + std::to_string(code));
        const TabEvent& e = *o.event(i);
        const LayoutEntry& entry = *table.find(code);
        const Read own = readOf(o, drawnAt(o, i, &TabEvent::number));
        if (isPowerChord(code)) {
          // Every note of the shape, root first, and together the keys the guitar plays.
          std::vector<Read> drawn = {own, readOf(o, drawnAt(o, i, &TabEvent::upperNumber))};
          if (e.octaveNumber != nullptr) drawn.push_back(readOf(o, *e.octaveNumber));
          std::vector<Read> model;
          std::vector<int> keys;
          for (const Fretting& at : powerChordOn(tuning, {entry.string, entry.fret}))
            model.push_back({at.string, std::to_string(at.fret)});
          for (const Read& r : drawn) keys.push_back(tuning.openKey(r.string) + fretOf(r.text));
          EXPECT_EQ(drawn, model);
          std::vector<int> played = playedKeys(tuning, code);
          std::sort(keys.begin(), keys.end());
          std::sort(played.begin(), played.end());
          EXPECT_EQ(keys, played);
          continue;
        }
        EXPECT_EQ(e.upperNumber, nullptr);
        EXPECT_EQ(e.octaveNumber, nullptr);
        if (const NaturalHarmonic* h = harmonicOf(code)) {
          EXPECT_EQ(own, (Read{harmonicOn(tuning, *h).string, entry.mark}));
        } else if (code == kRest) {
          EXPECT_EQ(own, (Read{mappedString(tuning, 3), ""}));
        } else if (code == kMuted) {
          EXPECT_EQ(own, (Read{tuning.strings(), "X"}));
        } else {
          // A note: its fret on its string sounds the riff's pitch moved down by the distance.
          ASSERT_NE(own.string, 0) << own.text;
          const int fret = fretOf(own.text);
          EXPECT_GE(fret, 0);
          EXPECT_LE(fret, kHighestFret);
          EXPECT_EQ(tuning.openKey(own.string) + fret, soundingKey(tuning, pitchOf(code))) << own.text;
          // Where the tuning puts it, or a hammer figure's hammer-on and pull-off on its picked
          // note's string.
          const bool hammered = own.text.ends_with(" h") || own.text.ends_with(" p");
          if (!hammered) {
            EXPECT_EQ(own, (Read{onTuning(tuning, {entry.string, entry.fret}).string, std::to_string(fret)}));
          }
        }
        // What the tuning keeps of the E-standard tab.
        const Read onEStandard = readOf(onE->objects, drawnAt(onE->objects, i, &TabEvent::number));
        if (keepsEveryFret(tuning)) {
          EXPECT_EQ(own, (Read{mappedString(tuning, onEStandard.string), onEStandard.text}));
        } else if (isDrop(tuning) && onEStandard.string == kStrings) {
          EXPECT_EQ(own, onEStandard);
        }
      }
    }
  }
}

TEST(TabOnATuning, ADropTuningPlaysTheLowStringsPowerChordsWithOneFinger) {
  // 257: root on the low string at fret 5; 267: on the D string, the shape as it is.
  const Riff riff = ordinaryRiff();
  for (const char* name : {"drop-d", "drop-c", "drop-a", "7-string-drop-a"}) {
    SCOPED_TRACE(name);
    const Tuning tuning = *parseTuning(name).tuning;
    const auto d = draw(riff, tuning);
    const TabObjects& o = d->objects;
    const std::vector<Read> chord = {readOf(o, drawnAt(o, 3, &TabEvent::number)),
                                     readOf(o, drawnAt(o, 3, &TabEvent::upperNumber)),
                                     readOf(o, drawnAt(o, 3, &TabEvent::octaveNumber))};
    const int low = tuning.strings();
    EXPECT_EQ(chord, (std::vector<Read>{{low, "5"}, {low - 1, "5"}, {low - 2, "5"}}));
    // All three stand at the root's beat position; the D-string chord keeps two notes.
    EXPECT_FLOAT_EQ(drawnAt(o, 3, &TabEvent::octaveNumber).x, drawnAt(o, 3, &TabEvent::number).x);
    EXPECT_EQ(o.event(4)->octaveNumber, nullptr);
    EXPECT_EQ(o.numbers().size(), riff.events.size() + 5 + 2);  // five chords' fifths, two octaves (252 too)
  }
}

TEST(TabOnATuning, StringNamesStandLeftOfEachRowOffEStandardWhenTheBarsKeepTheirWidth) {
  const Riff riff = ordinaryRiff();
  EXPECT_TRUE(draw(riff, eStandard())->objects.stringNames.empty());
  for (const char* name : {"drop-c", "eb-standard", "7-string", "8-string"}) {
    SCOPED_TRACE(name);
    const Tuning tuning = *parseTuning(name).tuning;
    TabStyle two;
    two.width = 640;
    two.barsPerRow = 2;
    for (const TabStyle& style : {TabStyle{}, two}) {
      const auto d = draw(riff, tuning, style);
      const TabObjects& o = d->objects;
      const int rows = kBars / style.barsPerRow;
      ASSERT_EQ(o.stringNames.size(), static_cast<std::size_t>(rows * tuning.strings()));
      const std::vector<std::string> names = stringNames(tuning);
      for (int row = 0; row < rows; ++row) {
        const int stave = row * style.barsPerRow;
        for (int s = 1; s <= tuning.strings(); ++s) {
          const engine::Text& n = *o.stringNames[static_cast<std::size_t>(row * tuning.strings() + s - 1)];
          EXPECT_EQ(n.text, names[static_cast<std::size_t>(s - 1)]);
          EXPECT_FLOAT_EQ(n.y, o.horizontalLines[stave][s - 1]->y1);
          // Right-aligned before the row's first bar line, inside the tab.
          EXPECT_LE(n.x - tabTextWidth(n.text, n.size), o.verticalLines[stave][0]->x1 + 0.01f);
          EXPECT_GE(n.x - n.anchorX * tabTextWidth(n.text, n.size), 0);
          EXPECT_LT(n.x, o.verticalLines[stave][0]->x1);
        }
      }
      // The bars take the rest of the row: the last bar line at the tab's right margin.
      EXPECT_FLOAT_EQ(o.verticalLines[kBars - 1][1]->x1, style.width - style.sidePadding);
    }
    // A tab too narrow to spare the names' column for them draws none, and its bars as on E
    // standard.
    TabStyle narrow;
    narrow.width = 100;
    const auto d = draw(riff, tuning, narrow);
    EXPECT_TRUE(d->objects.stringNames.empty());
    EXPECT_FLOAT_EQ(d->objects.verticalLines[0][0]->x1, narrow.sidePadding);
  }
}

// An upright box around a drawn object, as the renderer fills it.
struct Box {
  float left, top, right, bottom;
};
Box boxOf(const engine::DisplayObject& object) {
  if (const auto* l = dynamic_cast<const engine::Line*>(&object)) {
    const float half = l->strokeWidth / 2;
    return {std::min(l->x1, l->x2) - half, std::min(l->y1, l->y2) - half, std::max(l->x1, l->x2) + half,
            std::max(l->y1, l->y2) + half};
  }
  if (const auto* t = dynamic_cast<const engine::Text*>(&object)) {
    const float w = tabTextWidth(t->text, t->size);
    return {t->x - t->anchorX * w, t->y - t->anchorY * t->size, t->x + (1 - t->anchorX) * w,
            t->y + (1 - t->anchorY) * t->size};
  }
  float w = 0, h = 0;
  if (const auto* r = dynamic_cast<const engine::Rect*>(&object)) {
    w = r->width;
    h = r->height;
  } else if (const auto* i = dynamic_cast<const engine::Image*>(&object)) {
    w = i->width;
    h = i->height;
  }
  return {object.x - w / 2, object.y - h / 2, object.x + w / 2, object.y + h / 2};
}

TEST(TabOnATuning, EveryObjectStaysInsideTheTabAndItsOwnRowOfStaves) {
  // The tab of the smallest window (320 wide, one bar a row), and of wide windows (bars side by
  // side, every length larger).
  TabStyle two = TabStyle{}.scaled(1.5f);
  two.width = 960;
  two.barsPerRow = 2;
  TabStyle four = TabStyle{}.scaled(1.25f);
  four.width = 1600;
  four.barsPerRow = 4;
  for (const TabStyle& style : {TabStyle{}, two, four}) {
    for (const Tuning& tuning : namedTunings()) {
      SCOPED_TRACE(tuning.name() + " across " + std::to_string(style.width));
      const auto d = draw(ordinaryRiff(), tuning, style);
      const float pitch = style.rowPitch(tuning.strings());
      int checked = 0;
      for (const auto& child : d->view.children()) {
        if (!child->visible) continue;  // the scroll extent
        const Box b = boxOf(*child);
        EXPECT_GE(b.left, 0) << child->name;
        EXPECT_LE(b.right, style.width) << child->name;
        // From the margin above a row's top line to that above the next row's.
        const float row = std::floor(b.top / pitch);
        EXPECT_GE(b.top, 0) << child->name;
        EXPECT_LT(b.bottom, (row + 1) * pitch) << child->name << " of row " << row;
        ++checked;
      }
      EXPECT_GT(checked, 100);
      // The stems hang from under the bottom line of the number's own stave.
      for (const TabEvent& e : d->objects.events) {
        const float row = std::floor(e.number->y / pitch);
        EXPECT_FLOAT_EQ(e.stem->x1, e.number->x);
        EXPECT_FLOAT_EQ(e.stem->y1, style.startY + row * pitch +
                                        static_cast<float>(tuning.strings() - 1) * style.lineGap +
                                        style.stemYStart);
      }
    }
  }
}

TEST(TabOnATuning, EStandardDrawsTheSameObjectsWithOrWithoutTheTuningGiven) {
  const Riff riff = ordinaryRiff();
  engine::Group a, b;
  TabObjects x, y;
  drawTab(a, riff, TabStyle{}, x);
  drawTab(b, riff, TabStyle{}, y, *parseTuning("E A D G B E").tuning);
  ASSERT_EQ(a.children().size(), b.children().size());
  for (std::size_t k = 0; k < a.children().size(); ++k) {
    EXPECT_EQ(a.children()[k]->x, b.children()[k]->x) << k;
    EXPECT_EQ(a.children()[k]->y, b.children()[k]->y) << k;
    const auto* t = dynamic_cast<const engine::Text*>(a.children()[k].get());
    if (t != nullptr) {
      EXPECT_EQ(t->text, dynamic_cast<const engine::Text&>(*b.children()[k]).text) << k;
    }
  }
  EXPECT_EQ(x.strings, kStrings);
  EXPECT_TRUE(y.stringNames.empty());
}

class TabOnATuningPlayback : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    file = dir / "riff.wav";
    ASSERT_TRUE(writeWholeFile(file, "RIFF"));  // the recording audio only asks whether it exists
  }
  std::filesystem::path file;
  engine::HeadlessPlatform platform;
  engine::Group view;
  TabStyle style;
  TabObjects tab;
  Playback playback{platform.audio, platform.timers, tab, style};
};

TEST_F(TabOnATuningPlayback, LightsEveryEventsOwnNumberInTurnAndNoneOfAChordsUpperNumbers) {
  // Drop C: the riff's third event is the one-finger chord of three numbers.
  const Riff riff = ordinaryRiff();
  drawTab(view, riff, style, tab, *parseTuning("drop-c").tuning);
  ASSERT_NE(tab.event(3)->octaveNumber, nullptr);
  const double start = platform.clock.nowMs();
  playback.playAudio(0, riff, riff.tempo, file);
  int at = 0;  // hundredths of a beat from the riff's start
  for (std::size_t k = 0; k < riff.events.size(); ++k) {
    // Half a sixteenth into each event: its number alone is lit.
    platform.advance(start + Playback::kStartMs + (at + 12) * 600.0 / riff.tempo - platform.clock.nowMs());
    EXPECT_EQ(test::litNumbers(tab, style.highlightColour), std::vector<int>{static_cast<int>(k) + 1});
    at += riff.events[k].sleep;
  }
  EXPECT_EQ(tab.event(3)->octaveNumber->colour, style.fontColour);
}

}  // namespace
}  // namespace riff
