// The SDL backend drawn for real: scenes rendered by SDL's software renderer and read back pixel
// by pixel, the letterbox, the window's input and frame loop on the dummy video driver, and
// sound on the dummy audio driver.
#include "engine/sdl/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/headless.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/dialogs.h"
#include "engine/sdl/window.h"

#include "support/temp_folder.h"

namespace riff::engine::sdl {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb at(SDL_Surface* surface, int x, int y) {
  EXPECT_TRUE(x >= 0 && y >= 0 && x < surface->w && y < surface->h) << x << ", " << y;
  Uint32 value = 0;
  SDL_LockSurface(surface);
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  std::memcpy(&value, row + x * surface->format->BytesPerPixel, sizeof value);
  SDL_UnlockSurface(surface);
  Uint8 r = 0, g = 0, b = 0, a = 0;
  SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
  return {r, g, b};
}

// How many pixels of a region are darker than mid grey.
int darkPixels(SDL_Surface* surface, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = std::max(0, top); y < std::min(bottom, surface->h); ++y) {
    for (int x = std::max(0, left); x < std::min(right, surface->w); ++x) {
      const Rgb c = at(surface, x, y);
      if (c.r + c.g + c.b < 3 * 128) ++count;
    }
  }
  return count;
}

// The leftmost and rightmost columns with a dark pixel; {-1, -1} when none.
std::pair<int, int> darkColumns(SDL_Surface* surface) {
  int first = -1, last = -1;
  for (int x = 0; x < surface->w; ++x) {
    if (darkPixels(surface, x, 0, x + 1, surface->h) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

const Rgb kWhiteRgb{255, 255, 255};

class SdlRender : public test::TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Draws the scene into a surface of w x h pixels (scale 1 at 320 x 480) on white.
  SurfacePtr render(const Group& root, int w = 320, int h = 480, const OffscreenOptions& options = {}) {
    SurfacePtr surface = renderToSurface(root, w, h, dir, kWhite, options);
    EXPECT_TRUE(surface);
    return surface;
  }

  // Writes a PNG of one colour, w x h pixels, into the resource folder.
  void writePng(const std::string& path, int w, int h, Rgb colour) {
    std::filesystem::create_directories((dir / path).parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, Uint8(colour.r), Uint8(colour.g), Uint8(colour.b), 255));
    ASSERT_EQ(IMG_SavePNG(s, (dir / path).c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
  }
};

TEST_F(SdlRender, FilledRectCoversExactlyItsAreaInItsColour) {
  Group root;
  Rect& r = root.add<Rect>(100, 50);
  r.x = 160, r.y = 240;
  r.fill = {0.2f, 0.4f, 0.6f, 1};
  SurfacePtr s = render(root);
  const Rgb fill{51, 102, 153};
  EXPECT_EQ(at(s.get(), 160, 240), fill);
  EXPECT_EQ(at(s.get(), 110, 215), fill);  // top-left pixel
  EXPECT_EQ(at(s.get(), 209, 264), fill);  // bottom-right pixel
  EXPECT_EQ(at(s.get(), 109, 240), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 210, 240), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 160, 214), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 160, 265), kWhiteRgb);

  // At scale 2 the same rect covers twice the pixels.
  SurfacePtr big = render(root, 640, 960);
  EXPECT_EQ(at(big.get(), 220, 430), fill);
  EXPECT_EQ(at(big.get(), 419, 529), fill);
  EXPECT_EQ(at(big.get(), 219, 430), kWhiteRgb);
  EXPECT_EQ(at(big.get(), 420, 529), kWhiteRgb);
}

TEST_F(SdlRender, RectStrokeStraddlesTheEdgeAroundTheFill) {
  Group root;
  Rect& r = root.add<Rect>(100, 100);
  r.x = 160, r.y = 240;
  r.fill = kBlack;
  r.stroke = kRed;
  r.strokeWidth = 4;
  SurfacePtr s = render(root);
  // Edges at x 110 and 210, y 190 and 290; the stroke is 2 pixels either side.
  for (int x : {108, 109, 110, 111}) EXPECT_EQ(at(s.get(), x, 240), (Rgb{255, 0, 0})) << x;
  EXPECT_EQ(at(s.get(), 107, 240), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 112, 240), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 160, 291), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(s.get(), 160, 292), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 211, 191), (Rgb{255, 0, 0}));  // a corner
}

// How much of a region a colour drawn on white covers: the sum over its pixels of how far one
// channel has moved from white, 1 for a whole pixel.
double coveredArea(SDL_Surface* surface, int left, int top, int right, int bottom, int Rgb::*channel) {
  double sum = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) sum += (255 - at(surface, x, y).*channel) / 255.0;
  return sum;
}

