// The system font for text on screen: found through fontconfig and opened with SDL_ttf once per
// pixel size.
#pragma once

#include <filesystem>
#include <map>
#include <string>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace riff::engine::sdl {

// Where a font file is, or why none was found.
struct FontFile {
  std::filesystem::path path;  // empty when none was found
  std::string error;           // what failed, when path is empty
};

// The file of the system's "sans-serif" font through fontconfig; when that names no TrueType
// file, any TrueType or OpenType font that fontconfig lists, then any .ttf under
// /usr/share/fonts. An empty path and an error message naming what failed when all fail.
FontFile findSystemFont();

// The fonts of one file, opened on first use at each pixel size. Initialises SDL_ttf for its
// lifetime. Not copyable; the fonts it hands out live as long as it does.
class FontCache {
 public:
  // Uses `file`, or the system font when `file` is empty.
  explicit FontCache(std::filesystem::path file = {});
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font at a pixel size (clamped to 1..2048); nullptr when the file cannot be opened,
  // with error() saying why.
  TTF_Font* at(int pixelSize);

  // The file in use; empty when no font was found.
  const std::filesystem::path& file() const { return file_; }
  // The last failure to find or open the font; empty when none.
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path file_;
  std::string error_;
  bool ttfReady_ = false;
  std::map<int, TTF_Font*> fonts_;
};

}  // namespace riff::engine::sdl
