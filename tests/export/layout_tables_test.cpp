#include "export/layout_tables.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace riff
