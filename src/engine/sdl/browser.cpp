/*
 * Hands a web address to SDL and logs each failure to the console.
 */
#include "engine/sdl/browser.h"

#include <SDL2/SDL.h>

namespace riff::engine::sdl {

bool SdlBrowser::open(const std::string& address) {
  if (address.empty()) {
    console_.line("browser: no address to open");
    return false;
  }
  // Zero means handed over, not that the page loaded.
  if (SDL_OpenURL(address.c_str()) != 0) {
    console_.line("browser: could not open " + address + ": " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace riff::engine::sdl
