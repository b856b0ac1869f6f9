// Draws the display tree with an SDL_Renderer: into the window every frame, or into a surface
// through SDL's software renderer for PNG files (tests, screenshots).
#pragma once

#include <SDL2/SDL.h>

#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/console.h"
#include "engine/scene.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/log_console.h"

namespace riff::engine::sdl {

// How content units map to the target's pixels, and what shows behind the content.
struct Viewport {
  float scale = 1;                 // pixels per content unit
  float offsetX = 0, offsetY = 0;  // the pixel where content point (0, 0) falls
  Colour background = kWhite;      // fills the whole target before the tree is drawn
};

// A group's clip rectangle, if it has one: top-left corner and size in the group's own
// coordinates (those of its children). Nothing in the group draws outside it; clips of nested
// groups intersect.
using ClipHook = std::function<std::optional<SDL_FRect>(const Group&)>;

// Draws a display tree with one SDL_Renderer, keeping the textures of images and text between
// frames. Must be destroyed before the SDL_Renderer it draws with.
class SceneRenderer {
 public:
  // Draws with `renderer` (not owned); images come from `resources`; text uses `fontFile`, or
  // the system font when it is empty. Problems (missing image, no font) go to `console`, or to
  // SDL_Log when it is null, once each.
  SceneRenderer(SDL_Renderer* renderer, std::filesystem::path resources, std::filesystem::path fontFile = {},
                Console& console = sdlLog());
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Sets how groups' clip rectangles are found; an empty hook clips nothing.
  void setClipHook(ClipHook hook) { clipHook_ = std::move(hook); }

  // Clears the whole target to the background and draws the tree back to front. A viewport
  // scale of 0 or less draws only the background.
  void draw(const Group& root, const Viewport& viewport);

  // The size in content units that `text` takes at font size `size` drawn at `scale` pixels
  // per unit; {0, 0} for empty text or when no font can be opened.
  SDL_FPoint measureText(std::string_view text, float size, float scale);

  // Frees every cached texture, as after the renderer lost them (SDL_RENDER_TARGETS_RESET).
  void clearCaches();

  // The most text textures kept between frames; the least recently drawn go first.
  static constexpr std::size_t kTextCacheEntries = 512;

 private:
  struct TextTexture {
    std::string key;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  struct State {         // what one draw() carries down the tree
    float x = 0, y = 0;  // the group's origin in content units
    float alpha = 1;
    std::optional<SDL_Rect> clip;  // in pixels
  };

  void drawGroup(const Group& group, const State& parent);
  void drawLine(const Line& line, const State& state);
  void drawRect(const Rect& rect, const State& state);
  void drawImage(const Image& image, const State& state);
  void drawText(const Text& text, const State& state);
  void fillBox(float left, float top, float right, float bottom, Colour colour, float alpha);
  void applyClip(const std::optional<SDL_Rect>& clip);
  SDL_Texture* imageTexture(const std::string& path);
  const TextTexture* textTexture(const std::string& text, int pixelSize, int align);
  void warnOnce(const std::string& message);

  SDL_Renderer* renderer_;
  std::filesystem::path resources_;
  Console& console_;
  FontCache fonts_;
  ClipHook clipHook_;
  Viewport viewport_;
  // Image files: the file chosen for (path, scale level), and the texture of each file
  // (nullptr for a file that could not be loaded).
  std::map<std::pair<std::string, int>, std::string> imageFiles_;
  std::unordered_map<std::string, SDL_Texture*> imageTextures_;
  // Text textures rendered in white (tinted when drawn), most recently drawn first.
  std::list<TextTexture> texts_;
  std::unordered_map<std::string, std::list<TextTexture>::iterator> textIndex_;
  std::set<std::string> warned_;
};

// Frees an SDL surface.
struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// What off-screen rendering may change from the defaults.
struct OffscreenOptions {
  ClipHook clip;                                       // no clipping when empty
  std::filesystem::path font;                          // the system font when empty
  std::reference_wrapper<Console> console = sdlLog();  // where problems are reported
};

// Draws the tree into a new 32-bit ARGB surface of the given pixel size with SDL's software
// renderer, the 320 x 480 content area letterboxed in it as in a window of that size. Needs no
// display. nullptr when a size is below 1 or SDL fails (the reason goes to the console).
SurfacePtr renderToSurface(const Group& root, int pixelWidth, int pixelHeight,
                           const std::filesystem::path& resources, Colour background,
                           const OffscreenOptions& options = {});

// Like renderToSurface, then saves the picture as a PNG file. False when rendering or writing
// the file fails (the reason goes to the console).
bool renderToPng(const Group& root, int pixelWidth, int pixelHeight, const std::filesystem::path& resources,
                 const std::filesystem::path& out, Colour background, const OffscreenOptions& options = {});

}  // namespace riff::engine::sdl
