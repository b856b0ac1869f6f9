// The desktop window: the content area letterboxed in it, the frame loop, and SDL's events
// turned into the engine's input.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/console.h"
#include "engine/background.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/sdl/log_console.h"
#include "engine/sdl/renderer.h"
#include "engine/timers.h"

namespace riff::engine::sdl {

// The content area the app lays out for, in content units.
inline constexpr float kContentWidth = 320, kContentHeight = 480;

// Where the content area lies in a target of some pixel size: as large as fits, centred, the
// rest of the target still drawn (the app may lay out across all of it).
struct Letterbox {
  int pixelWidth = 1, pixelHeight = 1;
  float scale = 1;                 // pixels per content unit
  float offsetX = 0, offsetY = 0;  // the pixel where content point (0, 0) falls (whole pixels)
  // The whole target in content units: its top-left corner (0 or less) and its size (at least
  // 320 wide or 480 high).
  float visibleX = 0, visibleY = 0;
  float visibleWidth = kContentWidth, visibleHeight = kContentHeight;

  // The content point at a pixel position of the target.
  SDL_FPoint toContent(float px, float py) const { return {(px - offsetX) / scale, (py - offsetY) / scale}; }
  // The pixel position of a content point.
  SDL_FPoint toPixels(float cx, float cy) const { return {offsetX + cx * scale, offsetY + cy * scale}; }
  // The viewport that draws the content at this letterbox.
  Viewport viewport(Colour background) const { return {scale, offsetX, offsetY, background}; }
};

// The letterbox for a target of pixelWidth x pixelHeight: scale min(W / 320, H / 480), the
// content area centred. Sizes below 1 are taken as 1.
Letterbox computeLetterbox(int pixelWidth, int pixelHeight);

// The engine's name of a key: SDL's name in lower case ("a", "escape", "return", "space",
// "left"), "back" for the system back key; empty for a key SDL has no name for.
std::string keyName(SDL_Keycode key);
// Whether SDL's key modifiers hold the shortcut modifier: Ctrl, or Command on macOS.
bool shortcutHeld(Uint16 modifiers);

// Whether SDL's video runs on a driver that shows nothing on any screen ("offscreen", "dummy",
// in any case) although `asked`, the value of SDL_VIDEODRIVER (a comma-separated list of
// names; null when unset), does not name it: SDL falls back to such a driver when no display
// can be opened, and a window there is never seen.
bool invisibleDriverNotAsked(const std::string& driver, const char* asked);

// How the window opens.
struct WindowOptions {
  std::string title = "riffgen";
  int width = 360, height = 640;  // in screen points; sizes below 1 become the defaults
  // The smallest size the window opens at or can be given, in screen points; 0 for none. A
  // larger width or height asked for above wins over it.
  int minWidth = 0, minHeight = 0;
  std::optional<SDL_Point> position;  // the top-left corner in screen points; centred when none
  std::filesystem::path resources;    // where images are found
  std::filesystem::path font;         // the system font when empty
  // An image file (PNG) for the window's icon in its title bar and the task switcher; none when
  // empty. One that cannot be loaded gets a console line, and the window opens without it.
  std::filesystem::path icon;
  Colour background = kWhite;                          // behind the content and in the letterbox bars
  bool software = false;                               // skip the accelerated renderer
  float wheelStep = 40;                                // content units scrolled per wheel notch
  std::reference_wrapper<Console> console = sdlLog();  // where problems are reported
};

// Where the window's events go; any may be left empty.
struct WindowHandlers {
  std::function<void(const TouchEvent&)> touch;  // mouse button 1 or the first finger
  std::function<void(const WheelEvent&)> wheel;
  std::function<void(const KeyEvent&)> key;       // key repeats are not delivered
  std::function<void()> quit;                     // the window was closed
  std::function<void(const Letterbox&)> resized;  // the drawable size changed
};

// A resizable, high-DPI aware window with a renderer (accelerated with vsync when it can be,
// else software) and the scene renderer that draws into it. Starts SDL's video for its
// lifetime.
class Window {
 public:
  // Opens the window; throws std::runtime_error with SDL's message when SDL's video, the
  // window or every renderer fails.
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Sets where events go from now on.
  void setHandlers(WindowHandlers handlers) { handlers_ = std::move(handlers); }

