#include "engine/sdl/renderer.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <vector>

#include "engine/sdl/window.h"

namespace riff::engine::sdl {

namespace {

// The pixel whose left or top edge is nearest to a coordinate; rectangles that share an edge
// in content units share it in pixels too.
int snap(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// The pixel size text is drawn at: its size in pixels, but no less than 10 (the glyphs of the
// system font run together below that), and 0 for text of no size.
int legiblePixels(float size) {
  const int pixels = snap(size);
  return pixels < 1 ? 0 : std::max(pixels, 10);
}

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color toSdl(Colour c, float alpha) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

// Sets the colour of the fills and lines that follow. Opaque ones are copied without blending,
// which the software renderer does several times faster.
void setDrawColour(SDL_Renderer* renderer, SDL_Color c) {
  SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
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

// A rectangle with rounded corners in pixels: whole-pixel edges and a corner radius.
struct RoundedBox {
  int left, top, right, bottom;
  float radius;
};

// The part of a pixel row covered by a rounded box, sampled on a few lines through the row so
// that the curve is smoothed both ways: each sample is a span [left, right) across the row.
constexpr int kRowSamples = 4;
struct RowSpans {
  std::array<float, kRowSamples> left{}, right{};
  bool empty = true;
};

RowSpans rowSpans(const RoundedBox& box, int y) {
  RowSpans spans;
  if (y < box.top || y >= box.bottom || box.right <= box.left) return spans;
  spans.empty = false;
  const float r = box.radius;
  for (int i = 0; i < kRowSamples; ++i) {
    const float sy = static_cast<float>(y) + (static_cast<float>(i) + 0.5f) / kRowSamples;
    float d = 0;  // how far into a corner's height the sample line lies
    if (sy < static_cast<float>(box.top) + r) d = static_cast<float>(box.top) + r - sy;
    if (sy > static_cast<float>(box.bottom) - r) d = sy - (static_cast<float>(box.bottom) - r);
    const float inset = d > 0 ? r - std::sqrt(std::max(0.f, r * r - d * d)) : 0;
    spans.left[static_cast<std::size_t>(i)] = static_cast<float>(box.left) + inset;
    spans.right[static_cast<std::size_t>(i)] = static_cast<float>(box.right) - inset;
  }
  return spans;
}

// The share of pixel column x that the spans cover, 0 to 1.
float coverage(const RowSpans& spans, int x) {
  if (spans.empty) return 0;
  const float l = static_cast<float>(x), r = l + 1;
  float sum = 0;
  for (std::size_t i = 0; i < kRowSamples; ++i)
    sum += std::clamp(std::min(r, spans.right[i]) - std::max(l, spans.left[i]), 0.f, 1.f);
  return sum / kRowSamples;
}

// Fills `outer` less `inner` (a box inside it; none when its right edge is not past its left)
// in a colour: whole runs of covered pixels as rectangles, the pixels the curves cross in part
// with the colour's alpha scaled by the covered share.
void fillRounded(SDL_Renderer* renderer, const RoundedBox& outer, const RoundedBox& inner, SDL_Color c) {
  constexpr float kWhole = 1 - 1e-4f, kNone = 1e-4f;
  std::vector<SDL_Rect> runs;
  struct Partial {
    int x, y;
    float share;
  };
  std::vector<Partial> partials;
  for (int y = outer.top; y < outer.bottom; ++y) {
    const RowSpans o = rowSpans(outer, y), in = rowSpans(inner, y);
    const auto share = [&](int x) { return coverage(o, x) - coverage(in, x); };
    const auto whole = [&](int from, int to) {
      if (to <= from) return;
      if (!runs.empty() && runs.back().y == y && runs.back().x + runs.back().w == from) {
        runs.back().w += to - from;
      } else {
        runs.push_back({from, y, to - from, 1});
      }
    };
    // The columns where the share may lie between 0 and 1, around the ends of the spans;
    // between them every column is covered alike, wholly or not at all.
    std::vector<std::pair<int, int>> edges;
    for (const RowSpans* spans : {&o, &in}) {
      if (spans->empty) continue;
      const auto [l0, l1] = std::ranges::minmax(spans->left);
      const auto [r0, r1] = std::ranges::minmax(spans->right);
      edges.emplace_back(static_cast<int>(std::floor(l0)), static_cast<int>(std::ceil(l1)));
      edges.emplace_back(static_cast<int>(std::floor(r0)), static_cast<int>(std::ceil(r1)));
    }
    std::ranges::sort(edges);
    int x = outer.left;
    for (auto [from, to] : edges) {
      from = std::clamp(from, x, outer.right);
      to = std::clamp(to, from, outer.right);
      if (x < from) {
        if (share(x) >= kWhole) whole(x, from);
        x = from;
      }
      for (; x < to; ++x) {
        const float covered = share(x);
        if (covered >= kWhole) {
          whole(x, x + 1);
        } else if (covered > kNone) {
          partials.push_back({x, y, covered});
        }
      }
    }
    if (x < outer.right && share(x) >= kWhole) whole(x, outer.right);
  }
  setDrawColour(renderer, c);
  if (!runs.empty()) SDL_RenderFillRects(renderer, runs.data(), static_cast<int>(runs.size()));
  for (const Partial& p : partials) {
    setDrawColour(renderer, {c.r, c.g, c.b, channel(static_cast<float>(c.a) / 255 * p.share)});
    SDL_RenderDrawPoint(renderer, p.x, p.y);
  }
}

// A rectangle with rounded corners from its edges in pixels: the fill over the box snapped to
// whole pixels, then the stroke as a band straddling the edge, as for square corners, its
// outer and inner outlines rounded with the radius plus and less half the band.
void drawRounded(SDL_Renderer* renderer, const Rect& rect, float scale, float alpha, float left, float top,
                 float right, float bottom) {
  const int l = snap(left), t = snap(top);
  const int r = std::max(l + 1, snap(right)), b = std::max(t + 1, snap(bottom));
  const float radius =
      std::min({rect.cornerRadius * scale, static_cast<float>(r - l) / 2, static_cast<float>(b - t) / 2});
  const RoundedBox none{0, 0, 0, 0, 0};
  const SDL_Color fill = toSdl(rect.fill, alpha);
  if (fill.a > 0) fillRounded(renderer, {l, t, r, b, radius}, none, fill);
  const float stroke = rect.strokeWidth * scale;
  if (!(stroke > 0) || !(rect.stroke.a > 0)) return;
  const int band = std::max(1, snap(stroke));
  const float half = static_cast<float>(band) / 2;
  const int ol = snap(left - half), ot = snap(top - half);
  const int orr = snap(right - half) + band, ob = snap(bottom - half) + band;
  const SDL_Color c = toSdl(rect.stroke, alpha * std::min(stroke, 1.0f));
  if (c.a == 0) return;
  const RoundedBox outer{ol, ot, orr, ob, radius + half};
  const RoundedBox inner{ol + band, ot + band, orr - band, ob - band, std::max(0.f, radius - half)};
  fillRounded(renderer, outer, inner.left < inner.right && inner.top < inner.bottom ? inner : none, c);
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
  setDrawColour(renderer_, c);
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
    // Level or upright: the whole pixels of the width, so that lines of one width look alike
    // wherever they fall, and two parallel lines with a unit or more between them keep a pixel
    // between them at any scale from 1 up (a beam pair stays two beams).
    const float thick = static_cast<float>(std::max(1, static_cast<int>(std::floor(width + 1e-3f))));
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
  setDrawColour(renderer_, c);  // geometry without a texture blends by the draw blend mode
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
  if (rect.cornerRadius > 0) {
    drawRounded(renderer_, rect, s, state.alpha, left, top, right, bottom);
    return;
  }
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
  setDrawColour(renderer_, c);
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
  const int pixelSize = legiblePixels(text.size * s);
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
  const int pixelSize = legiblePixels(size * scale);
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
