// The generator's working forms: event lists (codes and durations in step) and the beat table.
// Both have fixed capacity so that composing a riff allocates nothing.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "generator/codes.h"

namespace riff {

// Room for sixteen beats of the densest content a step can make (fill cells of eight events).
inline constexpr int kMaxEvents = 160;
inline constexpr int kMaxBeatEvents = 8;

// Codes and durations in hundredths, kept in step. Events are indexed from 0 here; the step
// descriptions count from 1.
template <int Capacity>
struct Events {
  std::array<Code, Capacity> codes{};
  std::array<Hundredths, Capacity> dur{};
  int count = 0;

  void push(Code code, Hundredths d) {
    assert(count < Capacity);
    codes[count] = code;
    dur[count] = d;
    ++count;
  }
  void insert(int index, Code code, Hundredths d) {
    assert(count < Capacity && index <= count);
    for (int i = count; i > index; --i) {
      codes[i] = codes[i - 1];
      dur[i] = dur[i - 1];
    }
    codes[index] = code;
    dur[index] = d;
    ++count;
  }
  void erase(int index) {
    assert(index < count);
    for (int i = index; i + 1 < count; ++i) {
      codes[i] = codes[i + 1];
      dur[i] = dur[i + 1];
    }
    --count;
  }
  void clear() { count = 0; }
  int length() const {
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += dur[i];
    return sum;
  }
  template <int Other>
  void append(const Events<Other>& other) {
    for (int i = 0; i < other.count; ++i) push(other.codes[i], other.dur[i]);
  }
};

using EventList = Events<kMaxEvents>;
using Beat = Events<kMaxBeatEvents>;

// Per beat 1 to 16 (index 0 to 15) the events that fall in it.
using BeatTable = std::array<Beat, kBeats>;

}  // namespace riff