TEST_F(SdlRender, RoundedRectsCutTheirCornersAlongSmoothQuarterCircles) {
  // 100 x 60 centred on (160, 240) with radius 20: the box is x 110..210, y 210..270 and the
  // top-left corner's circle is centred on (130, 230).
  for (const int f : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(f));
    Group root;
    Rect& r = root.add<Rect>(100, 60);
    r.x = 160, r.y = 240;
    r.fill = kBlack;
    r.cornerRadius = 20;
    SurfacePtr s = render(root, 320 * f, 480 * f);
    const Rgb black{0, 0, 0};
    EXPECT_EQ(at(s.get(), 160 * f, 240 * f), black);
    EXPECT_EQ(at(s.get(), 110 * f, 240 * f), black);  // the straight edges reach the box
    EXPECT_EQ(at(s.get(), 160 * f, 210 * f), black);
    EXPECT_EQ(at(s.get(), 110 * f, 231 * f), black);  // just below where the curve starts
    EXPECT_EQ(at(s.get(), 110 * f - 1, 240 * f), kWhiteRgb);
    EXPECT_EQ(at(s.get(), 113 * f, 213 * f), kWhiteRgb);  // 24 from the centre: cut away
    EXPECT_EQ(at(s.get(), 118 * f, 218 * f), black);      // 16 from it: kept
    // The four corners are mirror images of each other.
    const int w = 320 * f - 1, h = 480 * f - 1;
    for (int y = 210 * f; y < 230 * f; ++y)
      for (int x = 110 * f; x < 130 * f; ++x) {
        const Rgb c = at(s.get(), x, y);
        ASSERT_EQ(at(s.get(), w - x, y), c) << x << ", " << y;
        ASSERT_EQ(at(s.get(), x, h - y), c) << x << ", " << y;
        ASSERT_EQ(at(s.get(), w - x, h - y), c) << x << ", " << y;
      }
    // Along the diagonal the corner goes from white through grey to black, never back, and the
    // curve's pixels are shaded by how much of them it covers.
    int previous = 256, greys = 0;
    for (int d = 0; d < 20 * f; ++d) {
      const int level = at(s.get(), 110 * f + d, 210 * f + d).r;
      EXPECT_LE(level, previous) << d;
      previous = level;
      greys += level > 0 && level < 255;
    }
    EXPECT_GE(greys, 1);
    // The covered area is the box less four corners of (4 - pi) r^2 / 4.
    const double area = (100 * 60 - (4 - std::numbers::pi) * 400) * f * f;
    EXPECT_NEAR(coveredArea(s.get(), 100 * f, 200 * f, 220 * f, 280 * f, &Rgb::r), area, 0.003 * area);
  }

  // A radius beyond half the shorter side makes a pill: round ends of radius 10.
  Group pill;
  Rect& p = pill.add<Rect>(40, 20);
  p.x = 160, p.y = 240;
  p.fill = kBlack;
  p.cornerRadius = 100;
  SurfacePtr ps = render(pill);
  EXPECT_EQ(at(ps.get(), 140, 230), kWhiteRgb);
  EXPECT_EQ(at(ps.get(), 160, 230), (Rgb{0, 0, 0}));
  EXPECT_LT(at(ps.get(), 140, 239).r, 128);
  const double pillArea = 40 * 20 - (4 - std::numbers::pi) * 100;
  EXPECT_NEAR(coveredArea(ps.get(), 130, 220, 190, 260, &Rgb::r), pillArea, 0.005 * pillArea);
}

TEST_F(SdlRender, ARoundedStrokeFollowsTheCurvedEdge) {
  Group root;
  Rect& r = root.add<Rect>(100, 60);
  r.x = 160, r.y = 240;
  r.fill = {0, 0, 0, 0};
  r.stroke = kRed;
  r.strokeWidth = 4;
  r.cornerRadius = 20;
  SurfacePtr s = render(root);
  const Rgb red{255, 0, 0};
  // On the straight parts it is the band of square corners: 2 pixels either side of the edge.
  for (int x : {108, 109, 110, 111}) EXPECT_EQ(at(s.get(), x, 240), red) << x;
  for (int y : {208, 209, 210, 211}) EXPECT_EQ(at(s.get(), 160, y), red) << y;
  EXPECT_EQ(at(s.get(), 107, 240), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 112, 240), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 160, 240), kWhiteRgb);
  // At the corner it lies on the circle of radius 20 around (130, 230), not in the box's corner.
  EXPECT_EQ(at(s.get(), 108, 208), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 115, 215), red);
  EXPECT_EQ(at(s.get(), 120, 220), kWhiteRgb);
  // Its area: the outline 104 x 64 of radius 22 less the inside 96 x 56 of radius 18.
  const double band = 104 * 64 - (4 - std::numbers::pi) * 484 - (96 * 56 - (4 - std::numbers::pi) * 324);
  EXPECT_NEAR(coveredArea(s.get(), 100, 200, 220, 280, &Rgb::g), band, 0.01 * band);
}

