// The clock on SDL, and what the alerts drawn in the window need of it.
#pragma once

#include <SDL2/SDL.h>

#include "engine/alerts.h"
#include "engine/platform.h"
#include "engine/sdl/window.h"

namespace riff::engine::sdl {

// Milliseconds from SDL's tick counter.
class SdlClock final : public Clock {
 public:
  double nowMs() const override { return static_cast<double>(SDL_GetTicks64()); }
};

// The width of text as the window draws it now (its font at the letterbox's scale), in content
// units, for wrapping the alerts' text; estimatedTextWidth when the font cannot be opened. The
// window must outlive the function.
TextWidth windowTextWidth(Window& window);

// The letterbox's visible area, as the alerts lay out for it.
inline Box visibleBox(const Letterbox& box) {
  return {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight};
}

}  // namespace riff::engine::sdl
