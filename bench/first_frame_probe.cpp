// Loaded with LD_PRELOAD into a program that draws with an SDL_Renderer: at the program's first
// SDL_RenderPresent it shows the frame, writes on standard error how long that was after the
// wall-clock time in FIRST_FRAME_T0 (seconds, as bash's EPOCHREALTIME gives it), and ends the
// program at once. bench/first_frame.sh times riffgen-app and a bare SDL window with it.
#include <dlfcn.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const Present real = [] {
    Present f = nullptr;
    void* symbol = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    std::memcpy(&f, &symbol, sizeof f);
    return f;
  }();
  if (real == nullptr) {
    std::fputs("first_frame_probe: SDL_RenderPresent not found\n", stderr);
    _exit(3);
  }
  real(renderer);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const char* start = std::getenv("FIRST_FRAME_T0");
  if (start == nullptr) {
    std::fputs("first_frame_probe: FIRST_FRAME_T0 is not set\n", stderr);
    _exit(3);
  }
  const double ms = (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
                     std::strtod(start, nullptr)) *
                    1000;
  std::fprintf(stderr, "first frame: %.1f ms\n", ms);
  _exit(0);
}