TEST_F(SdlRender, GroupsOffsetTheirChildrenAndHiddenOnesDrawNothing) {
  Group root;
  Group& outer = root.add<Group>();
  outer.x = 100, outer.y = 50;
  Group& inner = outer.add<Group>();
  inner.x = 10, inner.y = 20;
  Rect& dot = inner.add<Rect>(10, 10);
  dot.fill = kBlack;
  Group& hidden = root.add<Group>();
  hidden.visible = false;
  Rect& cover = hidden.add<Rect>(320, 480);
  cover.x = 160, cover.y = 240;
  cover.fill = kRed;
  Rect& hiddenRect = root.add<Rect>(320, 480);
  hiddenRect.x = 160, hiddenRect.y = 240;
  hiddenRect.fill = kRed;
  hiddenRect.visible = false;

  SurfacePtr s = render(root);
  // The dot is centred at (110, 70): pixels 105..114 x 65..74.
  EXPECT_EQ(darkPixels(s.get(), 0, 0, 320, 480), 100);
  EXPECT_EQ(darkPixels(s.get(), 105, 65, 115, 75), 100);
  EXPECT_EQ(at(s.get(), 5, 5), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 300, 400), kWhiteRgb);

  // Showing the group draws its cover over everything before it.
  hidden.visible = true;
  s = render(root);
  EXPECT_EQ(at(s.get(), 110, 70), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(s.get(), 5, 5), (Rgb{255, 0, 0}));
}

TEST_F(SdlRender, AlphaMultipliesDownTheTree) {
  Group root;
  Group& half = root.add<Group>();
  half.alpha = 0.5f;
  Rect& r = half.add<Rect>(40, 40);
  r.x = 100, r.y = 100;
  r.fill = {0, 0, 0, 0.5f};  // 0.25 in all over white: 191
  Rect& solid = half.add<Rect>(40, 40);
  solid.x = 200, solid.y = 100;
  solid.fill = kBlack;  // 0.5 over white: 127 or 128
  SurfacePtr s = render(root);
  EXPECT_NEAR(at(s.get(), 100, 100).r, 191, 2);
  EXPECT_NEAR(at(s.get(), 200, 100).g, 128, 2);
}

TEST_F(SdlRender, ThickLinesCoverTheirWidthStraightOrSlanted) {
  Group root;
  Group& g = root.add<Group>();
  g.x = 10, g.y = 20;
  Line& straight = g.add<Line>(10, 80, 290, 80);  // y 100 on screen, x 20..300
  straight.strokeWidth = 6;
  Line& slanted = g.add<Line>(40, 180, 240, 380);  // (50, 200) to (250, 400)
  slanted.strokeWidth = 8;
  SurfacePtr s = render(root);
  for (int y = 97; y <= 102; ++y) EXPECT_EQ(at(s.get(), 150, y), (Rgb{0, 0, 0})) << y;
  EXPECT_EQ(at(s.get(), 150, 96), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 150, 103), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 20, 100), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 299, 100), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 19, 100), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 300, 100), kWhiteRgb);

  // The slanted line, 4 either side of the diagonal: (2, -2) off it is 2.8 away, (4, -4) 5.7.
  EXPECT_EQ(at(s.get(), 150, 300), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 152, 298), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 148, 302), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 154, 296), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 146, 304), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 255, 405), kWhiteRgb);  // past its end
  // A 1-unit line is two pixels thick at scale 2, one at scale 1.
  Group thin;
  Line& one = thin.add<Line>(0, 50, 320, 50);
  one.strokeWidth = 1;
  EXPECT_EQ(darkPixels(render(thin).get(), 100, 40, 101, 60), 1);
  EXPECT_EQ(darkPixels(render(thin, 640, 960).get(), 200, 80, 201, 120), 2);
  // At scale 1.125 lines of one width are alike wherever they fall.
  Group staves;
  for (int i = 0; i < 8; ++i) staves.add<Line>(0, 10 + 10 * i, 320, 10 + 10 * i);
  SurfacePtr odd = render(staves, 360, 640);
  for (int i = 0; i < 8; ++i) {
    const int y = 50 + static_cast<int>(std::lround((10 + 10 * i) * 1.125));
    EXPECT_EQ(darkPixels(odd.get(), 100, y - 5, 101, y + 5), 1) << "line " << i;
  }
}

