/*
 * Draws the display tree into the window's renderer, reads the pixels back into a surface and
 * encodes that as PNG in memory. The encoder writes through SDL_RWops callbacks whose shared state
 * is a Sink on encodePng's stack. Each failing step logs one console line and returns nothing.
 */
#include "engine/sdl/capture.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>

#include "engine/sdl/renderer.h"

namespace riff::engine::sdl {

namespace {

// An SDL_RWops that writes into a string: the encoder seeks and writes as in a file.
struct Sink {
  std::string bytes;
  // The write position; a seek may put it past the end of bytes, and the next write then fills the
  // gap with zeros.
  std::size_t at = 0;
};

Sink& sinkOf(SDL_RWops* rw) { return *static_cast<Sink*>(rw->hidden.unknown.data1); }

SDL_RWops* openSink(Sink& sink) {
  SDL_RWops* rw = SDL_AllocRW();
  if (rw == nullptr) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &sink;
  rw->size = [](SDL_RWops* c) -> Sint64 { return static_cast<Sint64>(sinkOf(c).bytes.size()); };
  rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
    Sink& s = sinkOf(c);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(s.at)
                                                : static_cast<Sint64>(s.bytes.size());
    if (base + offset < 0) return SDL_SetError("seek before the start");
    s.at = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(s.at);
  };
  rw->read = [](SDL_RWops*, void*, std::size_t, std::size_t) -> std::size_t { return 0; };
  rw->write = [](SDL_RWops* c, const void* data, std::size_t size, std::size_t count) -> std::size_t {
    Sink& s = sinkOf(c);
    // Returning here for a zero size also keeps the division below from dividing by zero.
    if (size == 0 || count == 0) return 0;
    if (count > (s.bytes.max_size() - s.at) / size) return 0;
    const std::size_t n = size * count;
    // Grows only past the current end, so writing 4 bytes at position 8 of 10 overwrites two and
    // adds two.
    if (s.at + n > s.bytes.size()) s.bytes.resize(s.at + n);
    std::memcpy(s.bytes.data() + s.at, data, n);
    s.at += n;
    return count;
  };
  rw->close = [](SDL_RWops* c) -> int {
    SDL_FreeRW(c);
    return 0;
  };
  return rw;
}

}  // namespace

std::optional<std::string> encodePng(SDL_Surface& surface, Console& console) {
  Sink sink;
  SDL_RWops* rw = openSink(sink);
  if (rw == nullptr) {
    console.line(std::string("screen capture: ") + SDL_GetError());
    return std::nullopt;
  }
  // The final 1 makes SDL_image close rw, which frees it through the close callback, so it must
  // not be freed again here.
  if (IMG_SavePNG_RW(&surface, rw, 1) != 0 || sink.bytes.empty()) {
    console.line(std::string("screen capture: PNG encoding failed: ") + IMG_GetError());
    return std::nullopt;
  }
  // A member is not moved implicitly on return; without std::move the whole picture would be
  // copied.
  return std::move(sink.bytes);
}

std::optional<std::string> WindowCapture::capturePng() {
  SDL_Renderer* renderer = window_.sdlRenderer();
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width < 1 || height < 1) {
    console_.line(std::string("screen capture: no picture size: ") + SDL_GetError());
    return std::nullopt;
  }
  // The same letterbox as the window's frames, taken from the renderer's size now.
  window_.scene().draw(root_, computeLetterbox(width, height).viewport(background_));
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) {
    console_.line(std::string("screen capture: ") + SDL_GetError());
    return std::nullopt;
  }
  // The format matches the surface's, and its pitch gives the row stride, which may exceed width *
  // 4.
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) !=
      0) {
    console_.line(std::string("screen capture: the window's pixels cannot be read: ") + SDL_GetError());
    return std::nullopt;
  }
  return encodePng(*surface, console_);
}

}  // namespace riff::engine::sdl
