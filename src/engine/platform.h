// The outside world as the app sees it. The SDL backend implements these for the desktop; the
// headless backend for tests (virtual clock, recorded sound calls, scripted dialog answers).
#pragma once

#include <cstddef>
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

// Sound: whole files loaded into memory and played on numbered channels.
class Audio {
 public:
  virtual ~Audio() = default;
  using Sound = int;  // 0 is no sound
  // Loads a sound file whole; 0 when it cannot.
  virtual Sound load(const std::filesystem::path& file) = 0;
  // Plays a loaded sound on a channel; loops 0 plays it once.
  virtual void play(Sound sound, int channel, int loops) = 0;
  virtual void setVolume(int channel, float volume) = 0;
  virtual void stopAll() = 0;
  virtual void release(Sound sound) = 0;
};

// Native dialogs.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows an alert; `answered` gets the index (from 0) of the button clicked, later, on the
  // event thread.
  virtual void alert(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, std::function<void(int)> answered) = 0;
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