TEST_F(SdlRender, ClipHookKeepsAGroupInsideItsRectangle) {
  Group root;
  Group& view = root.add<Group>();
  view.x = 50, view.y = 100;
  view.name = "scroll";
  Rect& content = view.add<Rect>(400, 400);
  content.x = 100, content.y = 100;
  content.fill = kBlack;
  Group& nested = view.add<Group>();
  nested.name = "nested";
  Rect& more = nested.add<Rect>(400, 400);
  more.x = 100, more.y = 100;
  more.fill = kRed;
  OffscreenOptions options;
  options.clip = [](const Group& g) -> std::optional<SDL_FRect> {
    if (g.name == "scroll") return SDL_FRect{0, 0, 100, 50};  // pixels 50..149 x 100..149
    if (g.name == "nested") return SDL_FRect{20, 40, 400, 400};
    return std::nullopt;
  };
  SurfacePtr s = render(root, 320, 480, options);
  EXPECT_EQ(at(s.get(), 50, 100), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 69, 139), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 149, 149), (Rgb{255, 0, 0}));  // the nested clip meets the outer one
  EXPECT_EQ(at(s.get(), 70, 140), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(s.get(), 49, 120), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 150, 120), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 100, 150), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 100, 99), kWhiteRgb);
}

TEST_F(SdlRender, TextStandsOnTheSideOfItsAnchorAndIsDrawnAtThePixelSize) {
  const auto drawn = [&](float anchorX, int w, int h) {
    Group root;
    Text& t = root.add<Text>("Hello", 20);
    t.x = 160, t.y = 240;
    t.anchorX = anchorX;
    t.colour = {0.8f, 0, 0, 1};
    SurfacePtr s = render(root, w, h);
    return s;
  };
  SurfacePtr left = drawn(0, 320, 480);
  const auto [l0, l1] = darkColumns(left.get());
  ASSERT_GE(l0, 0) << "no text drawn";
  EXPECT_GE(l0, 160);
  EXPECT_LE(l0, 163);
  // Drawn in its colour: the darkest pixels are red.
  bool red = false;
  for (int x = l0; x <= l1 && !red; ++x) {
    for (int y = 220; y < 260 && !red; ++y) red = at(left.get(), x, y) == Rgb{204, 0, 0};
  }
  EXPECT_TRUE(red);

  SurfacePtr right = drawn(1, 320, 480);
  const auto [r0, r1] = darkColumns(right.get());
  EXPECT_LE(r1, 160);
  EXPECT_GE(r1, 156);
  EXPECT_NEAR(r1 - r0, l1 - l0, 1);
  // Vertically centred on y 240.
  EXPECT_GT(darkPixels(right.get(), 0, 230, 320, 240), 0);
  EXPECT_GT(darkPixels(right.get(), 0, 240, 320, 250), 0);
  EXPECT_EQ(darkPixels(right.get(), 0, 0, 320, 225), 0);
  EXPECT_EQ(darkPixels(right.get(), 0, 255, 320, 480), 0);

  // At scale 2 it is rendered at 40 pixels, twice as wide, from pixel 320.
  SurfacePtr big = drawn(0, 640, 960);
  const auto [b0, b1] = darkColumns(big.get());
  EXPECT_GE(b0, 320);
  EXPECT_NEAR(b1 - b0, 2 * (l1 - l0), 4);
}

