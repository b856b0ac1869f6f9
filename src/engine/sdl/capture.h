// Pictures of the screen on the desktop: what the window shows, as PNG bytes.
#pragma once

#include <SDL2/SDL.h>

#include <optional>
#include <string>

#include "base/console.h"
#include "engine/platform.h"
#include "engine/scene.h"
#include "engine/sdl/log_console.h"
#include "engine/sdl/window.h"

namespace riff::engine::sdl {

// The bytes of a PNG file of a surface; nothing when it cannot be encoded (the reason goes to the
// console).
std::optional<std::string> encodePng(SDL_Surface& surface, Console& console = sdlLog());

// Captures a window: the display tree is drawn into the window's renderer as the next frame
// will show it, at the window's pixel size and letterbox, and read back before anything is
// presented, so the picture is what the window shows, pixel for pixel, letterbox bars included.
class WindowCapture final : public ScreenCapture {
 public:
  // The window and the tree must outlive the capture; `background` is the window's.
  WindowCapture(Window& window, const Group& root, Colour background, Console& console = sdlLog())
      : window_(window), root_(root), background_(background), console_(console) {}

  // Nothing, with a console line, when SDL cannot read the pixels or encode them.
  std::optional<std::string> capturePng() override;

 private:
  Window& window_;
  const Group& root_;
  Colour background_;
  Console& console_;
};

}  // namespace riff::engine::sdl
