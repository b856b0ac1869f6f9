/*
 * Measures text at the letterbox scale read on each call, and falls back to an estimate when the
 * width is zero.
 */
#include "engine/sdl/dialogs.h"

namespace riff::engine::sdl {

TextWidth windowTextWidth(Window& window) {
  return [&window](std::string_view text, float size) {
    if (text.empty()) return 0.f;
    const float width = window.scene().measureText(text, size, window.letterbox().scale).x;
    return width > 0 ? width : estimatedTextWidth(text, size);
  };
}

}  // namespace riff::engine::sdl
