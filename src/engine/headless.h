// The headless platform for tests: a clock that moves only when told, sound calls written down
// as text, dialogs answered from a script, and helpers that touch the stage as a finger would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/background.h"
#include "engine/platform.h"
#include "engine/timers.h"
#include "engine/widgets.h"

namespace riff::engine {

// A clock that stands still until advanced.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double startMs = 0) : now_(startMs) {}

  double nowMs() const override { return now_; }

  // Moves time forward by `ms` without firing anything. Throws std::invalid_argument for a
  // negative or NaN step.
  void advance(double ms);
  // Moves time forward by `ms`, stopping at each due time on the way to fire the timers due
  // then (each action sees nowMs() equal to its due time), including timers the actions make;
  // ends at the new time with every timer due by then fired. advance(0, timers) fires what is
  // due now. `timers` must run on this clock. Throws std::invalid_argument for a negative or
  // NaN step.
  void advance(double ms, Timers& timers);

 private:
  double now_;
};

// Sound that plays nothing and writes every call down as a line:
//   "load temp.wav -> 1"  (the file's name; "-> 0" when the file is missing)
//   "play 1 channel 1 loops 0", "volume 1 0.5", "stop all", "release 1"
//   "samples 88200 -> 2"  (a mono sound of 88200 frames; "-> 0" when there are none)
//   "samples 88200 stereo -> 3"  (a stereo sound of 88200 frames, 176400 samples)
//   "samples 5 channels 2 -> 0"  (a call that cannot make a sound: 5 samples, 2 channels)
//   "loop 2 from 22050", "stop loop"
// Loaded sounds are numbered from 1 up and never reused; calls with unknown or released sounds
// are written down like the others. What loadSamples was given is kept (given), also after the
// sound's release. Given a clock, a loop plays in its time: its position is the frames in the
// time since playLoop (a sound made from samples and played once ends after them; a file's
// length is not known, so it never ends); without one it stays at 0.
class RecordingAudio final : public Audio {
 public:
  // The clock must outlive the audio.
  explicit RecordingAudio(const Clock* clock = nullptr) : clock_(clock) {}

  Sound load(const std::filesystem::path& file) override;
  void play(Sound sound, int channel, int loops) override;
  void setVolume(int channel, float volume) override;
  void stopAll() override;
  void release(Sound sound) override;
  Sound loadSamples(const std::vector<std::int16_t>& samples, int channels = 1) override;
  void playLoop(Sound sound, std::int64_t loopFrom) override;
  std::optional<std::int64_t> loopPosition() const override;
  void stopLoop() override;

  // The samples and channel count a sound was made of.
  struct Samples {
    std::vector<std::int16_t> samples;
    int channels = 1;
  };
  // What loadSamples made `sound` of; nullptr for a sound it did not make.
  const Samples* given(Sound sound) const;

  std::vector<std::string> lines;

 private:
  struct Loop {
    double startMs = 0;
    std::optional<std::int64_t> endsAt;  // frames, for a sound of known length played once
  };

  const Clock* clock_;
  Sound last_ = 0;
  std::map<Sound, std::int64_t> sounds_;  // those not released: their frames, -1 for a file
  std::map<Sound, Samples> given_;        // every sound made from samples
  std::optional<Loop> loop_;
  Sound looping_ = 0;
};

// Dialogs answered from a script. Each alert takes the next scripted answer, if any, and
// delivers it through a 0 ms timer, so the code that showed the alert finishes first and the
// answer comes at the next Timers::runDue (VirtualClock::advance(0, timers) in a test), as a
// real dialog answers later on the event thread. An alert with no scripted answer waits until
// answerWaiting(). Answers are delivered as scripted, even outside the buttons (-1 stands for a
// dialog closed without a button). A prompt takes an answer the same way, with the next text of
// `typed` as its text (its starting text when `typed` is empty).
class ScriptedDialogs final : public Dialogs {
 public:
  // The timers must outlive the dialogs.
  explicit ScriptedDialogs(Timers& timers) : timers_(timers) {}