TEST_F(SdlRender, TextIsNeverDrawnBelowTenPixels) {
  // The ink's width and height of "68" at a font size, drawn at a scale.
  const auto ink = [&](float size, int w, int h) {
    Group root;
    Text& t = root.add<Text>("68", size);
    t.x = 160, t.y = 240;
    SurfacePtr s = render(root, w, h);
    const auto [left, right] = darkColumns(s.get());
    int top = -1, bottom = -1;
    for (int y = 0; y < s->h; ++y) {
      if (darkPixels(s.get(), 0, y, s->w, y + 1) == 0) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    return std::pair{right - left, bottom - top};
  };
  const auto ten = ink(10, 320, 480);
  ASSERT_GT(ten.first, 5);
  EXPECT_EQ(ink(8, 320, 480), ten);  // the tablature's labels at one pixel per unit
  EXPECT_EQ(ink(8, 360, 640), ten);  // and at 1.125, the default window
  EXPECT_GT(ink(12, 320, 480).first, ten.first);
  EXPECT_EQ(ink(8, 640, 960), ink(16, 320, 480));  // at scale 2 as large as ever
  // Text is measured at the size it is drawn at.
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
  ASSERT_NE(renderer, nullptr);
  {
    SceneRenderer scene(renderer, dir);
    EXPECT_EQ(scene.measureText("68", 8, 1).x, scene.measureText("68", 10, 1).x);
    EXPECT_LT(scene.measureText("68", 10, 1).x, scene.measureText("68", 12, 1).x);
  }
  SDL_DestroyRenderer(renderer);
}

TEST_F(SdlRender, ImagesDrawAtTheirSizeAndTheVariantForTheScale) {
  writePng("UI/dot.png", 4, 4, {255, 0, 0});
  writePng("UI/dot@2x.png", 8, 8, {0, 255, 0});
  writePng("UI/plain.png", 4, 4, {0, 0, 255});
  Group root;
  Image& dot = root.add<Image>("UI/dot.png", 40, 20);
  dot.x = 100, dot.y = 100;  // pixels 80..119 x 90..109 at scale 1
  Image& plain = root.add<Image>("UI/plain.png", 10, 10);
  plain.x = 200, plain.y = 200;
  root.add<Image>("UI/missing.png", 50, 50).x = 300;
  RecordingConsole console;
  OffscreenOptions options;
  options.console = console;

  SurfacePtr s = render(root, 320, 480, options);
  EXPECT_EQ(at(s.get(), 100, 100), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(s.get(), 80, 90), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(s.get(), 119, 109), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(s.get(), 79, 100), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 100, 110), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 200, 200), (Rgb{0, 0, 255}));
  EXPECT_EQ(at(s.get(), 300, 10), kWhiteRgb);  // the missing one draws nothing
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_NE(console.lines[0].find("UI/missing.png"), std::string::npos) << console.lines[0];

  SurfacePtr big = render(root, 640, 960);
  EXPECT_EQ(at(big.get(), 200, 200), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(big.get(), 160, 180), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(big.get(), 159, 200), kWhiteRgb);
  EXPECT_EQ(at(big.get(), 400, 400), (Rgb{0, 0, 255}));  // no @2x: the plain file
}

TEST_F(SdlRender, PngFileHoldsThePicture) {
  Group root;
  Rect& r = root.add<Rect>(20, 20);
  r.x = 50, r.y = 60;
  r.fill = {0, 0.5f, 1, 1};
  const std::filesystem::path out = dir / "shot.png";
  ASSERT_TRUE(renderToPng(root, 320, 480, dir, out, kBlack));
  SDL_Surface* read = IMG_Load(out.c_str());
  ASSERT_NE(read, nullptr) << IMG_GetError();
  EXPECT_EQ(read->w, 320);
  EXPECT_EQ(read->h, 480);
  EXPECT_EQ(at(read, 50, 60), (Rgb{0, 128, 255}));
  EXPECT_EQ(at(read, 10, 10), (Rgb{0, 0, 0}));
  SDL_FreeSurface(read);

  RecordingConsole console;
  OffscreenOptions options;
  options.console = console;
  EXPECT_FALSE(renderToPng(root, 320, 480, dir, dir / "no" / "such" / "folder.png", kBlack, options));
  EXPECT_FALSE(renderToPng(root, 0, 480, dir, out, kBlack, options));
  EXPECT_EQ(console.lines.size(), 2u);
}

TEST(Letterbox, FitsTheContentAndMapsPixelsBack) {
  struct Row {
    int w, h;
    float scale, offsetX, offsetY, visibleX, visibleY, visibleWidth, visibleHeight;
  };
  const Row rows[] = {
      {320, 480, 1, 0, 0, 0, 0, 320, 480},
      {640, 960, 2, 0, 0, 0, 0, 320, 480},
      {360, 640, 1.125f, 0, 50, 0, -44.444f, 320, 568.889f},
      {1280, 720, 1.5f, 400, 0, -266.667f, 0, 853.333f, 480},
      {1125, 2436, 3.515625f, 0, 374, 0, -106.382f, 320, 692.907f},
      {0, -5, 1 / 480.0f, 0, 0, 0, 0, 480, 480},  // taken as 1 x 1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.w) + " x " + std::to_string(row.h));
    const Letterbox box = computeLetterbox(row.w, row.h);
    EXPECT_FLOAT_EQ(box.scale, row.scale);
    EXPECT_FLOAT_EQ(box.offsetX, row.offsetX);
    EXPECT_FLOAT_EQ(box.offsetY, row.offsetY);
    EXPECT_NEAR(box.visibleX, row.visibleX, 1e-3);
    EXPECT_NEAR(box.visibleY, row.visibleY, 1e-3);
    EXPECT_NEAR(box.visibleWidth, row.visibleWidth, 1e-3);
    EXPECT_NEAR(box.visibleHeight, row.visibleHeight, 1e-3);
    // The window's corners are the visible area's corners; points map there and back.
    const SDL_FPoint corner = box.toContent(0, 0);
    EXPECT_NEAR(corner.x, box.visibleX, 1e-3);
    EXPECT_NEAR(corner.y, box.visibleY, 1e-3);
    const SDL_FPoint far = box.toContent(float(box.pixelWidth), float(box.pixelHeight));
    EXPECT_NEAR(far.x, box.visibleX + box.visibleWidth, 1e-2);
    EXPECT_NEAR(far.y, box.visibleY + box.visibleHeight, 1e-2);
    const SDL_FPoint back = box.toPixels(box.toContent(123.5f, 77.25f).x, box.toContent(123.5f, 77.25f).y);
    EXPECT_NEAR(back.x, 123.5f, 1e-3);
    EXPECT_NEAR(back.y, 77.25f, 1e-3);
  }
}

