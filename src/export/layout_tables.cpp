#include "export/layout_tables.h"

namespace riff {

namespace {

// Runs of base codes on one string each.
struct Run {
  int low, high, string;
};

// Ordinary riffs: the low positions a riff in E lives in, as the text tab shows them (52-57
// on the low E string, 58-62 on A, 63-72 on D), then up the G and B strings. Every code stays
// on strings 2 to 6, so a power chord's fifth always has a string above it.
constexpr Run kNoteRuns[] = {{52, 57, 6}, {58, 62, 5}, {63, 72, 4}, {73, 75, 3}, {76, 88, 2}};

// Harmony-bass riffs: open-position shapes that leave the low string to the bass.
constexpr Run kHarmonyBassRuns[] = {{52, 56, 6}, {57, 61, 5}, {62, 70, 4},
                                    {71, 75, 3}, {76, 79, 2}, {80, 88, 1}};

}  // namespace

const LayoutEntry* LayoutTable::find(Code code) const {
  if (code < kLowest || code > kHighest || !entries_[code - kLowest]) return nullptr;
  return &*entries_[code - kLowest];
}

const LayoutTables& LayoutTables::get() {
  static const LayoutTables tables = [] {
    LayoutTables t;
    const auto fill = [](LayoutTable& table, const auto& runs, int restString, int mutedString) {
      for (const Run& run : runs) {
        for (int code = run.low; code <= run.high; ++code) {
          const LayoutEntry entry{run.string, code - openString(run.string), ""};
          for (int offset : {0, 100, 200, 400}) table.set(static_cast<Code>(code + offset), entry);
        }
      }
      table.set(kRest, {restString, -1, "R"});
      table.set(kMuted, {mutedString, -1, "X"});
      // A harmonic is marked on its string with the fret where it is touched, in narrow angle
      // brackets that leave room for a neighbour a sixteenth away.
      for (const NaturalHarmonic& h : kHarmonics)
        table.set(h.code, {h.string, -1, "\u2039" + std::to_string(h.fret) + "\u203A"});
    };
    fill(t.noteLayoutTable, kNoteRuns, 3, 6);
    fill(t.harmonyBassLayoutTable, kHarmonyBassRuns, 3, 6);
    return t;
  }();
  return tables;
}

const LayoutTable& layoutTableFor(const Riff& riff) {
  const LayoutTables& tables = LayoutTables::get();
  for (const NoteEvent& e : riff.events) {
    if (isBassChug(e.note)) return tables.harmonyBassLayoutTable;
  }
  return tables.noteLayoutTable;
}

}  // namespace riff
