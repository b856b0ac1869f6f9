#include "engine/sdl/renderer.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/sdl/window.h"

namespace riff::engine::sdl {

namespace {

// The pixel whose left or top edge is nearest to a coordinate; rectangles that share an edge
// in content units share it in pixels too.
int snap(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color toSdl(Colour c, float alpha) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

// "UI/name@2x.png" for "UI/name.png" and level 2.
std::string variantName(const std::string& path, int level) {
  const std::filesystem::path p(path);
  std::filesystem::path v = p.parent_path() / (p.stem().string() + "@" + std::to_string(level) + "x");
  return (v += p.extension()).string();
}

bool intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
  const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  const int r = std::min(a.x + a.w, b.x + b.w), bm = std::min(a.y + a.h, b.y + b.h);
  out = {l, t, std::max(0, r - l), std::max(0, bm - t)};
  return out.w > 0 && out.h > 0;
}

// Text with line breaks is laid out left, centred or right by where it is anchored.
int wrappedAlign(float anchorX) {
  if (anchorX < 0.25f) return TTF_WRAPPED_ALIGN_LEFT;
  if (anchorX > 0.75f) return TTF_WRAPPED_ALIGN_RIGHT;
  return TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, std::filesystem::path resources,
                             std::filesystem::path fontFile, Console& console)
    : renderer_(renderer), resources_(std::move(resources)), console_(console), fonts_(std::move(fontFile)) {}

SceneRenderer::~SceneRenderer() { clearCaches(); }

void SceneRenderer::clearCaches() {
  for (auto& [file, texture] : imageTextures_) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
  }
  imageTextures_.clear();
  imageFiles_.clear();
  for (TextTexture& t : texts_) SDL_DestroyTexture(t.texture);
  texts_.clear();
  textIndex_.clear();
}

void SceneRenderer::warnOnce(const std::string& message) {
  if (!warned_.insert(message).second) return;
  console_.line(message);
}

void SceneRenderer::draw(const Group& root, const Viewport& viewport) {
  viewport_ = viewport;
  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Color bg = toSdl(viewport.background, 1);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderClear(renderer_);
  if (!(viewport.scale > 0)) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  drawGroup(root, State{});
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneRenderer::applyClip(const std::optional<SDL_Rect>& clip) {
  if (clip) {
    SDL_RenderSetClipRect(renderer_, &*clip);
  } else {
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
}

void SceneRenderer::drawGroup(const Group& group, const State& parent) {
  if (!group.visible) return;
  State state = parent;
  state.alpha *= group.alpha;
  if (!(state.alpha > 0)) return;
  state.x += group.x;
  state.y += group.y;
  const float s = viewport_.scale;
  bool clipped = false;
  if (clipHook_) {
    if (const std::optional<SDL_FRect> c = clipHook_(group)) {
      const int l = snap(viewport_.offsetX + (state.x + c->x) * s);
      const int t = snap(viewport_.offsetY + (state.y + c->y) * s);
      const int r = snap(viewport_.offsetX + (state.x + c->x + c->w) * s);
      const int b = snap(viewport_.offsetY + (state.y + c->y + c->h) * s);
      SDL_Rect pixels{l, t, r - l, b - t};
      if (pixels.w <= 0 || pixels.h <= 0) return;
      if (state.clip && !intersect(*state.clip, pixels, pixels)) return;
      state.clip = pixels;
      applyClip(state.clip);
      clipped = true;
    }
  }
  for (const auto& child : group.children()) {
    const DisplayObject& object = *child;
    if (object.kind() == ObjectKind::group) {
      drawGroup(static_cast<const Group&>(object), state);
      continue;
    }
    if (!object.visible || !(object.alpha > 0)) continue;
    State own = state;
    own.alpha *= object.alpha;
    switch (object.kind()) {
      case ObjectKind::line: drawLine(static_cast<const Line&>(object), own); break;
      case ObjectKind::rect: drawRect(static_cast<const Rect&>(object), own); break;
      case ObjectKind::image: drawImage(static_cast<const Image&>(object), own); break;
      case ObjectKind::text: drawText(static_cast<const Text&>(object), own); break;
      case ObjectKind::group: break;
    }
  }
  if (clipped) applyClip(parent.clip);
}

void SceneRenderer::fillBox(float left, float top, float right, float bottom, Colour colour, float alpha) {
  int l = snap(left), t = snap(top), r = snap(right), b = snap(bottom);
  if (r <= l) r = l + 1;  // anything wider than nothing covers at least one pixel
  if (b <= t) b = t + 1;
  const SDL_Color c = toSdl(colour, alpha);
  if (c.a == 0) return;
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  const SDL_Rect box{l, t, r - l, b - t};
  SDL_RenderFillRect(renderer_, &box);
}

void SceneRenderer::drawLine(const Line& line, const State& state) {
  const float s = viewport_.scale;
  float width = line.strokeWidth * s;
  if (!(width > 0)) return;
  const float ox = viewport_.offsetX + (state.x + line.x) * s,
              oy = viewport_.offsetY + (state.y + line.y) * s;
  const float x1 = ox + line.x1 * s, y1 = oy + line.y1 * s, x2 = ox + line.x2 * s, y2 = oy + line.y2 * s;
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::hypot(dx, dy);
  if (!(length > 1e-3f)) return;
  float alpha = state.alpha;
  if (width < 1) {  // thinner than a pixel: one pixel, fainter
    alpha *= width;
    width = 1;
  }
  if (std::fabs(dy) < 1e-3f || std::fabs(dx) < 1e-3f) {
    // Level or upright: a whole number of pixels thick, so that lines of one width look alike
    // wherever they fall.
    const float thick = static_cast<float>(std::max(1, snap(width)));
    const bool level = std::fabs(dy) < 1e-3f;
    const float across = static_cast<float>(snap((level ? y1 : x1) - thick / 2));
    if (level) {
      fillBox(std::min(x1, x2), across, std::max(x1, x2), across + thick, line.stroke, alpha);
    } else {
      fillBox(across, std::min(y1, y2), across + thick, std::max(y1, y2), line.stroke, alpha);
    }
    return;
  }
  const float half = width / 2;
  // A slanted line: a quad of its width along it, butt ends.
  const float nx = -dy / length * half, ny = dx / length * half;
  const SDL_Color c = toSdl(line.stroke, alpha);
  if (c.a == 0) return;
  const SDL_Vertex v[4] = {{{x1 + nx, y1 + ny}, c, {0, 0}},
                           {{x2 + nx, y2 + ny}, c, {0, 0}},
                           {{x2 - nx, y2 - ny}, c, {0, 0}},
                           {{x1 - nx, y1 - ny}, c, {0, 0}}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, nullptr, v, 4, indices, 6);
}

void SceneRenderer::drawRect(const Rect& rect, const State& state) {
  const float s = viewport_.scale;
  const float w = rect.width * s, h = rect.height * s;
  if (!(w > 0) || !(h > 0)) return;
  const float cx = viewport_.offsetX + (state.x + rect.x) * s,
              cy = viewport_.offsetY + (state.y + rect.y) * s;
  const float left = cx - w / 2, top = cy - h / 2, right = cx + w / 2, bottom = cy + h / 2;
  if (rect.fill.a > 0) fillBox(left, top, right, bottom, rect.fill, state.alpha);
  const float stroke = rect.strokeWidth * s;
  if (!(stroke > 0) || !(rect.stroke.a > 0)) return;
  // The stroke straddles the edge: four bands between the outer and inner outlines, a whole
  // number of pixels wide and the same on all four sides, neither overlapping nor leaving gaps.
  const int band = std::max(1, snap(stroke));
  const float half = static_cast<float>(band) / 2;
  const int ol = snap(left - half), ot = snap(top - half);
  const int orr = snap(right - half) + band, ob = snap(bottom - half) + band;
  const int il = ol + band, it = ot + band, ir = orr - band, ib = ob - band;
  const SDL_Color c = toSdl(rect.stroke, state.alpha * std::min(stroke, 1.0f));
  if (c.a == 0) return;
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  if (il >= ir || it >= ib) {
    const SDL_Rect all{ol, ot, orr - ol, ob - ot};
    SDL_RenderFillRect(renderer_, &all);
    return;
  }
  const SDL_Rect bands[4] = {{ol, ot, orr - ol, it - ot},
                             {ol, ib, orr - ol, ob - ib},
                             {ol, it, il - ol, ib - it},
                             {ir, it, orr - ir, ib - it}};
  SDL_RenderFillRects(renderer_, bands, 4);
}

SDL_Texture* SceneRenderer::imageTexture(const std::string& path) {
  const int level = std::clamp(static_cast<int>(std::floor(viewport_.scale + 1e-4f)), 1, 4);
  auto chosen = imageFiles_.find({path, level});
  if (chosen == imageFiles_.end()) {
    std::string file;
    std::error_code ec;
    for (int l = level; l >= 2 && file.empty(); --l) {
      const std::string variant = variantName(path, l);
      if (std::filesystem::is_regular_file(resources_ / variant, ec)) file = variant;
    }
    if (file.empty()) file = path;
    chosen = imageFiles_.emplace(std::make_pair(path, level), file).first;
  }
  const std::string& file = chosen->second;
  auto loaded = imageTextures_.find(file);
  if (loaded != imageTextures_.end()) return loaded->second;
  SDL_Texture* texture = nullptr;
  const std::filesystem::path full = resources_ / file;
  if (SDL_Surface* surface = IMG_Load(full.c_str())) {
    texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) {
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    } else {
      warnOnce("image " + full.string() + ": " + SDL_GetError());
    }
  } else {
    warnOnce("image " + full.string() + " not drawn: " + IMG_GetError());
  }
  imageTextures_.emplace(file, texture);
  return texture;
}

void SceneRenderer::drawImage(const Image& image, const State& state) {
  const float s = viewport_.scale;
  const float w = image.width * s, h = image.height * s;
  if (!(w > 0) || !(h > 0) || image.path.empty()) return;
  SDL_Texture* texture = imageTexture(image.path);
  if (texture == nullptr) return;
  const float cx = viewport_.offsetX + (state.x + image.x) * s,
              cy = viewport_.offsetY + (state.y + image.y) * s;
  const int l = snap(cx - w / 2), t = snap(cy - h / 2);
  const SDL_Rect box{l, t, std::max(1, snap(cx + w / 2) - l), std::max(1, snap(cy + h / 2) - t)};
  SDL_SetTextureAlphaMod(texture, channel(state.alpha));
  SDL_RenderCopy(renderer_, texture, nullptr, &box);
}

const SceneRenderer::TextTexture* SceneRenderer::textTexture(const std::string& text, int pixelSize,
                                                             int align) {
  const bool wrapped = text.find('\n') != std::string::npos;
  std::string key = std::to_string(pixelSize) + (wrapped ? "/" + std::to_string(align) : "") + ":" + text;
  if (auto it = textIndex_.find(key); it != textIndex_.end()) {
    texts_.splice(texts_.begin(), texts_, it->second);
    return &*it->second;
  }
  TTF_Font* font = fonts_.at(pixelSize);
  if (font == nullptr) {
    warnOnce("text not drawn: " + (fonts_.error().empty() ? std::string("no font") : fonts_.error()));
    return nullptr;
  }
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  if (wrapped) {
    TTF_SetFontWrappedAlign(font, align);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, 0);
  } else {
    surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  }
  if (surface == nullptr) {
    warnOnce("text \"" + text + "\" not drawn: " + TTF_GetError());
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  const int w = surface->w, h = surface->h;
  SDL_FreeSurface(surface);
  if (texture == nullptr) {
    warnOnce("text texture: " + std::string(SDL_GetError()));
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  texts_.push_front(TextTexture{key, texture, w, h});
  textIndex_.emplace(std::move(key), texts_.begin());
  while (texts_.size() > kTextCacheEntries) {
    SDL_DestroyTexture(texts_.back().texture);
    textIndex_.erase(texts_.back().key);
    texts_.pop_back();
  }
  return &texts_.front();
}

void SceneRenderer::drawText(const Text& text, const State& state) {
  if (text.text.empty()) return;
  const float s = viewport_.scale;
  const int pixelSize = snap(text.size * s);
  if (pixelSize < 1) return;
  const TextTexture* t = textTexture(text.text, pixelSize, wrappedAlign(text.anchorX));
  if (t == nullptr) return;
  const SDL_Color c = toSdl(text.colour, state.alpha);
  if (c.a == 0) return;
  const float ax = viewport_.offsetX + (state.x + text.x) * s,
              ay = viewport_.offsetY + (state.y + text.y) * s;
  const SDL_Rect box{snap(ax - text.anchorX * static_cast<float>(t->width)),
                     snap(ay - text.anchorY * static_cast<float>(t->height)), t->width, t->height};
  SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(t->texture, c.a);
  SDL_RenderCopy(renderer_, t->texture, nullptr, &box);
}

SDL_FPoint SceneRenderer::measureText(std::string_view text, float size, float scale) {
  if (text.empty() || !(scale > 0)) return {0, 0};
  const int pixelSize = snap(size * scale);
  if (pixelSize < 1) return {0, 0};
  TTF_Font* font = fonts_.at(pixelSize);
  if (font == nullptr) return {0, 0};
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h) != 0) return {0, 0};
  return {static_cast<float>(w) / scale, static_cast<float>(h) / scale};
}

SurfacePtr renderToSurface(const Group& root, int pixelWidth, int pixelHeight,
                           const std::filesystem::path& resources, Colour background,
                           const OffscreenOptions& options) {
  const auto fail = [&](const std::string& why) {
    const std::string message = "off-screen rendering failed: " + why;
    options.console.get().line(message);
    return SurfacePtr{};
  };
  if (pixelWidth < 1 || pixelHeight < 1) {
    return fail("size " + std::to_string(pixelWidth) + " x " + std::to_string(pixelHeight));
  }
  SurfacePtr surface(
      SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return fail(SDL_GetError());
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
  if (renderer == nullptr) return fail(SDL_GetError());
  {
    SceneRenderer scene(renderer, resources, options.font, options.console);
    scene.setClipHook(options.clip);
    scene.draw(root, computeLetterbox(pixelWidth, pixelHeight).viewport(background));
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyRenderer(renderer);
  return surface;
}

bool renderToPng(const Group& root, int pixelWidth, int pixelHeight, const std::filesystem::path& resources,
                 const std::filesystem::path& out, Colour background, const OffscreenOptions& options) {
  SurfacePtr surface = renderToSurface(root, pixelWidth, pixelHeight, resources, background, options);
  if (!surface) return false;
  if (IMG_SavePNG(surface.get(), out.c_str()) != 0) {
    const std::string message = "cannot write " + out.string() + ": " + IMG_GetError();
    options.console.get().line(message);
    return false;
  }
  return true;
}

}  // namespace riff::engine::sdl
