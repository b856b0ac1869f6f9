// The outside world as the app sees it. The SDL backend implements these for the desktop; the
// headless backend for tests (virtual clock, recorded sound calls, scripted dialog answers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace riff::engine {

// Milliseconds since an arbitrary start; the only time the app reads.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double nowMs() const = 0;
};

// Where a loop's position falls (see Audio::playLoop): the pass, 0 for the first one (from the
// sound's first frame), and the frame of the sound that plays.
struct LoopPlace {
  std::int64_t pass = 0;
  std::int64_t sample = 0;  // a frame: one sample of each channel
  bool operator==(const LoopPlace&) const = default;
};

// The place of `played` frames (Audio::loopPosition) in a sound of `length` frames looping
// from `loopFrom`: the first pass runs from 0 to length, every later one from loopFrom to
// length. A loopFrom at or past the end (or below 0) stands for a sound played once, which
// stays on its last pass; played is clamped to 0 and up.
constexpr LoopPlace loopPlace(std::int64_t played, std::int64_t length, std::int64_t loopFrom) {
  if (played < 0) played = 0;
  if (played < length || loopFrom < 0 || loopFrom >= length) return {0, played};
  const std::int64_t pass = length - loopFrom, after = played - length;
  return {1 + after / pass, loopFrom + after % pass};
}

// Sound: whole files loaded into memory and played on numbered channels, and one practice
// loop beside them, mixed frame by frame. The output is stereo; a mono sound plays the same in
// both sides. Lengths and positions count frames (one sample of each channel).
class Audio {
 public:
  virtual ~Audio() = default;
  using Sound = int;  // 0 is no sound
  // The rate of the frames loadSamples takes, and of every position in a loop.
  static constexpr int kSampleRate = 44100;
  // The channels of the output: left and right.
  static constexpr int kOutputChannels = 2;

  // Loads a sound file whole; 0 when it cannot.
  virtual Sound load(const std::filesystem::path& file) = 0;
  // Plays a loaded sound on a channel; loops 0 plays it once.
  virtual void play(Sound sound, int channel, int loops) = 0;
  virtual void setVolume(int channel, float volume) = 0;
  // Stops every channel and the loop.
  virtual void stopAll() = 0;
  virtual void release(Sound sound) = 0;

  // The practice loop. A backend that has none (a pass-through that does not forward these
  // yet) keeps these defaults: loadSamples answers 0, so nothing ever loops.

  // A sound made of 16-bit samples at kSampleRate, copied: `channels` 1 is mono (played in both
  // sides), 2 is interleaved stereo frames (left, right). 0 when it cannot be made: no samples,
  // another channel count, a stereo sound with half a frame, or no practice loop in the backend.
  // Played and released like a loaded file.
  virtual Sound loadSamples(const std::vector<std::int16_t>& samples, int channels = 1) {
    (void)samples;
    (void)channels;
    return 0;
  }
  // Plays a sound (loaded from a file or from samples) from its first frame to its end, then
  // from frame `loopFrom` to its end again and again, with no gap at the turn, until stopLoop,
  // stopAll or the sound's release. A count-in before a riff plays once and the riff loops: the
  // count-in's length is the loopFrom. A loopFrom at or past the end (or below 0) plays the
  // sound once. The loop plays beside the channels at full volume; a new playLoop replaces the
  // loop that played, from the new sound's start. Nothing for an unknown sound.
  virtual void playLoop(Sound sound, std::int64_t loopFrom) {
    (void)sound;
    (void)loopFrom;
  }
  // The frames of the loop heard since playLoop, counting every pass (loopPlace says where
  // that is in the sound); nothing when no loop plays: none started, it was stopped, or a sound
  // played once has ended.
  virtual std::optional<std::int64_t> loopPosition() const { return std::nullopt; }
  // Stops the loop; the channels play on.
  virtual void stopLoop() {}
};

// Native dialogs.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows an alert; `answered` gets the index (from 0) of the button clicked, later, on the
  // event thread.
  virtual void alert(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, std::function<void(int)> answered) = 0;
  // Shows an alert with a line of text to edit under its message, starting as `text`: typed
  // text goes into it, Backspace takes its last character off. `answered` gets the index of
  // the button clicked and the text as it then stood, later, on the event thread.
  virtual void prompt(const std::string& title, const std::string& message, const std::string& text,
                      const std::vector<std::string>& buttons,
                      std::function<void(int, const std::string&)> answered) = 0;
  // How many alerts are open: shown and not yet answered. An alert counts until its answer has
  // been delivered (or it closed without one).
  virtual std::size_t openAlerts() const = 0;
  // Asks the app to close.
  virtual void requestQuit() = 0;
};

// The web browser.
class Browser {
 public:
  virtual ~Browser() = default;
  // Opens an address in the user's browser; false when the platform could not hand it over.
  virtual bool open(const std::string& address) = 0;
};

// Another app as the stores know it. An empty field means the app has no such entry.
struct StoreProduct {
  std::string name;                        // what the app calls it, for messages
  std::string appleId;                     // its Apple store identifier
  std::string androidPackage;              // its package name in the Android store of the build
  std::vector<std::string> androidStores;  // the Android stores the pop-up may use ("amazon", "google")
  std::string webAddress;                  // its page on the web, for platforms without a store

  bool operator==(const StoreProduct&) const = default;
};

// The app store's pop-up for another app.
class Store {
 public:
  virtual ~Store() = default;
  // The store the build is made for: "google", "amazon", "apple", or empty where it is made for
  // none (the desktop).
  virtual std::string target() const = 0;
  // Shows another app's page over the app; the app goes on behind it.
  virtual void show(const StoreProduct& product) = 0;
};

// The system clipboard, for text.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts text on the clipboard in place of what it held; false when the platform could not.
  virtual bool setText(const std::string& text) = 0;
  // The text on the clipboard; nothing when it holds no text or cannot be read.
  virtual std::optional<std::string> text() = 0;
};

// Pictures of the screen.
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // What the screen shows now, as the bytes of a PNG file; nothing when it cannot be captured.
  virtual std::optional<std::string> capturePng() = 0;
};

// The three folders of the app.
struct Folders {
  std::filesystem::path resources;  // read-only assets: UI/, audio/
  std::filesystem::path documents;  // saved state
  std::filesystem::path temporary;  // temp.wav, final.mid

  // The desktop folders, following the XDG base directories: documents in `documents` when
  // given, else in $XDG_DATA_HOME/riffgen (~/.local/share/riffgen); temporary files in
  // $XDG_RUNTIME_DIR/riffgen or the system temporary folder. The folders returned are created
  // when missing; a default that is not used is neither created nor looked up.
  static Folders desktop(const std::filesystem::path& resources,
                         const std::optional<std::filesystem::path>& documents = std::nullopt);
};

}  // namespace riff::engine
