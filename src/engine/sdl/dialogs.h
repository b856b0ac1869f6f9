// Native dialogs and the clock on SDL.
#pragma once

#include <SDL2/SDL.h>

#include <functional>

#include "engine/platform.h"
#include "engine/timers.h"

namespace riff::engine::sdl {

// Milliseconds from SDL's tick counter.
class SdlClock final : public Clock {
 public:
  double nowMs() const override { return static_cast<double>(SDL_GetTicks64()); }
};

// Alerts as SDL message boxes over a window; the answer is delivered through a 0 ms timer so
// that it reaches the app on the event thread after the handler that asked has returned.
class SdlDialogs final : public Dialogs {
 public:
  SdlDialogs(SDL_Window* window, Timers& timers, std::function<void()> quit)
      : window_(window), timers_(timers), quit_(std::move(quit)) {}
  void alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> answered) override;
  void requestQuit() override {
    if (quit_) quit_();
  }

 private:
  SDL_Window* window_;
  Timers& timers_;
  std::function<void()> quit_;
};

}  // namespace riff::engine::sdl
