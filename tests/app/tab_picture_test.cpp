// The tablature as the SDL renderer draws it, read back pixel by pixel at the scales of common
// window sizes.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/tab_drawing.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/window.h"
#include "support/drawn_tab.h"

namespace riff {
namespace {

// Whether a pixel is ink (darker than mid grey).
bool dark(SDL_Surface* s, int x, int y) {
  Uint32 value = 0;
  const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
  std::memcpy(&value, row + x * 4, 4);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  return r + g + b < 3 * 128;
}

// The runs of ink down one pixel column between two rows: {first row, rows} each.
std::vector<std::pair<int, int>> inkRuns(SDL_Surface* s, int x, int top, int bottom) {
  std::vector<std::pair<int, int>> runs;
  for (int y = std::max(0, top); y < std::min(bottom, s->h); ++y) {
    if (!dark(s, x, y)) continue;
    if (!runs.empty() && runs.back().first + runs.back().second == y) {
      ++runs.back().second;
    } else {
      runs.emplace_back(y, 1);
    }
  }
  return runs;
}

TEST(TabPicture, TheTwoBeamsOfSixteenthsStayApartAtEveryWindowScale) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  // Beat 1: four sixteenths; beat 2: an eighth and two sixteenths; beat 3: a sextuplet.
  Riff riff;
  riff.events = {{52, 25}, {52, 25}, {52, 25}, {52, 25}, {64, 50}, {66, 25}, {67, 25},
                 {52, 17}, {54, 17}, {55, 17}, {57, 17}, {59, 17}, {60, 15}};
  while (riff.events.size() < 13 + 13) riff.events.push_back({52, 100});
  engine::Group root;
  TabObjects objects;
  const TabStyle style;
  drawTab(root, riff, style, objects);
  RecordingConsole console;  // rest symbols are not found here; beams need no images
  engine::sdl::OffscreenOptions options;
  options.console = console;

  // Window sizes from the content area itself to a large phone-shaped window: scales 1, 1.125,
  // 1.25, 1.5, 1.875, 2.25 and 3.375.
  const std::pair<int, int> sizes[] = {{320, 480}, {360, 640},  {400, 600},  {480, 720},
                                       {600, 900}, {720, 1280}, {1080, 1920}};
  for (const auto& [w, h] : sizes) {
    const engine::sdl::Letterbox box = engine::sdl::computeLetterbox(w, h);
    engine::sdl::SurfacePtr picture = engine::sdl::renderToSurface(root, w, h, {}, engine::kWhite, options);
    ASSERT_TRUE(picture);
    for (const int first : {1, 5, 8}) {
      const engine::Line& main = test::drawnAt(objects, first, &TabEvent::beam);
      const engine::Line& second = test::drawnAt(objects, first, &TabEvent::secondBeam);
      // Down a column through both beams, between two stems so that no stem is in the way.
      const float x = (second.x1 + second.x2) / 2 + (second.x2 - second.x1) / 8;
      const int px = static_cast<int>(box.offsetX + x * box.scale);
      const int top = static_cast<int>(box.offsetY + (second.y1 - style.beamStrokeWidth) * box.scale) - 2;
      const int bottom = static_cast<int>(box.offsetY + (main.y1 + style.beamStrokeWidth) * box.scale) + 2;
      const auto runs = inkRuns(picture.get(), px, top, bottom);
      ASSERT_EQ(runs.size(), 2u) << w << " x " << h << ", beat from event " << first << ": "
                                 << (runs.size() == 1 ? "the beams run together" : "not two beams");
      // Both beams as thick as each other, at least the beam width's whole pixels less one.
      EXPECT_EQ(runs[0].second, runs[1].second) << w << " x " << h;
      EXPECT_GE(runs[0].second, static_cast<int>(style.beamStrokeWidth * box.scale) - 1) << w << " x " << h;
    }
  }
}

}  // namespace
}  // namespace riff
