// Playback of a riff practised: one take (the count-in, the riff or one bar at the practice tempo,
// the click and the drums, as one sound) played by the audio's loop, and the tab's numbers lit
// from the loop's position, pass after pass. A take not in memory yet is recorded on a worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/session.h"
#include "app/tab_drawing.h"
#include "base/background.h"
#include "engine/platform.h"
#include "engine/timers.h"
#include "generator/riff.h"
#include "render/practice_sounds.h"
#include "render/practice_take.h"

namespace riff::app {

// Whether a riff of tempo `own` is practised with these settings: anything but the plain Play
// (twice at the riff's own tempo).
bool practising(const Practice& practice, int own);

// The take of a riff at a tempo with the practice settings, from the practice sounds (which may
// record: seconds for a tempo never played). Without the loop it holds the riff (or bar) twice
// through, to play once.
Take buildTake(PracticeSounds& sounds, const Riff& riff, int tempo, const Practice& practice,
               const BarReady& ready = {});

class PracticePlayback {
 public:
  // A take recorded for longer than this shows the busy overlay.
  static constexpr double kBusyAfterMs = 200;

  // All must outlive the playback; `background` may be null (every take is then made on the
  // event thread). The tab objects are read at every step, as Playback reads them.
  PracticePlayback(engine::Audio& audio, engine::Timers& timers, Background* background,
                   PracticeSounds& sounds, TabObjects& tab, const TabStyle& style);
  // Stops; a recording under way is told to stop and what it posts is dropped.
  ~PracticePlayback();
  PracticePlayback(const PracticePlayback&) = delete;
  PracticePlayback& operator=(const PracticePlayback&) = delete;

  // A take played once came to its end (every number back at rest).
  std::function<void()> onEnd;
  // The event lit (1 to n) at each step of the light.
  std::function<void(int)> onLight;
  // The busy overlay on (a take still recording after kBusyAfterMs) or off again.
  std::function<void(bool)> onBusy;

  // Plays the riff with the settings: at once when its take is in memory, else once recorded.
  // With the trainer each pass is played at its tempo (passTempo), the next take prepared while a
  // pass plays and started at the next pass's first light step. A playback under way stops first.
  void play(const Riff& riff, const Practice& practice);
  // Stops the sound and the light, and forgets a take still recording.
  void stop();
  // Whether a take is recording or playing.
  bool pending() const { return recording_ || playing_; }
  // The tempo of the take playing and the pass under way (from 0, counted over the trainer's
  // takes too); none before the first take starts.
  std::optional<int> tempo() const;
  int pass() const { return passesBefore_ + currentPass_; }

 private:
  struct Shared;
  // Makes the take for pass `pass` (its tempo, a count-in only for pass 0) and calls `then` with
  // it on the event thread.
  void makeTake(int pass, std::function<void(Take)> then);
  // Plays a take made: the first from its start, looping after its count-in; the trainer's next
  // ones in place of the take playing.
  void start(Take take);
  void step();
  void light(int event);
  void end();
  void cancelTimers();

  engine::Audio& audio_;
  engine::Timers& timers_;
  Background* background_;
  PracticeSounds& sounds_;
  TabObjects& tab_;
  const TabStyle& style_;

  Riff riff_;
  Practice practice_;
  std::shared_ptr<Shared> shared_;  // the recording under way's, told to stop when it is dropped
  bool recording_ = false;
  bool busyShown_ = false;
  bool playing_ = false;
  engine::Audio::Sound sound_ = 0;
  Take take_;
  std::vector<LitStep> steps_;  // one pass's light at the take's tempo
  int passesBefore_ = 0;        // the passes of the trainer's takes before this one
  int currentPass_ = 0;         // within this take
  int lit_ = 0;
  std::optional<Take> next_;  // the trainer's take for the next pass, once made
  bool nextAsked_ = false;
  engine::TimerId stepTimer_ = 0, busyTimer_ = 0;
};

}  // namespace riff::app
