// The SDL clipboard and the shortcut modifier of keys, on the dummy video driver.
#include "engine/sdl/clipboard.h"

#include <SDL2/SDL.h>

#include <vector>

#include <gtest/gtest.h>

#include "engine/sdl/window.h"
#include "support/temp_folder.h"

namespace riff::engine::sdl {
namespace {

// Puts text on the SDL clipboard and reads it back, then queues made-up key presses and checks
// which ones the window reports as shortcuts. Each test opens its own Window on the dummy driver.
class SdlClipboardTest : public test::TempFolderTest {
 protected:
  // Set before a Window starts SDL's video, which picks its driver then; the 1 replaces a value
  // already set.
  static void SetUpTestSuite() { SDL_setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(SdlClipboardTest, HoldsTheTextPutThere) {
  WindowOptions options;
  options.resources = dir;
  Window window(options);  // runs SDL's video, which the clipboard needs
  RecordingConsole console;
  SdlClipboard clipboard(console);
  if (!clipboard.setText("rg1-first")) GTEST_SKIP() << "SDL has no clipboard here: " << console.lines.front();
  EXPECT_EQ(clipboard.text(), "rg1-first");
  ASSERT_TRUE(clipboard.setText("  rg1-second\n"));
  EXPECT_EQ(clipboard.text(), "  rg1-second\n");
  // Empty text reads back as nullopt, not as an empty string.
  ASSERT_TRUE(clipboard.setText(""));
  EXPECT_EQ(clipboard.text(), std::nullopt);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(SdlClipboardTest, KeysSayWhetherTheShortcutModifierWasHeld) {
  WindowOptions options;
  options.resources = dir;
  Window window(options);
  std::vector<KeyEvent> keys;
  window.setHandlers({nullptr, nullptr, [&](const KeyEvent& e) { keys.push_back(e); }, nullptr, nullptr});
#ifdef __APPLE__
  // One side's bit alone must be enough to count.
  const Uint16 shortcut = KMOD_LGUI;
#else
  const Uint16 shortcut = KMOD_RCTRL;
#endif
  for (const auto& [sym, mod] : {std::pair<SDL_Keycode, Uint16>{SDLK_c, shortcut},
                                 {SDLK_v, KMOD_NONE},
                                 {SDLK_v, static_cast<Uint16>(shortcut | KMOD_LSHIFT)},
                                 {SDLK_c, KMOD_LALT}}) {
    // Zeroing leaves repeat at 0; repeated presses are not delivered.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Handlers run here, in push order, so keys[2] is shortcut plus Shift, which still counts.
  window.pollEvents();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].keyName, "c");
  EXPECT_TRUE(keys[0].shortcut);
  EXPECT_EQ(keys[1].keyName, "v");
  EXPECT_FALSE(keys[1].shortcut);
  EXPECT_TRUE(keys[2].shortcut);
  EXPECT_FALSE(keys[3].shortcut);
}

}  // namespace
}  // namespace riff::engine::sdl
