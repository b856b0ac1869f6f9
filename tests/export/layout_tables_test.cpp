#include "export/layout_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "generator/ascii_tab.h"

namespace riff {
namespace {

constexpr int kOpen[] = {0, 76, 71, 67, 62, 57, 52};

TEST(LayoutTables, HarmonyBassTableAsTabled) {
  const LayoutTable& t = LayoutTables::get().harmonyBassLayoutTable;
  struct Case {
    Code code;
    LayoutEntry entry;
  };
  const Case cases[] = {
      {57, {5, 0, ""}},
      {70, {4, 8, ""}},
      {71, {3, 4, ""}},
      {88, {1, 12, ""}},
      {455, {6, 3, ""}},
      {452, {6, 0, ""}},
      {188, {1, 12, ""}},
      {288, {1, 12, ""}},
      {488, {1, 12, ""}},
      {kRest, {3, -1, "R"}},
      {kMuted, {6, -1, "X"}},
      {355, {6, -1, "\u20393\u203A"}},
      {360, {5, -1, "\u20393\u203A"}},
      {366, {4, -1, "\u20394\u203A"}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(t.find(c.code), nullptr) << c.code;
    EXPECT_EQ(*t.find(c.code), c.entry) << c.code;
  }
  for (int code : {352, 51, 0, 89, 120, 151, 389, 500, -3})
    EXPECT_EQ(t.find(static_cast<Code>(code)), nullptr) << code;
}

TEST(LayoutTables, NoteTableIsPlayableAndKeepsPowerChordRootsOffTheTopString) {
  const LayoutTable& t = LayoutTables::get().noteLayoutTable;
  for (int code = 52; code <= 88; ++code) {
    const LayoutEntry* e = t.find(static_cast<Code>(code));
    ASSERT_NE(e, nullptr) << code;
    EXPECT_GE(e->string, 2) << code;  // a power chord's fifth goes one string higher
    EXPECT_LE(e->string, 6) << code;
    EXPECT_EQ(e->fret, code - kOpen[e->string]) << code;
    EXPECT_GE(e->fret, 0) << code;
    for (int offset : {100, 200, 400})
      EXPECT_EQ(*t.find(static_cast<Code>(code + offset)), *e) << code + offset;
  }
  // The low positions of a riff in E, as the text tab shows them.
  EXPECT_EQ(*t.find(57), (LayoutEntry{6, 5, ""}));
  EXPECT_EQ(*t.find(62), (LayoutEntry{5, 5, ""}));
  EXPECT_EQ(*t.find(72), (LayoutEntry{4, 10, ""}));
  EXPECT_EQ(t.find(kRest)->mark, "R");
  EXPECT_NE(t.find(kMuted), nullptr);
  EXPECT_EQ(t.find(352), nullptr);
}

TEST(LayoutTables, ABassChugAnywhereChoosesTheHarmonyBassTableForTheWholeRiff) {
  Riff riff;
  riff.events = {{64, 50}, {kMuted, 50}};
  EXPECT_EQ(&layoutTableFor(riff), &LayoutTables::get().noteLayoutTable);
  riff.events.push_back({455, 50});
  EXPECT_EQ(&layoutTableFor(riff), &LayoutTables::get().harmonyBassLayoutTable);
  riff.events.back().note = 499;  // strictly between 400 and 499 only
  EXPECT_EQ(&layoutTableFor(riff), &LayoutTables::get().noteLayoutTable);
}

// The strings and frets the text tab draws a code on: every string cell that is not "--".
std::map<int, int> textTabFrets(Code code) {
  const AsciiEntry cells = asciiCells(code);
  std::map<int, int> frets;
  for (int string = 1; string <= kStrings; ++string) {
    const auto& cell = cells[string - 1];
    if (cell[0] == '-' && cell[1] == '-') continue;
    frets[string] = cell[1] == '-' ? cell[0] - '0' : (cell[0] - '0') * 10 + (cell[1] - '0');
  }
  return frets;
}

// The strings and frets the screen draws a code on with a table: its entry, and for a power
// chord the root and fifth where they are played.
std::map<int, int> screenFrets(const LayoutTable& table, Code code) {
  const LayoutEntry& e = *table.find(code);
  if (!isPowerChord(code)) return {{e.string, e.fret}};
  const PowerChordFrets chord = powerChordFrets({e.string, e.fret});
  return {{chord.root.string, chord.root.fret}, {chord.fifth.string, chord.fifth.fret}};
}

// The text tab has one fretboard map; the screen has one per kind of riff, and the maps differ
// only at the pitches below, for the plain pitch, its bend and its bass chug alike. There the
// screen's ordinary map still draws each power chord as the text tab does: a root on the top
// string is moved to the B string, where that map places it to begin with.
TEST(LayoutTables, DifferFromTheTextTabOnlyWhereTabled) {
  struct Differs {
    int pitch;
    Fretting text, screen;
  };
  const struct {
    const char* name;
    const LayoutTable& table;
    std::vector<Differs> differs;
    bool chordsAgreeThere;
  } maps[] = {
      {"ordinary riffs",
       LayoutTables::get().noteLayoutTable,
       {{80, {1, 4}, {2, 9}},
        {81, {1, 5}, {2, 10}},
        {82, {1, 6}, {2, 11}},
        {83, {1, 7}, {2, 12}},
        {84, {1, 8}, {2, 13}},
        {85, {1, 9}, {2, 14}},
        {86, {1, 10}, {2, 15}},
        {87, {1, 11}, {2, 16}},
        {88, {1, 12}, {2, 17}}},
       true},
      {"harmony-bass riffs",
       LayoutTables::get().harmonyBassLayoutTable,
       {{57, {6, 5}, {5, 0}}, {62, {5, 5}, {4, 0}}, {71, {4, 9}, {3, 4}}, {72, {4, 10}, {3, 5}}},
       false},
  };
  for (const auto& map : maps) {
    SCOPED_TRACE(map.name);
    for (int pitch = kLowestPitch; pitch <= kHighestPitch; ++pitch) {
      const auto differs = std::find_if(map.differs.begin(), map.differs.end(),
                                        [pitch](const Differs& d) { return d.pitch == pitch; });
      for (int kind : {0, int{kBend}, int{kBassChug}}) {
        const Code code = static_cast<Code>(pitch + kind);
        if (differs == map.differs.end()) {
          EXPECT_EQ(textTabFrets(code), screenFrets(map.table, code)) << code;
        } else {
          EXPECT_EQ(textTabFrets(code), (std::map<int, int>{{differs->text.string, differs->text.fret}}))
              << code;
          EXPECT_EQ(screenFrets(map.table, code),
                    (std::map<int, int>{{differs->screen.string, differs->screen.fret}}))
              << code;
        }
      }
      const Code chord = static_cast<Code>(pitch + kPowerChord);
      const bool chordsAgree = differs == map.differs.end() || map.chordsAgreeThere;
      EXPECT_EQ(textTabFrets(chord) == screenFrets(map.table, chord), chordsAgree) << chord;
    }
  }
}

}  // namespace
}  // namespace riff
