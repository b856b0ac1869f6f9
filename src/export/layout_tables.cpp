#include "export/layout_tables.h"

namespace riff {

namespace {

// Ordinary riffs: the low positions a riff in E lives in, as the text tab shows them, and the
// pitches above them (80 to 88) still on the B string, where the text tab moves to the top
// string. Every base code thus stays on strings 2 to 6 and its power chord (the same entry)
// has a string above it for the fifth without being moved. Changing either tab would change
// what users have seen, so the two differ at 80 to 88; a test pins that.
constexpr std::optional<Fretting> notePlace(int code) { return lowPosition(code, HighPitches::onBString); }

// Harmony-bass riffs: open-position shapes that leave the low string to the bass.
constexpr StringRun kHarmonyBassRuns[] = {{52, 56, 6}, {57, 61, 5}, {62, 70, 4},
                                          {71, 75, 3}, {76, 79, 2}, {80, 88, 1}};
constexpr std::optional<Fretting> harmonyBassPlace(int code) { return placeInRuns(kHarmonyBassRuns, code); }

template <typename PlaceOf>
constexpr bool placesEveryPitch(PlaceOf placeOf) {
  for (int code = kLowestPitch; code <= kHighestPitch; ++code) {
    if (!placeOf(code)) return false;
  }
  return true;
}
static_assert(placesEveryPitch(notePlace) && placesEveryPitch(harmonyBassPlace),
              "an entry for every pitch 52 to 88");

}  // namespace

const LayoutEntry* LayoutTable::find(Code code) const {
  if (code < kLowest || code > kHighest || !entries_[code - kLowest]) return nullptr;
  return &*entries_[code - kLowest];
}

const LayoutTables& LayoutTables::get() {
  static const LayoutTables tables = [] {
    LayoutTables t;
    const auto fill = [](LayoutTable& table, auto placeOf, int restString, int mutedString) {
      for (int code = kLowestPitch; code <= kHighestPitch; ++code) {
        const Fretting at = *placeOf(code);
        const LayoutEntry entry{at.string, at.fret, ""};
        for (int offset : {0, 100, 200, 400}) table.set(static_cast<Code>(code + offset), entry);
      }
      table.set(kRest, {restString, -1, "R"});
      table.set(kMuted, {mutedString, -1, "X"});
      // A harmonic is marked on its string with the fret where it is touched, in narrow angle
      // brackets that leave room for a neighbour a sixteenth away.
      for (const NaturalHarmonic& h : kHarmonics)
        table.set(h.code, {h.string, -1, "\u2039" + std::to_string(h.fret) + "\u203A"});
    };
    fill(t.noteLayoutTable, notePlace, 3, 6);
    fill(t.harmonyBassLayoutTable, harmonyBassPlace, 3, 6);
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
