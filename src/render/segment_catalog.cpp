#include "render/segment_catalog.h"

#include <set>

#include "generator/data_fills.h"
#include "generator/data_paradigms.h"
#include "generator/data_textures.h"
#include "generator/ornaments.h"
#include "generator/pitch.h"
#include "generator/riff_shape.h"
#include "generator/textures.h"
#include "instrument/segment.h"
#include "render/wav.h"

namespace riff {

namespace {

using Group = std::vector<NoteEvent>;

// Every pitch a note slot can receive: the note pools of every scale over every range, and
// the start-note candidates (which need not lie in the pool).
std::set<Code> slotPitches() {
  std::set<Code> pitches;
  for (int s = 0; s < kScaleCount; ++s) {
    const auto id = static_cast<ScaleId>(s);
    std::vector<int> lows(kLowRanges.begin(), kLowRanges.end());
    lows.push_back(kHarmonyBassLow);
    for (int lo : lows) {
      for (int hi : kHighRanges) {
        const NotePool pool = notePool(id, lo, hi);
        pitches.insert(pool.pitches.begin(), pool.pitches.begin() + pool.count);
      }
    }
    const PitchList start = startCandidates(id);
    pitches.insert(start.pitches.begin(), start.pitches.begin() + start.length);
  }
  return pitches;
}

std::set<Code> bassCodes() {
  std::set<Code> codes;
  for (const BassRow& row : bassRows) codes.insert(row.begin(), row.end());
  return codes;
}

Group uniform(std::initializer_list<Code> codes, Hundredths d) {
  Group g;
  for (Code c : codes) g.push_back({c, d});
  return g;
}

// Every beat group the generator's steps can leave in a riff, before and after its textures.
std::vector<Group> beatGroups() {
  const std::set<Code> notes = slotPitches();
  std::set<Code> slot = notes;  // what an eighth of a beat code holds: a note or the chug
  slot.insert(kChug);
  const std::set<Code> bass = bassCodes();

  std::vector<Group> groups;
  // Two eighths of notes and chugs, as rhythm choice and pitch selection make them.
  for (Code a : slot) {
    for (Code b : slot) groups.push_back(uniform({a, b}, kEighth));
  }
  // Eighth-note power chords take the note of a beat of one chug and one note.
  for (Code n : notes) {
    groups.push_back(uniform({kChug, static_cast<Code>(n + kPowerChord)}, kEighth));
    groups.push_back(uniform({static_cast<Code>(n + kPowerChord), kChug}, kEighth));
  }
  // The harmony bass moves the chugs of those beats along the low string.
  for (Code c : bass) {
    for (Code n : slot) {
      groups.push_back(uniform({c, n}, kEighth));
      groups.push_back(uniform({n, c}, kEighth));
    }
  }
  // Quarter-note power chords (also of tremolo beats, whose first code may be the rest's 65)
  // and bends.
  for (Code n : notes) groups.push_back(uniform({static_cast<Code>(n + kPowerChord)}, kQuarter));
  groups.push_back(uniform({static_cast<Code>(kRestTremolo + kPowerChord)}, kQuarter));
  for (std::uint8_t p : kBendPool) groups.push_back(uniform({static_cast<Code>(p + kBend)}, kQuarter));
  // Hammer-on figures: low, high, low.
  for (Code a : notes) {
    for (int rise = 1; rise <= kLargestRise; ++rise) {
      const auto b = static_cast<Code>(a + rise);
      const Group figure = {{a, kSixteenth}, {b, kSixteenth}, {a, kEighth}};
      if (notes.contains(b) && isHammerFigure(figure)) groups.push_back(figure);
    }
  }
  // Chug beats in every beat rhythm.
  for (const BeatRhythm& r : beatRhythms) {
    Group g;
    for (int i = 0; i < r.tot; ++i) g.push_back({kChug, r.durations[i]});
    groups.push_back(g);
  }
  // Syncopation patterns.
  for (const SyncopationPattern& p : syncopated) {
    Group g;
    for (int i = 0; i < p.tot; ++i) g.push_back({p.codes[i], p.durations[i]});
    groups.push_back(g);
  }
  // Tremolo: four sixteenths of a beat's first code.
  std::set<Code> tremolo = slot;
  tremolo.insert(kRestTremolo);
  for (Code c : tremolo) groups.push_back(uniform({c, c, c, c}, kSixteenth));
  // Fill cells of every one-beat library.
  for (int id = 0; id < kFillLibraryCount; ++id) {
    const FillLibrary& library = fillLibrary(static_cast<FillLibraryId>(id));
    if (library.cellLength != kBeatLength) continue;
    for (int n = 1; n <= library.tot(); ++n) {
      if (!library.has(n)) continue;
      const FillCell& cell = library.at(n);
      Group g;
      for (int i = 0; i < cell.tot; ++i) g.push_back({cell.notes[i], cell.sleep[i]});
      groups.push_back(g);
    }
  }
  return groups;
}

}  // namespace

std::vector<std::string> segmentCatalog(int tempo) {
  std::set<std::string> names;
  std::vector<SegmentUse> uses;
  const auto addNames = [&](const Group& group, const BeatGroup& beat, bool previous) {
    uses.clear();
    planBeat(group, beat, tempo, previous, uses);
    for (const SegmentUse& u : uses) names.insert(u.name);
  };
  const auto count = [](const Group& g) { return static_cast<int>(g.size()); };
  for (const Group& group : beatGroups()) {
    for (int position = 1; position <= kBeatsPerBar; ++position) {
      for (bool previous : {false, true}) addNames(group, {0, count(group), position, 1}, previous);
    }
  }
  // The triplet fills, as the closing triplet.
  const FillLibrary& triplets = fillLibrary(FillLibraryId::tripletFills);
  for (int n = 1; n <= triplets.tot(); ++n) {
    if (!triplets.has(n)) continue;
    const FillCell& c = triplets.at(n);
    Group g;
    for (int i = 0; i < c.tot; ++i) g.push_back({c.notes[i], c.sleep[i]});
    addNames(g, {0, count(g), kClosingTripletBeat, 2}, false);
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> fullSegmentCatalog() {
  std::vector<std::string> all = segmentCatalog(120);
  const std::vector<std::string> fast = segmentCatalog(180);
  all.insert(all.end(), fast.begin(), fast.end());
  return all;
}

}  // namespace riff