  // An alert as it was shown.
  struct Alert {
    std::string title, message;
    std::vector<std::string> buttons;
    std::optional<std::string> text{};  // a prompt's starting text
  };

  void alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> answered) override;
  void prompt(const std::string& title, const std::string& message, const std::string& text,
              const std::vector<std::string>& buttons,
              std::function<void(int, const std::string&)> answered) override;
  void requestQuit() override { quitRequested = true; }
  // The alerts waiting for an answer that was not scripted, and those whose scripted answer
  // has not been delivered yet.
  std::size_t openAlerts() const override { return waiting_.size() + *delivering_; }

  // How many alerts wait for an answer that was not scripted.
  std::size_t waiting() const { return waiting_.size(); }
  // Answers the oldest waiting alert now. Throws std::logic_error when none waits.
  void answerWaiting(int index);

  std::deque<int> answers;        // the script: the next alert takes the front one
  std::deque<std::string> typed;  // the texts the next prompts are answered with
  std::vector<Alert> alerts;      // every alert shown, oldest first
  bool quitRequested = false;

 private:
  Timers& timers_;
  std::deque<std::function<void(int)>> waiting_;
  // Scripted answers on their way; shared with their timers.
  std::shared_ptr<std::size_t> delivering_ = std::make_shared<std::size_t>(0);
};

// A browser that opens nothing and keeps every address it was asked to open.
class RecordingBrowser final : public Browser {
 public:
  bool open(const std::string& address) override {
    opened.push_back(address);
    return opens;
  }

  std::vector<std::string> opened;
  bool opens = true;  // what open() answers
};

// A store that shows nothing and keeps every product it was asked to show.
class RecordingStore final : public Store {
 public:
  std::string target() const override { return targetStore; }
  void show(const StoreProduct& product) override { shown.push_back(product); }

  std::string targetStore;  // empty, as on the desktop
  std::vector<StoreProduct> shown;
};

// A clipboard that holds its text in memory and counts the calls; `works` false makes it fail
// as a platform's may (setText false, text() nothing).
class RecordingClipboard final : public Clipboard {
 public:
  bool setText(const std::string& text) override {
    ++sets;
    if (!works) return false;
    held = text;
    return true;
  }
  std::optional<std::string> text() override {
    ++reads;
    return works ? held : std::nullopt;
  }

  std::optional<std::string> held;  // nothing: the clipboard holds no text
  bool works = true;
  int sets = 0, reads = 0;
};

// Screen capture for tests: counts the captures and answers each with what `picture` returns
// (a test may render the stage with the software renderer there); fails while it is empty.
class RecordingCapture final : public ScreenCapture {
 public:
  std::optional<std::string> capturePng() override {
    ++captures;
    return picture ? picture() : std::nullopt;
  }

  std::function<std::optional<std::string>()> picture;
  int captures = 0;
};

// Everything the app needs from the outside world, for a test. Folders stay empty until the
// test sets them.
struct HeadlessPlatform {
  VirtualClock clock;
  Timers timers{clock};
  RecordingAudio audio{&clock};
  ScriptedDialogs dialogs{timers};
  RecordingBrowser browser;
  RecordingStore store;
  RecordingCapture capture;
  RecordingClipboard clipboard;
  Folders folders;
  // Works run on real threads; their callbacks run only when the test delivers them, on the
  // test's thread: background.waitUntilIdle(...) then background.deliver() for works that end,
  // background.waitAndDeliver(...) for one still running that has posted. No wake is needed.
  // Last, so that its workers are joined before the rest of the platform goes.
  ThreadBackground background;

  // Moves the clock forward, firing timers at their due times.
  void advance(double ms) { clock.advance(ms, timers); }
};

// A touch that begins and ends at one point.
void tap(Stage& stage, float x, float y);
// A touch that begins at `from`, moves to `to` in `steps` equal moves (at least one) and ends
// there.
void drag(Stage& stage, Point from, Point to, int steps = 4);

}  // namespace riff::engine
