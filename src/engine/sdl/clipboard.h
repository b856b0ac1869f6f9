// The system clipboard through SDL.
#pragma once

#include <optional>
#include <string>

#include "base/console.h"
#include "engine/platform.h"
#include "engine/sdl/log_console.h"

namespace riff::engine::sdl {

// Text on the clipboard with SDL_SetClipboardText and SDL_GetClipboardText. SDL's video must
// be running while it is used (the Window keeps it running); a failure goes to the console.
class SdlClipboard final : public Clipboard {
 public:
  explicit SdlClipboard(Console& console = sdlLog()) : console_(console) {}
  // False, with a console line, when SDL cannot put the text there (a text with a NUL byte is
  // cut there by SDL; the app's texts hold none).
  bool setText(const std::string& text) override;
  // Nothing when the clipboard holds no text, or an empty text, or SDL cannot read it.
  std::optional<std::string> text() override;

 private:
  Console& console_;
};

}  // namespace riff::engine::sdl
