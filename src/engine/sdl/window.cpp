/*
 * Opens an SDL window with a renderer, turns SDL's events into touch, wheel and key input in
 * content units, and paces drawing. Events come in through pollEvents() or waitEvents(), pass
 * through handle(), and reach the handlers after mouseToContent() or the letterbox has converted
 * their positions. The letterbox is the shared state: updateLetterbox() refreshes it, and both
 * input and present() use it, so a click lands on what was drawn there. FrameLoop::turn() sits on
 * top and joins window events, timers and background posts into one decision to draw or not.
 */
#include "engine/sdl/window.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace riff::engine::sdl {

Letterbox computeLetterbox(int pixelWidth, int pixelHeight) {
  Letterbox box;
  box.pixelWidth = std::max(1, pixelWidth);
  box.pixelHeight = std::max(1, pixelHeight);
  const float w = static_cast<float>(box.pixelWidth), h = static_cast<float>(box.pixelHeight);
  box.scale = std::min(w / kContentWidth, h / kContentHeight);
  // Adding a half before floor rounds to the nearest whole pixel: a target of 641 x 960 has scale
  // 2 and one spare pixel, and offsetX becomes 1.
  box.offsetX = std::floor((w - kContentWidth * box.scale) / 2 + 0.5f);
  box.offsetY = std::floor((h - kContentHeight * box.scale) / 2 + 0.5f);
  box.visibleX = -box.offsetX / box.scale;
  box.visibleY = -box.offsetY / box.scale;
  box.visibleWidth = w / box.scale;
  box.visibleHeight = h / box.scale;
  return box;
}

std::string keyName(SDL_Keycode key) {
  // Answered before the lookup, since SDL's own name for this key is a different one.
  if (key == SDLK_AC_BACK) return "back";
  std::string name = SDL_GetKeyName(key);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

bool shortcutHeld(Uint16 modifiers) {
#ifdef __APPLE__
  return (modifiers & KMOD_GUI) != 0;
#else
  // The mask holds the left and right Ctrl bits, so either key counts.
  return (modifiers & KMOD_CTRL) != 0;
#endif
}

bool invisibleDriverNotAsked(const std::string& driver, const char* asked) {
  const auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  if (!same(driver, "offscreen") && !same(driver, "dummy")) return false;
  // Walks the comma-separated list. With driver "dummy" and asked "x11,Dummy", the first pass
  // compares "x11" and drops four characters, the second matches "Dummy" and the answer is false.
  // A null or empty list skips the loop and gives true.
  std::string_view names = asked != nullptr ? asked : "";
  while (!names.empty()) {
    // find() gives npos for the last name; the two min() calls turn that into the end of the list,
    // because remove_prefix() must not go past it.
    const std::size_t comma = std::min(names.find(','), names.size());
    if (same(names.substr(0, comma), driver)) return false;
    names.remove_prefix(std::min(comma + 1, names.size()));
  }
  return true;
}

Window::Window(const WindowOptions& options)
    : background_(options.background), wheelStep_(options.wheelStep) {
  // Set before video starts, as SDL reads this hint while it initialises.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("SDL video could not start: ") + SDL_GetError());
  }
  // The default replaces an unusable size first, then the minimum raises it: width 0 with minWidth
  // 400 goes to 360, then 400.
  const int w = std::max(options.width >= 1 ? options.width : WindowOptions{}.width, options.minWidth);
  const int h = std::max(options.height >= 1 ? options.height : WindowOptions{}.height, options.minHeight);
  const int x = options.position ? options.position->x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = options.position ? options.position->y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  window_ =
      SDL_CreateWindow(options.title.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    // The message is copied before the clean-up, which may overwrite it. The clean-up is done by
    // hand because a constructor that throws never gets its destructor run.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot open the window: " + why);
  }
  if (!options.software) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  // Covers both the software option and an accelerated renderer that could not be made.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot create a renderer for the window: " + why);
  }
  // After the renderer, whose OpenGL may make the window anew without these.
  if (options.minWidth > 0 || options.minHeight > 0) {
    // SDL refuses a minimum below 1 in either direction, so a side without a minimum is passed as
    // 1.
    SDL_SetWindowMinimumSize(window_, std::max(1, options.minWidth), std::max(1, options.minHeight));
  }
  if (!options.icon.empty()) {
    if (SDL_Surface* icon = IMG_Load(options.icon.c_str())) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    } else {
      options.console.get().line("window icon " + options.icon.string() +
                                 " cannot be loaded: " + IMG_GetError());
    }
  }
  // Asks what the renderer really got, which may differ from the flags requested; present() does
  // its own pacing when vsync_ stays false.
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  scene_ = std::make_unique<SceneRenderer>(renderer_, options.resources, options.font, options.console);
  // No handlers are set yet, so this first letterbox is not announced through resized; it can be
  // read from letterbox().
  updateLetterbox();
}

