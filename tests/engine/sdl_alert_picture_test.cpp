// Alerts drawn in the window as SDL's software renderer draws them, with their text measured by
// the font they are drawn in, at the sizes of several windows: the dimmed screen around, the
// light box, the default button in its colour, and no letter outside the box.
#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/alerts.h"
#include "engine/headless.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/window.h"
#include "support/temp_folder.h"

namespace riff::engine::sdl {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb pixel(SDL_Surface* surface, int x, int y) {
  Uint32 value = 0;
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  std::memcpy(&value, row + x * surface->format->BytesPerPixel, sizeof value);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(value, surface->format, &r, &g, &b);
  return {r, g, b};
}

bool near(Rgb c, Rgb want, int slack = 4) {
  return std::abs(c.r - want.r) <= slack && std::abs(c.g - want.g) <= slack && std::abs(c.b - want.b) <= slack;
}

int level(float channel) { return static_cast<int>(channel * 255 + 0.5f); }

class AlertPicture : public riff::test::TempFolderTest {};

TEST_F(AlertPicture, FitsTheWindowWithItsTextInsideTheBoxOverTheDimmedScreen) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{320, 480}, {360, 640}, {720, 1280}, {1200, 450}};
  const std::vector<std::string> messages = {
      "Do you want to quit?",
      "saveTable.json could not be saved in /home/someone/Documents/a/rather/deep/folder/riffgen: "
      "Read-only file system; the changes are kept in memory.",
      "WWWWWW MMMMMM WWWWWW MMMMMM WWWWWW MMMMMM WWWWWW MMMMMM WWWWWW MMMMMM",
  };
  const AlertLook look;
  for (const Size& size : sizes) {
    for (const std::string& message : messages) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ": " + message);
      // The width of text as the window would measure it: the same font at the same scale.
      SurfacePtr scratch(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888));
      ASSERT_NE(scratch, nullptr);
      SDL_Renderer* software = SDL_CreateSoftwareRenderer(scratch.get());
      ASSERT_NE(software, nullptr);
      const Letterbox box = computeLetterbox(size.width, size.height);
      {
        SceneRenderer measuring(software, dir);
        const TextWidth width = [&](std::string_view text, float fontSize) {
          return measuring.measureText(text, fontSize, box.scale).x;
        };
        ASSERT_GT(width("OK", 15), 0) << "no font to measure with";

        HeadlessPlatform platform;
        Stage stage;
        WindowAlerts alerts(stage, platform.timers,
                            {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight}, {}, width);
        alerts.alert("Not saved", message, {"Cancel", "OK"}, {});
        const WindowAlerts::Parts parts = alerts.shown()[0];
        SurfacePtr picture = renderToSurface(stage.root(), size.width, size.height, dir, kWhite);
        ASSERT_NE(picture, nullptr);

        const Rect& r = *parts.box;
        const SDL_FPoint topLeft = box.toPixels(r.x - r.width / 2, r.y - r.height / 2);
        const SDL_FPoint bottomRight = box.toPixels(r.x + r.width / 2, r.y + r.height / 2);
        ASSERT_GE(topLeft.x, 0);
        ASSERT_GE(topLeft.y, 0);
        ASSERT_LE(bottomRight.x, size.width);
        ASSERT_LE(bottomRight.y, size.height);
        const int left = static_cast<int>(topLeft.x), top = static_cast<int>(topLeft.y);
        const int right = static_cast<int>(bottomRight.x), bottom = static_cast<int>(bottomRight.y);

        // White under the dim layer all around the box: not one dark pixel of text there.
        const int dimmed = level(1 - look.dim.a);
        int outside = 0, text = 0;
        for (int y = 0; y < size.height; ++y) {
          for (int x = 0; x < size.width; ++x) {
            const Rgb c = pixel(picture.get(), x, y);
            const bool inBox = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
            if (!inBox) {
              outside += !near(c, {dimmed, dimmed, dimmed});
            } else if (c.r + c.g + c.b < 3 * 110) {
              ++text;
            }
          }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(text, 0);
        // The box's own ground inside its rounded corners, and the buttons in their colours.
        const int ground = level(look.box.r);
        const int inset = static_cast<int>(look.cornerRadius * box.scale) + 2;
        EXPECT_TRUE(near(pixel(picture.get(), left + inset, top + 2), {ground, ground, ground}));
        const auto centre = [&](const Button& b) {
          const Point at = positionInRoot(b.view());
          const float halfWidth = b.shape()->width / 2 - 10;
          const SDL_FPoint p = box.toPixels(at.x - halfWidth, at.y);  // left of the label
          return pixel(picture.get(), static_cast<int>(p.x), static_cast<int>(p.y));
        };
        const Colour d = look.defaultFill, o = look.otherFill;
        EXPECT_TRUE(near(centre(*parts.buttons[1]), {level(d.r), level(d.g), level(d.b)}));
        EXPECT_TRUE(near(centre(*parts.buttons[0]), {level(o.r), level(o.g), level(o.b)}));
      }
      SDL_DestroyRenderer(software);
    }
  }
}

}  // namespace
}  // namespace riff::engine::sdl