  // Delivers every pending SDL event to the handlers. Returns whether any may have changed
  // what is shown: an event delivered to a handler, or the window shown, exposed, resized or
  // its renderer reset.
  bool pollEvents();
  // Like pollEvents(), first waiting up to `timeoutMs` (as long as it takes when none) for an
  // event when none is pending.
  bool waitEvents(std::optional<double> timeoutMs);
  // Clears to the background, draws the tree and shows the frame. Without vsync, first waits
  // out the rest of the frame so frames come at most 60 a second.
  void present(const Group& root);
  // One frame: pollEvents(), then present(root).
  void runFrame(const Group& root);

  // The window's top-left corner and size in screen points, as WindowOptions takes them.
  SDL_Rect geometry() const;

  // The letterbox of the current drawable size.
  const Letterbox& letterbox() const { return letterbox_; }
  void setBackground(Colour colour) { background_ = colour; }
  SceneRenderer& scene() { return *scene_; }
  SDL_Window* sdlWindow() const { return window_; }
  SDL_Renderer* sdlRenderer() const { return renderer_; }
  // Whether the renderer is the accelerated one, and whether it waits for vsync.
  bool accelerated() const { return accelerated_; }
  bool vsync() const { return vsync_; }

 private:
  // Delivers one event; returns whether it may have changed what is shown.
  bool handle(const SDL_Event& event);
  void updateLetterbox();
  // The content point under a mouse position in window points.
  SDL_FPoint mouseToContent(float x, float y) const;
  void touch(Phase phase, SDL_FPoint at);

  WindowHandlers handlers_;
  Colour background_;
  float wheelStep_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> scene_;
  Letterbox letterbox_;
  bool accelerated_ = false, vsync_ = false;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  std::uint64_t lastFrame_ = 0;  // performance counter at the last present; 0 before the first
};

// Background work for the desktop: a ThreadBackground whose posts wake a sleeping frame loop
// with an SDL event of a type of its own, which the window takes and ignores (the loop delivers
// the callbacks). Make it after the window and hand it to the FrameLoop; it is gone before the
// window, so its workers are joined while SDL's events still run.
class SdlBackground final : public ThreadBackground {
 public:
  SdlBackground();
};

// The frame loop of a window: draws when something changed and sleeps otherwise. Each turn
// delivers the window's events, runs the timers that are due and delivers what background work
// posted, and draws the tree when any of these did something, when the window needs it (shown,
// exposed, resized) or when redraw() was asked for. A turn with nothing to do waits for the next
// event, the next timer's due time or the next post.
class FrameLoop {
 public:
  // The window, timers, clock and background (when given) must outlive the loop. Without an
  // SdlBackground's wake, posts are delivered only by turns woken by something else.
  FrameLoop(Window& window, Timers& timers, const Clock& clock, ThreadBackground* background = nullptr)
      : window_(window), timers_(timers), clock_(clock), background_(background) {}

  // Draws at the next turn even when nothing changes before it. The first turn always draws.
  void redraw() { dirty_ = true; }
  // One turn, waiting at most `maxWaitMs` for something to happen (as long as it takes when
  // none). Returns whether it drew.
  bool turn(const Group& root, std::optional<double> maxWaitMs = std::nullopt);
  // How many frames the loop has drawn.
  long drawn() const { return drawn_; }

 private:
  Window& window_;
  Timers& timers_;
  const Clock& clock_;
  ThreadBackground* background_;
  bool dirty_ = true;
  long drawn_ = 0;
};

}  // namespace riff::engine::sdl
