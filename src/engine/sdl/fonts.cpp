/*
 * Finds a usable font file by trying fontconfig's match, then its list, then the disk, and keeps
 * the fonts opened from it by pixel size. FontCache starts SDL_ttf first and searches only when it
 * was given no file. Search and open failures end up as text in error_, while at() answers with
 * nullptr.
 */
#include "engine/sdl/fonts.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace riff::engine::sdl {

namespace {

// Judges by the extension alone, in any letter case: "A.TTF" passes, a ".ttc" collection does not.
bool isFontFile(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".ttf" || ext == ".otf";
}

// The file of the best match for "sans-serif"; empty when fontconfig names none.
std::filesystem::path matchSansSerif(FcConfig* config) {
  std::filesystem::path found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pattern == nullptr) return found;
  // Both substitutions must come before FcFontMatch: they apply the configuration's rules and fill
  // in defaults that the match relies on.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    // The string belongs to the match pattern, so it is copied into found before that pattern is
    // destroyed.
    found = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// The first TrueType or OpenType file that fontconfig lists; empty when none.
std::filesystem::path anyListedFont(FcConfig* config) {
  std::filesystem::path found;
  // An empty pattern restricts nothing, so the list covers all fonts of the configuration; the
  // object set asks for their file names only.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont && found.empty(); ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        const std::filesystem::path candidate = reinterpret_cast<const char*>(file);
        if (isFontFile(candidate)) found = candidate;
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// The first .ttf file under /usr/share/fonts, for machines whose fontconfig cannot start.
std::filesystem::path anyFontOnDisk() {
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it("/usr/share/fonts", ec), end;
  // An error from opening the directory or from a step ends the walk, as ec is tested before the
  // iterator is used.
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && isFontFile(it->path())) return it->path();
  }
  return {};
}

}  // namespace

FontFile findSystemFont() {
  FontFile result;
  std::string failures;
  if (FcInit() == FcFalse) {
    failures = "fontconfig could not start (FcInit failed)";
  } else {
    FcConfig* config = FcConfigGetCurrent();
    std::filesystem::path path = matchSansSerif(config);
    std::error_code ec;
    if (!path.empty() && isFontFile(path) && std::filesystem::is_regular_file(path, ec)) {
      result.path = path;
      return result;
    }
    // Kept for the final message, which joins the reasons of the failed stages; it is dropped if a
    // later stage finds a font.
    failures = path.empty()
                   ? "fontconfig matched no font for \"sans-serif\" (FcFontMatch)"
                   : "fontconfig's \"sans-serif\" match " + path.string() + " is not a TrueType file";
    path = anyListedFont(config);
    if (!path.empty()) {
      result.path = path;
      return result;
    }
    failures += "; fontconfig lists no TrueType or OpenType font (FcFontList)";
  }
  result.path = anyFontOnDisk();
  if (result.path.empty()) result.error = failures + "; no .ttf file under /usr/share/fonts";
  return result;
}

FontCache::FontCache(std::filesystem::path file) : file_(std::move(file)) {
  if (TTF_Init() != 0) {
    error_ = std::string("SDL_ttf could not start: ") + TTF_GetError();
    return;
  }
  ttfReady_ = true;
  if (file_.empty()) {
    FontFile system = findSystemFont();
    file_ = system.path;
    error_ = system.error;
  }
}

// Fonts are closed before TTF_Quit, since they need the library running; entries for failed sizes
// hold nullptr and are skipped.
FontCache::~FontCache() {
  for (auto& [size, font] : fonts_) {
    if (font != nullptr) TTF_CloseFont(font);
  }
  if (ttfReady_) TTF_Quit();
}

TTF_Font* FontCache::at(int pixelSize) {
  if (!ttfReady_ || file_.empty()) return nullptr;
  // Clamping before the lookup makes out-of-range sizes share an entry: 0 and -5 both use size 1,
  // and 5000 uses 2048.
  pixelSize = std::clamp(pixelSize, 1, 2048);
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(file_.c_str(), pixelSize);
  if (font == nullptr) error_ = "cannot open font " + file_.string() + ": " + TTF_GetError();
  fonts_.emplace(pixelSize, font);  // a failure is remembered too, so it is tried once
  return font;
}

}  // namespace riff::engine::sdl
