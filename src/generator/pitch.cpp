/*
 * Replaces the note and chug slots of a rhythm with pitches. pitchPass treats the riff as one
 * stretch or bar by bar; for each it builds a pool of allowed pitches, places a starting note and
 * runs one algorithm over the remaining slots. The directed and random walks share startWalk and
 * walk and differ only in how they move through the pool. Bar by bar, a walk also returns the
 * pitch it would play next, which the following bar may take as its start.
 */
#include "generator/pitch.h"

#include <algorithm>
#include <cassert>

#include "generator/rhythm.h"

namespace riff {

namespace {

constexpr bool isSlot(Code c) { return c == kSlotNote || c == kSlotChug; }

// The walk's starting position, shared by ascend, descend and the random walk. Returns the
// position in the pool of the first placed pitch (0 when there is none or the pool lacks it)
// and, for the directed walks, turns the direction at the pool's ends.
int startWalk(const NotePool& pool, EventList& events, Direction* direction) {
  // 0 means no pitch has been placed yet, as in a bar made of chug slots only.
  Code start = 0;
  for (int i = 0; i < events.count; ++i) {
    if (!isSlot(events.codes[i])) {
      start = events.codes[i];
      break;
    }
  }
  if (direction != nullptr && start != 0 && pool.count > 0) {
    if (start == pool.first()) *direction = Direction::up;
    if (start == pool.last()) *direction = Direction::down;
  }
  // walk starts at the second event, so a chug slot in first place has to be filled here.
  if (events.count > 0 && events.codes[0] == kSlotChug) events.codes[0] = kChug;
  return start == 0 ? 0 : pool.positionOf(start);
}

// Visits events 2 to count and one extra step beyond: `move` advances the position at every
// note slot, chug slots become 52. Returns the pitch of the extra step.
template <class Move>
Code walk(const NotePool& pool, EventList& events, int position, Move&& move) {
  assert(pool.count > 0);
  // With an empty pool the remaining slots stay as they are; those still left at the end become
  // chugs in assemble.
  if (pool.count == 0) return 0;
  for (int i = 1; i < events.count; ++i) {
    if (events.codes[i] == kSlotNote) {
      position = move(position);
      events.codes[i] = pool.at(position);
    } else if (events.codes[i] == kSlotChug) {
      events.codes[i] = kChug;
    }
  }
  // The extra step is computed but not written to the events; pitchPass keeps it as the carry.
  return pool.at(move(position));
}

}  // namespace

// Positions count from 1, which leaves 0 free to mean that the pitch is not in the pool.
int NotePool::positionOf(Code pitch) const {
  for (int i = 0; i < count; ++i) {
    if (pitches[i] == pitch) return i + 1;
  }
  return 0;
}

NotePool notePool(ScaleId id, int low, int high) {
  NotePool pool;
  for (int p : scale(id).list()) {
    // Both limits are inclusive. The pool keeps the order of the scale's list, and the walks take
    // its first entry as the bottom and its last as the top.
    if (low <= p && p <= high) pool.pitches[pool.count++] = static_cast<Code>(p);
  }
  return pool;
}

void chooseStartingNote(const PitchList& candidates, EventList& events, Random& rng, bool newStart,
                        Code carry) {
  for (int i = 0; i < events.count; ++i) {
    if (events.codes[i] != kSlotNote) continue;
    // Drawn even when the carry is used, so both cases take one number from the random source.
    const int drawn = rng.between(1, candidates.tot);
    // The carry may lie outside this bar's pool; the walk then starts from position 0 and enters
    // at the lower end.
    events.codes[i] = newStart ? static_cast<Code>(candidates.pitches[drawn - 1]) : carry;
    return;
  }
}

Code ascendOrDescend(const NotePool& pool, EventList& events, Direction direction, int jump, Random& rng) {
  const int top = pool.count;
  // move holds direction by reference, so a turn lasts for the following notes. With 5 pitches and
  // a jump of 2, going up from 4 and drawing 2 is cut to 5 and turns the walk down; drawing 1 next
  // gives 4.
  const auto move = [&](int position) {
    bool up = direction == Direction::up;
    if (!up) {
      // At the bottom the walk turns and steps up within the same move, so the lowest pitch is not
      // repeated unless it is the only one.
      if (position <= 1) {
        direction = Direction::up;
        up = true;
      } else {
        position = std::max(1, position - rng.between(1, jump));
      }
    }
    if (up && position < top) {
      position = std::min(top, position + rng.between(1, jump));
      if (position == top) direction = Direction::down;
    }
    return std::max(position, 1);
  };
  // Must run before walk, because it may turn the direction that move reads.
  const int start = startWalk(pool, events, &direction);
  return walk(pool, events, start, move);
}

Code randomWalk(const NotePool& pool, EventList& events, bool repeat, int jump, Random& rng) {
  const int top = pool.count;
  const auto move = [&](int position) {
    // Kind 3 leaves the position alone, so notes can repeat on purpose only when repeat is set.
    const int kind = rng.between(1, repeat ? 3 : 2);
    if (kind == 1) {
      position = position == 1 ? position + rng.between(1, jump) : position - rng.between(1, jump);
    } else if (kind == 2) {
      position = position == top ? position - rng.between(1, jump) : position + rng.between(1, jump);
    }
    // The ends reverse a step, but a jump from nearby can still overshoot: 2 less 3 is held at 1.
    return std::clamp(position, 1, top);
  };
  const int start = startWalk(pool, events, nullptr);
  return walk(pool, events, start, move);
}

// Slots are filled independently, from the first event on, so no starting position is needed; a
// note already placed by chooseStartingNote is kept.
void randomNotes(const NotePool& pool, EventList& events, Random& rng) {
  assert(pool.count > 0);
  for (int i = 0; i < events.count; ++i) {
    if (events.codes[i] == kSlotNote && pool.count > 0) {
      events.codes[i] = pool.at(rng.between(1, pool.count));
    } else if (events.codes[i] == kSlotChug) {
      events.codes[i] = kChug;
    }
  }
}

namespace {

// Runs entry i's algorithm over the events; returns the next note, or nothing for "random".
std::optional<Code> runAlgorithm(const Param& param, int i, const NotePool& pool, EventList& events,
                                 Random& rng) {
  switch (param.algo[i]) {
    case Algo::ascend: return ascendOrDescend(pool, events, Direction::up, param.jmp[i], rng);
    case Algo::descend: return ascendOrDescend(pool, events, Direction::down, param.jmp[i], rng);
    case Algo::randomWalk: return randomWalk(pool, events, param.rpt[i], param.jmp[i], rng);
    case Algo::random: randomNotes(pool, events, rng); return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void pitchPass(EventList& events, const Param& param, Random& rng) {
  // Entry 0 of the parameter arrays describes the whole riff, while entries 1 to 4 describe the
  // single bars.
  if (param.oneStruc) {
    const NotePool pool = notePool(param.scale[0], param.loRng[0], param.hiRng[0]);
    chooseStartingNote(param.startNote[0], events, rng);
    runAlgorithm(param, 0, pool, events, rng);
    return;
  }
  // Used as it stands only if bar 1 does not ask for a new start.
  Code carry = 64;
  int written = 0;
  for (int bar = 1; bar <= kBars; ++bar) {
    EventList barEvents = splitNoteIntoBars(events, bar);
    const NotePool pool = notePool(param.scale[bar], param.loRng[bar], param.hiRng[bar]);
    chooseStartingNote(param.startNote[bar], barEvents, rng, param.newSt[bar], carry);
    // A random bar returns nothing, so the carry from before it lives on to the next bar.
    if (const auto next = runAlgorithm(param, bar, pool, barEvents, rng)) carry = *next;
    for (int i = 0; i < barEvents.count && written < events.count; ++i) {
      // Only codes are copied back, one after another, so the bars must come in order; durations
      // in the riff stay untouched.
      events.codes[written++] = barEvents.codes[i];
    }
  }
}

}  // namespace riff
