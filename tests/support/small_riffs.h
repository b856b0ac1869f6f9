// Small riffs for tests: a few events, the rest of the sixteen beats filled with quarter rests.
#pragma once

#include <utility>
#include <vector>

#include "generator/codes.h"
#include "generator/riff.h"

namespace riff::test {

// The events given, then quarter rests to the end of the sixteenth beat (or none, for events
// that fill or overfill it).
inline Riff padded(std::vector<NoteEvent> events, int tempo = 120) {
  int length = 0;
  for (const NoteEvent& e : events) length += e.sleep;
  for (; length + kQuarter <= kRiffLength; length += kQuarter) events.push_back({kRest, kQuarter});
  return Riff{std::move(events), tempo};
}

// Quarter rests for `beats` beats, then the events.
inline Riff after(int beats, std::vector<NoteEvent> events) {
  std::vector<NoteEvent> all(static_cast<std::size_t>(beats), NoteEvent{kRest, kQuarter});
  all.insert(all.end(), events.begin(), events.end());
  return padded(std::move(all));
}

}  // namespace riff::test
