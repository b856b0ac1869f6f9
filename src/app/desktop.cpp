// riffgen-app: the app in a window. Without a display it says so and composes a riff in the
// terminal instead.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/app.h"
#include "app/terminal_fallback.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/dialogs.h"
#include "engine/sdl/window.h"

namespace {

// Whether a window can open: a desktop session names its display (or a video driver is asked
// for by name), and SDL's video starts on it.
bool displayAvailable(std::string& why) {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Composes guitar riffs at every press of Create and shows them as tablature.", "riffgen-app"};
  std::optional<std::filesystem::path> documents;
  std::optional<std::uint64_t> seed;
  std::string platform = "linux";
  std::filesystem::path resources = RIFF_RESOURCES;
  cli.add_option("--documents", documents, "Where the saved state lives (default: ~/.local/share/riffgen)")
      ->type_name("DIR");
  cli.add_option("--seed", seed, "Seed of the random generator (default: the clock)")->type_name("N");
  cli.add_option("--platform", platform, "The platform's name, as the app compares it with \"android\"")
      ->type_name("NAME");
  cli.add_option("--resources", resources, "The resource folder with UI/ and audio/")->type_name("DIR");
  long frames = 0;
  cli.add_option("--frames", frames, "Quit after N frames (for scripts and smoke tests)")
      ->check(CLI::NonNegativeNumber)
      ->type_name("N");
  CLI11_PARSE(cli, argc, argv);
  const std::uint64_t theSeed = seed ? *seed : static_cast<std::uint64_t>(std::time(nullptr));

  std::string why;
  if (!displayAvailable(why)) {
    std::cout << "riffgen-app: no display (" << why << "); composing a riff in the terminal instead\n";
    return riff::app::composeInTerminal(theSeed, resources / "audio", std::filesystem::current_path(),
                                        std::cout, std::cerr);
  }

  try {
    riff::StreamConsole console(std::cout);
    riff::engine::sdl::WindowOptions options;
    options.title = "riffgen";
    options.resources = resources;
    options.background = riff::app::kBackground;
    options.console = console;
    riff::engine::sdl::Window window(options);
    SDL_DisableScreenSaver();

    riff::engine::Stage stage;
    window.scene().setClipHook([&stage](const riff::engine::Group& group) -> std::optional<SDL_FRect> {
      const auto box = stage.clipOf(group);
      if (!box) return std::nullopt;
      return SDL_FRect{box->left, box->top, box->width, box->height};
    });
    riff::engine::sdl::SdlClock clock;
    riff::engine::Timers timers(clock);
    riff::engine::sdl::SdlAudio audio(16, console);
    bool running = true;
    riff::engine::sdl::SdlDialogs dialogs(window.sdlWindow(), timers, [&running] { running = false; });

    riff::engine::Folders folders = riff::engine::Folders::desktop(resources);
    if (documents) {
      std::filesystem::create_directories(*documents);
      folders.documents = *documents;
    }
    const riff::engine::sdl::Letterbox& box = window.letterbox();
    riff::app::Options appOptions;
    appOptions.seed = theSeed;
    appOptions.platform = platform;
    appOptions.area = {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight, 0};
    riff::app::App app({stage, timers, audio, dialogs, console, folders}, appOptions);
    app.start();

    window.setHandlers({[&stage](const riff::engine::TouchEvent& e) { stage.handle(e); },
                        [&stage](const riff::engine::WheelEvent& e) { stage.handle(e); },
                        [&stage](const riff::engine::KeyEvent& e) { stage.handle(e); },
                        [&running] { running = false; },
                        {}});
    for (long frame = 1; running; ++frame) {
      window.pollEvents();
      timers.runDue();
      window.present(stage.root());
      if (frames > 0 && frame >= frames) running = false;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "riffgen-app: " << e.what() << '\n';
    return 1;
  }
}
