// Web addresses opened in the desktop's browser through SDL.
#pragma once

#include <string>

#include "base/console.h"
#include "engine/platform.h"
#include "engine/sdl/log_console.h"

namespace riff::engine::sdl {

// Opens addresses with SDL_OpenURL (xdg-open on Linux); a failure goes to the console.
class SdlBrowser final : public Browser {
 public:
  explicit SdlBrowser(Console& console = sdlLog()) : console_(console) {}
  // False, with a console line, for an empty address or when SDL cannot hand it over.
  bool open(const std::string& address) override;

 private:
  Console& console_;
};

}  // namespace riff::engine::sdl
