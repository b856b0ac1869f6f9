/*
 * Decorates a pitched riff in two ways. Bends and hammer-on figures rewrite pairs of notes within
 * the event list, tracking the running start time to find the beats. Fills work on the beat table:
 * placeFills draws a row of beats, createFills draws a linked chain with one cell per beat, and
 * insertFills copies each cell over its beat.
 */
#include "generator/ornaments.h"

#include <cassert>

namespace riff {

namespace {

bool inPool(const PitchList& pool, Code pitch) {
  for (int i = 0; i < pool.tot; ++i) {
    if (pool.pitches[i] == pitch) return true;
  }
  return false;
}

}  // namespace

void addBends(EventList& e, const PitchList& bendPool, double bendChance, Random& rng) {
  int start = 0;
  bool previousBent = false;
  for (int i = 0; i < e.count; ++i) {
    // The draw stands last in the condition, so only pairs that pass the other tests use up a
    // random number.
    const bool bends = i + 1 < e.count && e.codes[i] != kRest && e.codes[i + 1] != kRest &&
                       start % kBeatLength == 0 && isNote(e.codes[i]) && isNote(e.codes[i + 1]) &&
                       !previousBent && inPool(bendPool, e.codes[i]) && rng.between(1, 100) < bendChance;
    if (bends) {
      e.erase(i + 1);
      // Relies on the pair being two eighths: 50 and 50 become one event of 100, and later beats
      // keep their place.
      e.dur[i] = kQuarter;
      e.codes[i] = static_cast<Code>(e.codes[i] + kBend);
    }
    // A bent beat is a single event, so the flag blocks exactly the first event of the next beat.
    previousBent = bends;
    start += e.dur[i];
  }
}

void addHammers(EventList& e) {
  int cooldown = 0;
  int start = 0;
  Code lastLow = 0;
  const int scanEnd = e.count;  // the figures' insertions are not scanned
  // At each step, start is the time at which event k - 1 begins, the first note of the pair under
  // test.
  for (int k = 1; k < scanEnd; ++k) {
    if (cooldown > 0) {
      --cooldown;
    } else if (k < e.count && isNote(e.codes[k - 1]) && isNote(e.codes[k]) && e.codes[k - 1] != lastLow &&
               start % kBeatLength == 0) {
      // Set even when the rise does not fit, so the pair that begins with this second note is
      // passed over.
      cooldown = 1;
      const int rise = e.codes[k] - e.codes[k - 1];
      if (rise >= 1 && rise <= kLargestRise) {
        // The figure keeps the beat's length: 64 then 65 becomes 64, 65, 64 lasting 25, 25 and 50.
        e.dur[k - 1] = kSixteenth;
        e.dur[k] = kSixteenth;
        e.insert(k + 1, e.codes[k - 1], kEighth);
        // Skips the two pairs that begin inside the figure; the next pair tested starts after it.
        // Remembering the low note stops the next figure from starting on the same pitch.
        cooldown = 2;
        lastLow = e.codes[k - 1];
      }
    }
    start += e.dur[k - 1];
  }
}

FillChain createFills(const FillLibrary& library, int length, Random& rng) {
  assert(length <= kMaxChain);
  FillChain chain;
  if (length <= 0) return chain;
  int cell = 0;
  // Cell numbers may have gaps, so it draws until it hits an existing cell; the library must hold
  // at least one.
  do {
    cell = rng.between(1, library.tot());
  } while (!library.has(cell));
  chain.cells[chain.length++] = cell;
  while (chain.length < length) {
    const FillCell& previous = library.at(cell);
    cell = previous.links[rng.between(1, previous.linkTot) - 1];
    chain.cells[chain.length++] = cell;
  }
  return chain;
}

Beat insertFills(const FillLibrary& library, int cellNumber) {
  const FillCell& c = library.at(cellNumber);
  Beat beat;
  for (int i = 0; i < c.tot; ++i) beat.push(c.notes[i], c.sleep[i]);
  return beat;
}

FillRow fillRow(int row, Random& rng) {
  FillRow r;
  const auto add = [&r](int beat) { r.beats[r.count++] = beat; };
  const auto addAll = [&add](std::initializer_list<int> beats) {
    for (int b : beats) add(b);
  };
  // Rows that share a case make that choice likelier: the pair 8 and 16 answers to rows 1, 6 and
  // 10. The limit drawn in placeFills decides which rows can come up.
  switch (row) {
    case 1:
    case 6:
    case 10: addAll({8, 16}); break;
    case 2:
    case 7:
    case 11: addAll({16}); break;
    case 3:
    case 8:
    case 12: addAll({15, 16}); break;
    case 4:
    case 9:
    case 13: addAll({8, 15, 16}); break;
    case 5: addAll({7, 8, 15, 16}); break;
    case 14: addAll({13, 14, 15, 16}); break;
    case 15: add(rng.between(1, 16)); break;
    case 16:
      add(rng.between(1, 8));
      add(rng.between(9, 16));
      break;
    case 17:
      add(rng.between(5, 8));
      add(rng.between(9, 12));
      add(rng.between(13, 16));
      break;
    case 18:
      // bar counts from 0, so bar 2 draws among beats 9 to 12.
      for (int bar = 0; bar < kBars; ++bar) add(rng.between(bar * 4 + 1, bar * 4 + 4));
      break;
    case 19: addAll({5, 6, 7, 8, 13, 14, 15, 16}); break;
    case 20: addAll({7, 8, 13, 14, 15, 16}); break;
    case 100: addAll({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}); break;
    default: assert(false && "no such fill row"); break;
  }
  return r;
}

void placeFills(BeatTable& beats, const Param& param, int difficulty, int character, int& tripMod,
                Random& rng) {
  // Later tests win: character 80 allows 18 rows, but with difficulty 94 it is 20 whatever the
  // character.
  int rowsInPlay = 16;
  if (character < 50) rowsInPlay = 12;
  if (character > 75) rowsInPlay = 18;
  if (difficulty > 93) rowsInPlay = 20;
  int row = rng.between(1, rowsInPlay);
  if (difficulty > 95 && rng.between(1, 100) == 1) row = 100;

  FillRow placed;
  const FillLibrary* library = &fillLibrary(param.fillScale);
  // The row drawn above goes unused here, and the cell comes from the triplet library instead of
  // the record's fill scale.
  if (param.tripletFillActive) {
    placed.beats[placed.count++] = 15;
    library = &fillLibrary(FillLibraryId::tripletFills);
    tripMod = 1;
  } else {
    placed = fillRow(row, rng);
  }

  const FillChain chain = createFills(*library, placed.count, rng);
  for (int j = 0; j < placed.count; ++j) beats[placed.beats[j] - 1] = insertFills(*library, chain.cells[j]);
}

}  // namespace riff
