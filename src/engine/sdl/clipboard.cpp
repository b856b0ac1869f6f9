#include "engine/sdl/clipboard.h"

#include <SDL2/SDL.h>

#include <memory>

namespace riff::engine::sdl {

bool SdlClipboard::setText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    console_.line(std::string("clipboard: could not put the text there: ") + SDL_GetError());
    return false;
  }
  return true;
}

std::optional<std::string> SdlClipboard::text() {
  if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  // SDL's copy is freed with SDL_free; it is empty when SDL could not read the clipboard.
  const std::unique_ptr<char, decltype(&SDL_free)> copy(SDL_GetClipboardText(), &SDL_free);
  if (copy == nullptr || *copy == '\0') return std::nullopt;
  return std::string(copy.get());
}

}  // namespace riff::engine::sdl
