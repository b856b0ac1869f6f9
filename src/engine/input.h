// Input the engine delivers on its event thread: touches (the mouse on the desktop), the
// mouse wheel and keys, in content units.
#pragma once

#include <string>

namespace riff::engine {

enum class Phase { began, moved, ended, cancelled };

// A touch or mouse-button press at a point of the content area.
struct TouchEvent {
  Phase phase = Phase::began;
  float x = 0, y = 0;
};

// A turn of the mouse wheel over a point: dy > 0 scrolls the content down (shows what is
// further up), in content units.
struct WheelEvent {
  float x = 0, y = 0;
  float dy = 0;
};

// The name of the key event that carries typed text rather than a key.
inline constexpr const char* kTypedText = "typed text";

// A key, named as the platform names it in lower case ("j", "back", "escape", "s"), and whether
// the shortcut modifier was held with it (Ctrl; Command on macOS), as for Ctrl+C and Ctrl+V. Text
// typed is delivered the same way, as a key event named kTypedText (phase down) whose `text`
// holds the characters, in UTF-8, as the platform's keyboard layout and input method made them;
// it comes besides the key's own events, which a handler that reads text ignores.
struct KeyEvent {
  std::string keyName;
  enum class KeyPhase { down, up } phase = KeyPhase::down;
  bool shortcut = false;
  std::string text{};
};

}  // namespace riff::engine
