/*
 * Plays a loaded sound while recolouring the tab's numbers in step with it. playAudio sets every
 * timer up front; each highlight step takes its event from the shared counter next_ rather than
 * from its timer, so the steps have to fire in order. The callbacks capture this object, which is
 * why the destructor cancels them.
 */
#include "app/playback.h"

namespace riff {

Playback::Playback(engine::Audio& audio, engine::Timers& timers, TabObjects& tab, const TabStyle& style)
    : audio_(audio), timers_(timers), tab_(tab), style_(style) {}

Playback::~Playback() {
  cancelAll();
  if (sound_ != 0) audio_.release(sound_);
}

void Playback::playAudio(int loops, const Riff& riff, int tempo, const std::filesystem::path& file) {
  if (pending()) stop();
  if (sound_ != 0) audio_.release(sound_);
  sound_ = audio_.load(file);

  startTimer_ = timers_.after(kStartMs, [this, loops] {
    startTimer_ = 0;
    audio_.setVolume(kChannel, 1);
    audio_.play(sound_, kChannel, loops);
  });

  events_ = static_cast<int>(riff.events.size());
  next_ = 1;
  // The placeholder at index 0 makes event k's first-pass timer sit at index k.
  scrollTimers_.assign(1, 0);
  int hundredths = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const NoteEvent& event : riff.events) {
      // The sum runs on through both passes, so rounding never builds up: at 120 bpm, 50
      // hundredths in gives 100 + 50 * 600 / 120 = 350 ms.
      scrollTimers_.push_back(timers_.after(dueMs(hundredths, tempo), [this] { highlight(); }));
      hundredths += event.sleep;
    }
  }
  scrollTimers_.push_back(timers_.after(dueMs(hundredths, tempo), [this] { end(); }));
}

void Playback::highlight() {
  if (next_ > events_) next_ = 1;  // the second pass starts again at the first number
  showColoursAtRest();
  if (const TabEvent* drawn = tab_.event(next_); drawn != nullptr && drawn->number != nullptr)
    drawn->number->colour = style_.highlightColour;
  // Advanced before the callback, so a playback started from onLight keeps its fresh counter.
  const int lit = next_++;
  if (onLight) onLight(lit);
}

void Playback::end() {
  // Cleared before onEnd, which may start a new playback whose timers must survive.
  scrollTimers_.clear();
  showColoursAtRest();
  if (onEnd) onEnd();
}

void Playback::showColoursAtRest() {
  for (const TabEvent& e : tab_.events) {
    if (e.number == nullptr) break;
    e.number->colour = style_.fontColour;
  }
}

void Playback::cancelAll() {
  timers_.cancel(startTimer_);
  startTimer_ = 0;
  for (const engine::TimerId id : scrollTimers_) timers_.cancel(id);
  scrollTimers_.clear();
}

void Playback::stop() {
  audio_.stopAll();
  cancelAll();
  showColoursAtRest();
}

bool Playback::pending() const {
  if (startTimer_ != 0 && timers_.pending(startTimer_)) return true;
  // The end step is the last to fire: while it waits, the playback is under way.
  return !scrollTimers_.empty() && timers_.pending(scrollTimers_.back());
}

}  // namespace riff