TEST_F(SdlRender, LetterboxedContentSitsInTheMiddleOfTheTarget) {
  Group root;
  Rect& area = root.add<Rect>(320, 480);
  area.x = 160, area.y = 240;
  area.fill = kBlack;
  SurfacePtr s = render(root, 360, 640);  // the content is 360 x 540 from y 50
  EXPECT_EQ(at(s.get(), 0, 49), kWhiteRgb);
  EXPECT_EQ(at(s.get(), 0, 50), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 359, 589), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(s.get(), 359, 590), kWhiteRgb);
}

TEST(KeyNames, AreSdlNamesInLowerCase) {
  EXPECT_EQ(keyName(SDLK_j), "j");
  EXPECT_EQ(keyName(SDLK_ESCAPE), "escape");
  EXPECT_EQ(keyName(SDLK_RETURN), "return");
  EXPECT_EQ(keyName(SDLK_AC_BACK), "back");
  EXPECT_EQ(keyName(SDLK_SPACE), "space");
}

TEST(VideoDrivers, ThoseThatShowNothingCountAsNoDisplayUnlessAskedFor) {
  struct Case {
    const char* driver;
    const char* asked;  // SDL_VIDEODRIVER; null when unset
    bool noDisplay;
  };
  const Case cases[] = {
      {"offscreen", nullptr, true},       // SDL's fallback when no display opens
      {"dummy", nullptr, true},           //
      {"offscreen", "", true},            // set but empty asks for nothing
      {"offscreen", "x11", true},         // another driver asked for
      {"dummy", "dummyish", true},        // a name is matched whole
      {"offscreen", "offscreen", false},  // asked for by name
      {"dummy", "DUMMY", false},          // in any case
      {"dummy", "x11,dummy", false},      // in a list
      {"offscreen", "offscreen,x11", false},
      {"x11", nullptr, false},  // drivers that show a window
      {"wayland", "x11", false},
      {"KMSDRM", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invisibleDriverNotAsked(c.driver, c.asked), c.noDisplay)
        << c.driver << " with SDL_VIDEODRIVER " << (c.asked != nullptr ? c.asked : "unset");
  }
}

class SdlWindow : public SdlRender {};

TEST_F(SdlWindow, KeepsItsMinimumSizeAndSaysWhenItsIconCannotBeLoaded) {
  RecordingConsole console;
  WindowOptions options;
  options.resources = dir;
  options.software = true;
  options.console = console;
  options.width = 100, options.height = 900;  // narrower than the minimum, taller than it
  options.minWidth = 300, options.minHeight = 400;
  writePng("icon.png", 16, 16, Rgb{200, 40, 40});
  options.icon = dir / "icon.png";
  {
    Window window(options);
    EXPECT_TRUE(console.lines.empty()) << console.lines.front();
    int w = 0, h = 0;
    SDL_GetWindowSize(window.sdlWindow(), &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 900);
    SDL_SetWindowSize(window.sdlWindow(), 150, 200);
    SDL_GetWindowSize(window.sdlWindow(), &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
  }
  options.icon = dir / "no-such-icon.png";
  const Window without(options);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0].rfind("window icon " + options.icon.string() + " cannot be loaded: ", 0), 0u)
      << console.lines[0];
}

