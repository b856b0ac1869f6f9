// Small builders for hand-made event lists in tests.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "generator/events.h"

namespace riff::test {

// Events from (code, duration in hundredths) pairs.
inline EventList eventList(std::initializer_list<std::pair<Code, int>> events) {
  EventList out;
  for (auto [code, d] : events) out.push(code, static_cast<Hundredths>(d));
  return out;
}

// The same event repeated.
inline EventList repeated(Code code, int duration, int times) {
  EventList out;
  for (int i = 0; i < times; ++i) out.push(code, static_cast<Hundredths>(duration));
  return out;
}

template <int N>
std::vector<Code> codesOf(const Events<N>& e) {
  return {e.codes.begin(), e.codes.begin() + e.count};
}

template <int N>
std::vector<int> durationsOf(const Events<N>& e) {
  return {e.dur.begin(), e.dur.begin() + e.count};
}

inline Beat beatOf(std::initializer_list<std::pair<Code, int>> events) {
  Beat out;
  for (auto [code, d] : events) out.push(code, static_cast<Hundredths>(d));
  return out;
}

}  // namespace riff::test
