// The console of the SDL backend when its caller gives none: lines go to SDL_Log.
#pragma once

#include <string>

#include <SDL.h>

#include "base/console.h"

namespace riff::engine::sdl {

class SdlLogConsole final : public Console {
 public:
  void line(std::string_view text) override { SDL_Log("%s", std::string(text).c_str()); }
};

// One shared instance; it holds no state.
inline Console& sdlLog() {
  static SdlLogConsole console;
  return console;
}

}  // namespace riff::engine::sdl