TEST_F(SdlWindow, DeliversMouseWheelKeysAndQuitInContentUnits) {
  WindowOptions options;
  options.resources = dir;
  Window window(options);
  const Letterbox& box = window.letterbox();
  EXPECT_EQ(box.pixelWidth, 360);
  EXPECT_EQ(box.pixelHeight, 640);

  std::vector<TouchEvent> touches;
  std::vector<WheelEvent> wheels;
  std::vector<KeyEvent> keys;
  int quits = 0;
  window.setHandlers({[&](const TouchEvent& e) { touches.push_back(e); },
                      [&](const WheelEvent& e) { wheels.push_back(e); },
                      [&](const KeyEvent& e) { keys.push_back(e); }, [&] { ++quits; }, nullptr});
  const auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;  // no button down: not a touch
  e.motion.x = 10, e.motion.y = 10;
  push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 180, e.button.y = 320;  // content (160, 240)
  push(e);
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 189, e.motion.y = 50;  // content (168, 0)
  push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 0, e.button.y = 0;  // above the content area
  push(e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1, e.wheel.preciseY = 1;
  e.wheel.mouseX = 180, e.wheel.mouseY = 320;
  push(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_j;
  push(e);
  e.key.repeat = 1;  // held down: not delivered again
  push(e);
  e = {};
  e.type = SDL_KEYUP;
  e.key.keysym.sym = SDLK_ESCAPE;
  push(e);
  e = {};
  e.type = SDL_QUIT;
  push(e);
  window.pollEvents();

  ASSERT_EQ(touches.size(), 3u);
  EXPECT_EQ(touches[0].phase, Phase::began);
  EXPECT_NEAR(touches[0].x, 160, 1e-3);
  EXPECT_NEAR(touches[0].y, 240, 1e-3);
  EXPECT_EQ(touches[1].phase, Phase::moved);
  EXPECT_NEAR(touches[1].x, 168, 1e-3);
  EXPECT_NEAR(touches[1].y, 0, 1e-3);
  EXPECT_EQ(touches[2].phase, Phase::ended);
  EXPECT_NEAR(touches[2].y, -44.444f, 1e-3);
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_NEAR(wheels[0].dy, options.wheelStep, 1e-3);
  EXPECT_NEAR(wheels[0].x, 160, 1e-3);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keyName, "j");
  EXPECT_EQ(keys[0].phase, KeyEvent::KeyPhase::down);
  EXPECT_EQ(keys[1].keyName, "escape");
  EXPECT_EQ(keys[1].phase, KeyEvent::KeyPhase::up);
  EXPECT_EQ(quits, 1);

  // A frame draws and shows without trouble on the dummy driver.
  Group root;
  root.add<Rect>(10, 10);
  window.runFrame(root);
}

// The colour of a window pixel as its software renderer last drew it.
Rgb windowPixel(const Window& window, int x, int y) {
  Uint32 value = 0;
  const SDL_Rect one{x, y, 1, 1};
  EXPECT_EQ(SDL_RenderReadPixels(window.sdlRenderer(), &one, SDL_PIXELFORMAT_ARGB8888, &value, 4), 0)
      << SDL_GetError();
  return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
          static_cast<int>(value & 0xff)};
}

TEST_F(SdlWindow, FrameLoopDrawsWhatEventsAndTimersChangeAndOtherwiseDrawsNothing) {
  WindowOptions options;
  options.resources = dir;
  options.software = true;
  Window window(options);
  VirtualClock clock;
  Timers timers(clock);
  FrameLoop loop(window, timers, clock);
  Group root;
  Rect& paper = root.add<Rect>(320, 480);
  paper.x = 160, paper.y = 240;
  int touches = 0;
  window.setHandlers({[&](const TouchEvent&) { ++touches, paper.fill = {0, 1, 0, 1}; }, {}, {}, {}, {}});
  const auto centre = [&] { return windowPixel(window, 180, 320); };

  EXPECT_TRUE(loop.turn(root, 0));  // the first turn draws
  EXPECT_EQ(centre(), kWhiteRgb);
  EXPECT_FALSE(loop.turn(root, 5));  // nothing happened
  // A timer's change is drawn by the turn that fires it, not before.
  timers.after(50, [&] { paper.fill = {0, 0, 1, 1}; });
  EXPECT_FALSE(loop.turn(root, 0));
  clock.advance(50);
  EXPECT_TRUE(loop.turn(root, 0));
  EXPECT_EQ(centre(), (Rgb{0, 0, 255}));
  EXPECT_FALSE(loop.turn(root, 0));

  // An event a handler takes is drawn; one that reaches no handler is not.
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;  // no button down
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_FALSE(loop.turn(root, 0));
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 180, e.button.y = 320;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_TRUE(loop.turn(root, 0));
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(centre(), (Rgb{0, 255, 0}));
  // The window exposed again, and a redraw asked for, draw too.
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_TRUE(loop.turn(root, 0));
  loop.redraw();
  EXPECT_TRUE(loop.turn(root, 0));
  EXPECT_EQ(loop.drawn(), 5);
}

