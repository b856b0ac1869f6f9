/*
 * Keeps riffs and their IDs in step by position, and marks a riff as placeholder through a
 * reserved note value.
 */
#include "app/records.h"

namespace riff::app {

namespace {
constexpr Code kPlaceholderNote = 1000;  // no riff yet
}  // namespace

void Notes::store(int position, Riff riff, std::string id) {
  // Only the size of history is tested, so both lists must stay equally long; position 3 grows
  // them from 1 to 4.
  if (static_cast<int>(history.size()) <= position) {
    history.resize(static_cast<std::size_t>(position) + 1);
    ID.resize(static_cast<std::size_t>(position) + 1);
  }
  history[static_cast<std::size_t>(position)] = std::move(riff);
  ID[static_cast<std::size_t>(position)] = std::move(id);
}

Riff placeholderRiff() {
  Riff riff;
  riff.events.assign(32, NoteEvent{kPlaceholderNote, kQuarter});
  return riff;
}

bool isPlaceholder(const Riff& riff) {
  // The empty test must come first, as it guards events[0].
  return !riff.events.empty() && riff.events[0].note == kPlaceholderNote;
}

}  // namespace riff::app