Window::~Window() {
  scene_.reset();  // its textures belong to the renderer
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Returns early when the size is unchanged, so it is cheap to call for every frame and resized
// fires only on a real change. The new letterbox is stored before the handler runs.
void Window::updateLetterbox() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  if (w == letterbox_.pixelWidth && h == letterbox_.pixelHeight) return;
  letterbox_ = computeLetterbox(w, h);
  if (handlers_.resized) handlers_.resized(letterbox_);
}

SDL_FPoint Window::mouseToContent(float x, float y) const {
  // Mouse positions are in window points; the drawable may have more pixels than that.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const float sx = w > 0 ? static_cast<float>(letterbox_.pixelWidth) / static_cast<float>(w) : 1;
  const float sy = h > 0 ? static_cast<float>(letterbox_.pixelHeight) / static_cast<float>(h) : 1;
  return letterbox_.toContent(x * sx, y * sy);
}

void Window::touch(Phase phase, SDL_FPoint at) {
  if (handlers_.touch) handlers_.touch(TouchEvent{phase, at.x, at.y});
}

// The result tells the frame loop whether to redraw. mouseDown_ and fingerDown_ are never both
// set, so handlers see one gesture at a time, from began to ended or cancelled.
bool Window::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      if (handlers_.quit) handlers_.quit();
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: updateLetterbox(); return true;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (!mouseDown_ && !fingerDown_) return false;
          // Clearing both flags makes a later release or move of the same press be ignored, so the
          // gesture does not end twice.
          mouseDown_ = fingerDown_ = false;
          {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            touch(Phase::cancelled, mouseToContent(static_cast<float>(x), static_cast<float>(y)));
          }
          return true;
        default: return false;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: scene_->clearCaches(); return true;
    case SDL_MOUSEBUTTONDOWN:
      // SDL also makes mouse events out of touches, marked with SDL_TOUCH_MOUSEID; taking them too
      // would deliver each touch twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerDown_)
        return false;
      mouseDown_ = true;
      touch(Phase::began, mouseToContent(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return false;
      touch(Phase::moved, mouseToContent(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
        return false;
      mouseDown_ = false;
      touch(Phase::ended, mouseToContent(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Fingers are in 0..1 of the window; only the first finger down counts.
      const SDL_FPoint at = letterbox_.toContent(e.tfinger.x * static_cast<float>(letterbox_.pixelWidth),
                                                 e.tfinger.y * static_cast<float>(letterbox_.pixelHeight));
      if (e.type == SDL_FINGERDOWN) {
        // A second finger, or a finger during a mouse press, is dropped here; its later moves and
        // release fail the finger_ check below.
        if (fingerDown_ || mouseDown_) return false;
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
        touch(Phase::began, at);
        return true;
      }
      if (!fingerDown_ || e.tfinger.fingerId != finger_) return false;
      if (e.type == SDL_FINGERUP) fingerDown_ = false;
      touch(e.type == SDL_FINGERUP ? Phase::ended : Phase::moved, at);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (!handlers_.wheel || e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      float notches = e.wheel.preciseY;
      // Undoes the reversed sign SDL reports for flipped scrolling: with a step of 40, 1.5 notches
      // give 60 units, and a flipped 1.5 gives -60.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      const SDL_FPoint at =
          mouseToContent(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY));
      handlers_.wheel(WheelEvent{at.x, at.y, notches * wheelStep_});
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat != 0 || !handlers_.key) return false;
      std::string name = keyName(e.key.keysym.sym);
      if (name.empty()) return false;
      handlers_.key(KeyEvent{std::move(name),
                             e.type == SDL_KEYDOWN ? KeyEvent::KeyPhase::down : KeyEvent::KeyPhase::up,
                             shortcutHeld(e.key.keysym.mod)});
      return true;
    }
    // Typed characters come separately from key presses, so one keystroke can reach the key
    // handler twice: by key name and as kTypedText.
    case SDL_TEXTINPUT: {
      if (!handlers_.key || e.text.text[0] == '\0') return false;
      handlers_.key(KeyEvent{kTypedText, KeyEvent::KeyPhase::down, false, e.text.text});
      return true;
    }
    default: return false;  // an SdlBackground's wake among them: the frame loop delivers
  }
}

bool Window::pollEvents() {
  bool changed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) changed = handle(event) || changed;
  return changed;
}

bool Window::waitEvents(std::optional<double> timeoutMs) {
  // Written as a negated comparison so that NaN, like zero and negative times, polls without
  // waiting.
  if (timeoutMs && !(*timeoutMs > 0)) return pollEvents();
  // A wait of 16.2 ms becomes 17. The cap of one day keeps the conversion to int in range.
  SDL_Event event;
  // Whole milliseconds, rounded up so that a wait for a timer does not wake just before it.
  const bool got =
      timeoutMs ? SDL_WaitEventTimeout(
                      &event, static_cast<int>(std::min(std::ceil(*timeoutMs), 24.0 * 3600 * 1000))) != 0
                : SDL_WaitEvent(&event) != 0;
  if (!got) return false;
  // The wait has already taken this event off the queue, so it is handled here before the rest are
  // polled. Both calls run whatever the other returns.
  const bool changed = handle(event);
  return pollEvents() || changed;
}

SDL_Rect Window::geometry() const {
  SDL_Rect r{0, 0, 0, 0};
  SDL_GetWindowPosition(window_, &r.x, &r.y);
  SDL_GetWindowSize(window_, &r.w, &r.h);
  return r;
}

void Window::present(const Group& root) {
  updateLetterbox();
  scene_->draw(root, letterbox_.viewport(background_));
  // Drawing time counts towards the frame. At 1,000,000,000 ticks a second a frame is 16,666,666
  // ticks; if 6,666,666 have passed, the delay is 10 ms. The first frame has nothing to measure
  // from and skips this.
  if (!vsync_ && lastFrame_ != 0) {
    const std::uint64_t frame = SDL_GetPerformanceFrequency() / 60;
    const std::uint64_t elapsed = SDL_GetPerformanceCounter() - lastFrame_;
    if (elapsed < frame) {
      SDL_Delay(static_cast<Uint32>((frame - elapsed) * 1000 / SDL_GetPerformanceFrequency()));
    }
  }
  SDL_RenderPresent(renderer_);
  lastFrame_ = SDL_GetPerformanceCounter();
}

void Window::runFrame(const Group& root) {
  pollEvents();
  present(root);
}

namespace {

// A type of its own for the wake event; SDL's first user type when SDL has none left.
Uint32 newEventType() {
  // SDL returns the largest Uint32 value when no type can be registered.
  const Uint32 type = SDL_RegisterEvents(1);
  return type == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : type;
}

}  // namespace

// The type is registered once, when the lambda is made, and captured by value. The lambda does not
// touch this object, which is still being built when the base receives it.
SdlBackground::SdlBackground()
    : ThreadBackground([type = newEventType()] {
        // SDL_PushEvent may be called from any thread. When it fails (SDL's queue is full, or
        // its events are not running) the loop has events to wake it anyway, or none waits.
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
      }) {}

bool FrameLoop::turn(const Group& root, std::optional<double> maxWaitMs) {
  // The shortest limit wins: with maxWaitMs 100 and a timer due in 30 ms the wait is 30, and an
  // overdue timer makes it 0. With no limit, no timer and nothing to redraw it stays empty, and
  // the wait lasts until an event.
  std::optional<double> wait = dirty_ ? std::optional<double>(0) : maxWaitMs;
  if (const std::optional<double> due = timers_.nextDue()) {
    const double until = std::max(0.0, *due - clock_.nowMs());
    wait = wait ? std::min(*wait, until) : until;
  }
  bool changed = window_.waitEvents(wait);
  // The call stands before the || so that due timers run even when an event already changed
  // something; deliver() is placed likewise.
  changed = timers_.runDue() || changed;
  if (background_ != nullptr) changed = background_->deliver() || changed;
  if (!changed && !dirty_) return false;
  // Cleared before drawing, so a redraw() made during present(), say from the resized handler,
  // still counts for the next turn.
  dirty_ = false;
  window_.present(root);
  ++drawn_;
  return true;
}

}  // namespace riff::engine::sdl