TEST_F(SdlWindow, AnIdleFrameLoopSleepsUntilTheNextTimerIsDue) {
  WindowOptions options;
  options.resources = dir;
  options.software = true;
  Window window(options);
  SdlClock clock;
  Timers timers(clock);
  FrameLoop loop(window, timers, clock);
  Group root;
  ASSERT_TRUE(loop.turn(root, 0));
  bool fired = false;
  const double start = clock.nowMs();
  timers.after(30, [&] { fired = true; });
  // Waiting at most 5 s, the turn wakes for the timer, fires it and draws.
  EXPECT_TRUE(loop.turn(root, 5000));
  EXPECT_TRUE(fired);
  EXPECT_GE(clock.nowMs() - start, 30);
  EXPECT_LT(clock.nowMs() - start, 2500);  // woke for the timer, not at the end of the wait
}

TEST_F(SdlWindow, AFrameLoopWakesForWhatBackgroundWorkPostsAndDrawsIt) {
  WindowOptions options;
  options.resources = dir;
  options.software = true;
  Window window(options);
  SdlClock clock;
  Timers timers(clock);
  SdlBackground background;
  FrameLoop loop(window, timers, clock, &background);
  Group root;
  Rect& paper = root.add<Rect>(320, 480);
  paper.x = 160, paper.y = 240;
  int events = 0;
  const auto count = [&events](const auto&) { ++events; };
  window.setHandlers({count, count, count, [&events] { ++events; }, {}});
  ASSERT_TRUE(loop.turn(root, 0));

  std::thread::id ranOn;
  const double start = clock.nowMs();
  background.start([&](const Background::Post& post) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // while the loop sleeps
    post([&] { ranOn = std::this_thread::get_id(), paper.fill = {0, 0, 1, 1}; });
  });
  // Waiting at most 5 s, the turn wakes for the post, delivers it and draws.
  EXPECT_TRUE(loop.turn(root, 5000));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(windowPixel(window, 180, 320), (Rgb{0, 0, 255}));
  EXPECT_LT(clock.nowMs() - start, 2500);  // woke for the post, not at the end of the wait
  // The wake event reached no handler and leaves nothing for the next turn.
  ASSERT_TRUE(background.waitUntilIdle(std::chrono::seconds(10)));
  EXPECT_FALSE(loop.turn(root, 0));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(loop.drawn(), 2);
}

// A WAV file of a 440 Hz tone: 44100 Hz, mono, 16-bit.
void writeTone(const std::filesystem::path& file, double seconds) {
  const auto samples = static_cast<std::uint32_t>(44100 * seconds);
  std::ofstream out(file, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
  out.write("data", 4);
  u32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) {
    u16(static_cast<std::uint16_t>(
        static_cast<std::int16_t>(8000 * std::sin(i * 2 * std::numbers::pi * 440 / 44100))));
  }
}

TEST_F(SdlRender, AudioLoadsAndPlaysAWavOnTheDummyDriver) {
  RecordingConsole console;
  SdlAudio audio(8, console);
  ASSERT_TRUE(audio.ok()) << audio.error();
  writeTone(dir / "tone.wav", 0.2);
  const Audio::Sound tone = audio.load(dir / "tone.wav");
  const Audio::Sound again = audio.load(dir / "tone.wav");
  EXPECT_EQ(tone, 1);
  EXPECT_EQ(again, 2);
  EXPECT_EQ(audio.load(dir / "missing.wav"), 0);
  EXPECT_EQ(console.lines.size(), 1u);

  audio.play(tone, 3, 0);
  EXPECT_EQ(Mix_Playing(3), 1);
  // The dummy device mixes in real time: the 0.2 s tone ends by itself.
  const Uint32 start = SDL_GetTicks();
  while (Mix_Playing(3) != 0 && SDL_GetTicks() - start < 3000) SDL_Delay(10);
  EXPECT_EQ(Mix_Playing(3), 0);
  EXPECT_GE(SDL_GetTicks() - start, 100u);

  audio.setVolume(3, 0.5f);
  EXPECT_EQ(Mix_Volume(3, -1), MIX_MAX_VOLUME / 2);
  audio.play(again, 20, -1);  // beyond the 8 channels opened: more are made
  audio.play(tone, 3, -1);
  EXPECT_EQ(Mix_Playing(20), 1);
  EXPECT_EQ(Mix_Playing(3), 1);
  audio.release(tone);
  EXPECT_EQ(Mix_Playing(3), 0);
  EXPECT_EQ(Mix_Playing(20), 1);
  audio.play(tone, 3, 0);  // released: nothing
  EXPECT_EQ(Mix_Playing(3), 0);
  audio.stopAll();
  EXPECT_EQ(Mix_Playing(-1), 0);
}

}  // namespace
}  // namespace riff::engine::sdl
