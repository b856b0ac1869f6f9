#include "generator/ascii_tab.h"

#include <gtest/gtest.h>

#include "support/events.h"

namespace riff {
namespace {

using test::eventList;
using test::repeated;

std::string cellsOf(Code code) {
  const AsciiEntry e = asciiCells(code);
  std::string s;
  for (const auto& cell : e) s += std::string(cell.data(), 2) + "|";
  return s;  // strings 1 to 6, then the annotation, each followed by '|'
}

TEST(AsciiTable, TellingRows) {
  struct Case {
    Code code;
    const char* cells;
  };
  const Case cases[] = {
      {52, "--|--|--|--|--|0-|  |"},  {57, "--|--|--|--|--|5-|  |"},    {62, "--|--|--|--|5-|--|  |"},
      {63, "--|--|--|1-|--|--|  |"},  {72, "--|--|--|10|--|--|  |"},    {252, "--|--|--|--|2-|0-|  |"},
      {258, "--|--|--|3-|1-|--|  |"}, {269, "--|--|9-|7-|--|--|  |"},   {169, "--|--|--|7-|--|--|b |"},
      {355, "--|--|--|--|--|3-|* |"}, {360, "--|--|--|--|3-|--|* |"},   {366, "--|--|--|4-|--|--|* |"},
      {455, "--|--|--|--|--|3-|  |"}, {kRest, "r-|--|--|--|--|--|  |"}, {kMuted, "--|--|--|x-|x-|x-|  |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cellsOf(c.code), c.cells) << c.code;
    EXPECT_TRUE(asciiEntry(c.code).has_value()) << c.code;
  }
}

TEST(AsciiTable, HoldsExactlyItsCodesAndStillDrawsOthersLegibly) {
  int held = 0;
  for (int code = -10; code < 1000; ++code) held += asciiEntry(static_cast<Code>(code)).has_value();
  EXPECT_EQ(held, 21 + 18 + 18 + 3 + 6 + 2);
  for (int outside : {73, 88, 170, 288, 352, 458, 30, 999, int{kSlotNote}}) {
    EXPECT_FALSE(asciiEntry(static_cast<Code>(outside)).has_value()) << outside;
  }
  // Beyond the table, pitches continue up the higher strings; unknown codes show a "?".
  EXPECT_EQ(cellsOf(76), "--|5-|--|--|--|--|  |");
  EXPECT_EQ(cellsOf(88), "12|--|--|--|--|--|  |");
  EXPECT_EQ(cellsOf(185), "9-|--|--|--|--|--|b |");
  EXPECT_EQ(cellsOf(285), "16|14|--|--|--|--|  |");
  EXPECT_EQ(cellsOf(273), "--|9-|6-|--|--|--|  |");  // a G-string root: its fifth three frets up on B
  EXPECT_EQ(cellsOf(999), "?-|--|--|--|--|--|? |");
}

TEST(AsciiTab, EighthChugsGiveEightCellsABar) {
  const auto lines = asciiTab(repeated(52, 50, 32));
  const std::string bar = "0---0---0---0---0---0---0---0---|";
  EXPECT_EQ(lines[5], "|" + bar + bar + bar + bar);
  EXPECT_EQ(lines[0], "|" + std::string(32, '-') + "|" + std::string(32, '-') + "|" + std::string(32, '-') +
                          "|" + std::string(32, '-') + "|");
  for (const auto& line : lines) EXPECT_EQ(line.size(), lines[0].size());
}

TEST(AsciiTab, SpacingFollowsDurationsAndLinesKeepOneWidth) {
  // A quarter, two sixteenths and an eighth: one beat plus one beat.
  auto lines = asciiTab(eventList({{60, 100}, {64, 25}, {65, 25}, {kRest, 50}}), 4);
  EXPECT_EQ(lines[4], "|3---------------");
  EXPECT_EQ(lines[3], "|--------2-3-----");
  EXPECT_EQ(lines[0], "|------------r---");
  // A sextuplet adds no spacing: six events in twelve characters.
  lines = asciiTab(eventList({{52, 17}, {53, 17}, {54, 17}, {55, 17}, {56, 17}, {57, 15}}), 4);
  EXPECT_EQ(lines[5], "|0-1-2-3-4-5-");
  EXPECT_EQ(lines[5].size(), 13u);
  // A two-beat triplet and any other duration keep every line the same width.
  lines = asciiTab(eventList({{64, 66}, {62, 66}, {59, 68}, {999, 200}, {kMuted, 33}, {366, 34}}), 4);
  for (const auto& line : lines) EXPECT_EQ(line.size(), lines[0].size());
  EXPECT_EQ(lines[6].substr(0, 1), " ");
}

TEST(AsciiTab, BarLinesFallAfterEveryFourBeats) {
  const auto lines = asciiTab(repeated(64, 100, 16));
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), '|'), 5);
  EXPECT_EQ(lines[3].back(), '|');
  EXPECT_EQ(lines[6].back(), ' ');
}

TEST(AsciiTab, DisplayWritesSevenLines) {
  RecordingConsole console;
  displayASCIITab(repeated(52, 100, 16), 4, console);
  ASSERT_EQ(console.lines.size(), 7u);
  EXPECT_EQ(console.lines[5].substr(0, 4), "|0--");
}

}  // namespace
}  // namespace riff
