// Where each pitch code sits on the fretboard: a string and a fret number or mark, for the
// on-screen tablature. The MusicXML score places its notes by the same tables, so they live
// here with the exporters, where both it and the on-screen tab (app/, above) may use them.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "generator/codes.h"
#include "generator/riff.h"

namespace riff {

// String 1 is the highest (drawn as a stave's top line), 6 the lowest. A fret is drawn as its
// digits; a mark ("R" for a rest, "X" for a muted note, "‹3›" for a harmonic) as it stands.
struct LayoutEntry {
  int string;
  int fret;          // -1 when the entry is a mark
  std::string mark;  // empty when the entry is a fret

  std::string value() const { return fret >= 0 ? std::to_string(fret) : mark; }
  bool operator==(const LayoutEntry&) const = default;
};

// One table: entries for the base codes 52 to 88, the same entries at +100, +200 and +400
// (bends, power chords, bass chugs), the three harmonics, the rest and the muted note.
class LayoutTable {
 public:
  // The entry of a code; nothing for a key the table does not hold.
  const LayoutEntry* find(Code code) const;

 private:
  friend struct LayoutTables;
  static constexpr int kLowest = kMuted;
  static constexpr int kHighest = 488;
  std::array<std::optional<LayoutEntry>, kHighest - kLowest + 1> entries_{};
  void set(Code code, LayoutEntry entry) { entries_[code - kLowest] = std::move(entry); }
};

// Both tables, built once: `noteLayoutTable` for ordinary riffs, `harmonyBassLayoutTable` for
// riffs with bass chugs (notes kept off the low string the bass walks on).
struct LayoutTables {
  LayoutTable noteLayoutTable;
  LayoutTable harmonyBassLayoutTable;

  static const LayoutTables& get();
};

// A riff is placed with the harmony-bass table when any event is a bass chug; every event of
// it then uses that table.
const LayoutTable& layoutTableFor(const Riff& riff);

}  // namespace riff
