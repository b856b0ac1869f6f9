// Native dialogs and the clock on SDL.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "base/console.h"
#include "engine/platform.h"
#include "engine/sdl/log_console.h"
#include "engine/timers.h"

namespace riff::engine::sdl {

// Milliseconds from SDL's tick counter.
class SdlClock final : public Clock {
 public:
  double nowMs() const override { return static_cast<double>(SDL_GetTicks64()); }
};

// Alerts as SDL message boxes over a window; the answer is delivered through a 0 ms timer so
// that it reaches the app on the event thread after the handler that asked has returned. A
// message box holds the event thread while it is up; it counts as open until its answer is
// delivered. A message box SDL cannot show (an X server without its core fonts, say) is
// reported on the console with SDL's reason and answers nothing.
class SdlDialogs final : public Dialogs {
 public:
  SdlDialogs(SDL_Window* window, Timers& timers, std::function<void()> quit, Console& console = sdlLog())
      : window_(window), timers_(timers), quit_(std::move(quit)), console_(console) {}
  void alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> answered) override;
  std::size_t openAlerts() const override { return *open_; }
  void requestQuit() override {
    if (quit_) quit_();
  }

 private:
  SDL_Window* window_;
  Timers& timers_;
  std::function<void()> quit_;
  Console& console_;
  std::shared_ptr<std::size_t> open_ = std::make_shared<std::size_t>(0);  // shared with the timers
};

}  // namespace riff::engine::sdl
