// Playback of a rendered riff with its tab numbers lit in time: the sound on one channel after a
// short delay, and one timer per number of both passes plus one for the end, all counted from
// the call, so that light and sound share one time origin.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "app/tab_drawing.h"
#include "engine/platform.h"
#include "engine/timers.h"
#include "generator/riff.h"

namespace riff {

class Playback {
 public:
  static constexpr int kChannel = 1;
  // The sound and the first number start this long after the call.
  static constexpr double kStartMs = 100;

  // The audio, the timers and the tab objects must outlive the playback. The tab objects are
  // read at every step, so a tab drawn anew into the same TabObjects is the one lit; stop
  // before replacing the tab.
  Playback(engine::Audio& audio, engine::Timers& timers, TabObjects& tab, const TabStyle& style);
  // Cancels what is pending and releases the loaded sound.
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Called by the end step, after every number went back to its colour at rest.
  std::function<void()> onEnd;
  // Called after each highlight step with the event number lit (1 to n).
  std::function<void(int)> onLight;

  // Releases the sound loaded before, loads `file` whole, plays it on channel 1 at volume 1
  // after kStartMs with the given loop count, and lights the numbers of `riff` (drawn in the
  // tab objects as events 1 to n) one event after another at `tempo` beats a minute, twice through,
  // then runs the end step. Returns at once. A playback still pending is stopped first.
  void playAudio(int loops, const Riff& riff, int tempo, const std::filesystem::path& file);

  // Stops all sound, cancels every pending timer (the start of the sound among them) and gives
  // every number its colour at rest. Nothing fires afterwards.
  void stop();

  // Whether the sound's start, a highlight or the end step is still to come.
  bool pending() const;

  // Gives the events' numbers, from the first up to one missing, their colour at rest.
  void showColoursAtRest();

  // The pending playback timers: 1 to n the first pass's highlights, n + 1 to 2n the second's,
  // 2n + 1 the end step; index 0 is unused. Empty before the first playback, after a stop and after the end.
  const std::vector<engine::TimerId>& scrollTimers() const { return scrollTimers_; }

  // When the highlight of an event that starts `hundredths` hundredths of a beat into the
  // playback comes, in milliseconds from the call.
  static double dueMs(int hundredths, int tempo) { return kStartMs + hundredths * 600.0 / tempo; }

 private:
  void highlight();
  void end();
  void cancelAll();

  engine::Audio& audio_;
  engine::Timers& timers_;
  TabObjects& tab_;
  const TabStyle& style_;
  engine::Audio::Sound sound_ = 0;
  engine::TimerId startTimer_ = 0;
  std::vector<engine::TimerId> scrollTimers_;
  int events_ = 0;  // n
  int next_ = 1;    // the highlight counter k
};

}  // namespace riff
