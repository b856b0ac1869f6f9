// Finding what the on-screen tab drew for an event, as the tests ask for it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tab_drawing.h"

namespace riff::test {

// The object event k (from 1) holds in a role of TabEvent, as `drawnAt(tab, 3, &TabEvent::rest)`;
// throws, which fails the test, where the tab drew nothing in that role.
template <class T>
T& drawnAt(const TabObjects& tab, int k, T* TabEvent::*role) {
  const TabEvent* event = tab.event(k);
  if (event == nullptr || event->*role == nullptr)
    throw std::out_of_range("the tab drew nothing of that role for event " + std::to_string(k));
  return *(event->*role);
}

// Whether event k has an object in that role.
inline bool hasDrawn(const TabObjects& tab, int k, auto TabEvent::*role) {
  const TabEvent* event = tab.event(k);
  return event != nullptr && event->*role != nullptr;
}

// The events whose number shows `colour`, in order. A power chord's upper numbers (its fifth,
// and a one-finger shape's octave) are never lit: one in that colour fails the test.
inline std::vector<int> litNumbers(const TabObjects& tab, engine::Colour colour) {
  std::vector<int> lit;
  for (int i = 1; i <= static_cast<int>(tab.events.size()); ++i) {
    const TabEvent& event = *tab.event(i);
    if (event.number != nullptr && event.number->colour == colour) lit.push_back(i);
    if (event.upperNumber != nullptr && event.upperNumber->colour == colour) {
      ADD_FAILURE() << "the upper number of event " << i << " is lit";
    }
    if (event.octaveNumber != nullptr && event.octaveNumber->colour == colour) {
      ADD_FAILURE() << "the octave of event " << i << " is lit";
    }
  }
  return lit;
}

}  // namespace riff::test
