// riffgen-app: the app in a window. Without a display it says so and composes a riff in the
// terminal instead.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <future>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/app.h"
#include "app/app_settings.h"
#include "app/favourite_names.h"
#include "app/launcher.h"
#include "app/terminal_fallback.h"
#include "app/tuning_sounds.h"
#include "app/window_settings.h"
#include "base/data_folder.h"
#include "base/program_main.h"
#include "base/user_folders.h"
#include "engine/alerts.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/browser.h"
#include "engine/sdl/capture.h"
#include "engine/sdl/clipboard.h"
#include "engine/sdl/dialogs.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/signals.h"
#include "engine/sdl/store.h"
#include "engine/sdl/window.h"
#include "instrument/instrument.h"
#include "render/practice_sounds.h"
#include "render/sample_set.h"
#include "share/midi_upload.h"

namespace {

// Exit statuses, as riffgen's: 1 a failure, 2 a bad argument.
constexpr int kFailure = 1;
constexpr int kBadArgument = 2;

constexpr const char* kWindowClass = "riffgen";
// The icon in the resource folder: the desktop entry's, rendered by the build.
constexpr const char* kIconFile = "riffgen.png";

const CLI::Validator kSeedRange([](std::string& text) { return riff::seedProblem(text); }, "",
                                "seed from 0 to 2^64 - 1");

// Whether a window can open: a desktop session names its display (or a video driver is asked
// for by name), and SDL's video starts on it. When no display can be opened SDL falls back to
// a driver that shows nothing; that counts as no display unless SDL_VIDEODRIVER asked for it.
// The video is left started for the window (SDL counts the starts, so the window's own costs
// nothing more); VideoStarted stops it.
bool startVideo(std::string& why) {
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
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr &&
      riff::engine::sdl::invisibleDriverNotAsked(driver, std::getenv("SDL_VIDEODRIVER"))) {
    why.clear();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      if (set(name)) why += (why.empty() ? "" : ", ") + std::string(name) + "=" + std::getenv(name);
    }
    why = (why.empty() ? std::string("no display") : why) + " cannot be opened; SDL offers only its " +
          driver + " driver, which shows nothing";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

// Stops the video that startVideo() started, after everything that uses it is gone.
struct VideoStarted {
  VideoStarted() = default;
  VideoStarted(const VideoStarted&) = delete;
  VideoStarted& operator=(const VideoStarted&) = delete;
  ~VideoStarted() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// The bounds of the displays, in screen points.
std::vector<riff::app::WindowPlace> displayBounds() {
  std::vector<riff::app::WindowPlace> bounds;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0) bounds.push_back({r.x, r.y, r.w, r.h});
  }
  return bounds;
}

const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The app's sound, its device opened once the first frame is on screen (opening a device can
// take longer than drawing the frame), or at the first call if one comes before.
class SoundAfterFirstFrame final : public riff::engine::Audio {
 public:
  explicit SoundAfterFirstFrame(riff::Console& console) : console_(console) {}
  void open() {
    if (!device_) device_.emplace(16, console_);
  }
  Sound load(const std::filesystem::path& file) override {
    open();
    return device_->load(file);
  }
  void play(Sound sound, int channel, int loops) override {
    open();
    device_->play(sound, channel, loops);
  }
  void setVolume(int channel, float volume) override {
    open();
    device_->setVolume(channel, volume);
  }
  void stopAll() override {
    if (device_) device_->stopAll();
  }
  void release(Sound sound) override {
    if (device_) device_->release(sound);
  }
  Sound loadSamples(const std::vector<std::int16_t>& samples, int channels = 1) override {
    open();
    return device_->loadSamples(samples, channels);
  }
  void playLoop(Sound sound, std::int64_t loopFrom) override {
    open();
    device_->playLoop(sound, loopFrom);
  }
  std::optional<std::int64_t> loopPosition() const override {
    return device_ ? device_->loopPosition() : std::nullopt;
  }
  void stopLoop() override {
    if (device_) device_->stopLoop();
  }

 private:
  riff::Console& console_;
  std::optional<riff::engine::sdl::SdlAudio> device_;
};

// Composes in the terminal or runs the app in its window; throws what it cannot handle.
int runApp(int argc, char** argv) {
  // The window's class (X11's WM_CLASS, Wayland's app ID) is the desktop entry's
  // StartupWMClass, so that the desktop puts the window under the entry and its icon. Set
  // before any thread starts; a class in the environment already wins.
  for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
    ::setenv(name, kWindowClass, 0);
  CLI::App cli{"Composes guitar riffs at every press of Create and shows them as tablature.", "riffgen-app"};
  std::optional<std::filesystem::path> documents;
  std::optional<std::uint64_t> seed;
  std::string platform = "linux";
  // The installed images and sample set beside the program's prefix, else the build tree's,
  // else those of $XDG_DATA_DIRS; the build tree's when none is found, as before installing.
  std::filesystem::path resources =
      riff::findDataFolder(riff::processDataSearch(RIFF_RESOURCES), "", {"UI", "startscreen"})
          .value_or(RIFF_RESOURCES);
  cli.add_option("--documents", documents, "Where the saved state lives (default: ~/.local/share/riffgen)")
      ->type_name("DIR");
  cli.add_option("--seed", seed, "Seed of the random generator, 0 to 2^64 - 1 (default: the clock)")
      ->check(kSeedRange)
      ->type_name("N");
  cli.add_option("--platform", platform, "The platform's name, as the app compares it with \"android\"")
      ->type_name("NAME");
  cli.add_option(
         "--resources", resources,
         "The resource folder with UI/, startscreen/ and audio/ (default: " + resources.string() + ")")
      ->check(CLI::ExistingDirectory)
      ->type_name("DIR");
  long frames = 0;
  cli.add_option("--frames", frames,
                 "Quit after N frames of a sixtieth of a second, drawn or idle (for scripts and smoke tests)")
      ->check(CLI::Range(0L, 1000000000L))
      ->type_name("N");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help() << std::flush;
    return std::cout ? 0 : kFailure;
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << "riffgen-app: " << message << " (see riffgen-app --help)\n";
    return kBadArgument;
  }
  const std::uint64_t theSeed = seed ? *seed : static_cast<std::uint64_t>(std::time(nullptr));

  // The system font is looked up while SDL's video and the window start, which take longer.
  std::future<riff::engine::sdl::FontFile> font =
      std::async(std::launch::async, riff::engine::sdl::findSystemFont);
  std::string why;
  if (!startVideo(why)) {
    std::cout << "riffgen-app: no display (" << why << "); composing a riff in the terminal instead\n";
    // In the tuning the window would have played in.
    riff::StreamConsole settingsLines(std::cerr, "riffgen-app: ");
    const std::filesystem::path settingsFile =
        riff::app::appSettingsFile(environment("XDG_CONFIG_HOME"), environment("HOME"));
    const riff::Tuning tuning = settingsFile.empty()
                                    ? riff::eStandard()
                                    : riff::app::loadAppSettings(settingsFile, settingsLines).tuning;
    return riff::app::composeInTerminal(theSeed, resources / "audio", std::filesystem::current_path(),
                                        std::cout, std::cerr, tuning);
  }
  const VideoStarted video;
  // TERM, HUP and INT close the app as closing its window does.
  const riff::engine::sdl::QuitOnSignals quitOnSignals;

  // Only the documents folder used is created: the one given, else the default.
  riff::engine::Folders folders;
  try {
    folders = riff::engine::Folders::desktop(resources, documents);
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "riffgen-app: cannot create the folder " << e.path1().string() << ": " << e.code().message()
              << '\n';
    return kFailure;
  }
  riff::StreamConsole console(std::cout);
  riff::engine::sdl::WindowOptions options;
  options.title = "riffgen";
  options.resources = resources;
  options.font = font.get().path;  // when none was found, the window looks again and says why
  options.background = riff::app::kBackground;
  options.icon = resources / kIconFile;
  options.minWidth = riff::app::kMinWindowSize.width;
  options.minHeight = riff::app::kMinWindowSize.height;
  options.console = console;
  // The window opens where it was when the app last closed, and as large, unless that place is
  // off every display now.
  const std::filesystem::path placeFile =
      riff::app::windowSettingsFile(environment("XDG_CONFIG_HOME"), environment("HOME"));
  if (const auto place = placeFile.empty() ? std::nullopt : riff::app::loadWindowPlace(placeFile, console)) {
    options.width = place->width;
    options.height = place->height;
    if (riff::app::onSomeDisplay(*place, displayBounds())) options.position = SDL_Point{place->x, place->y};
  }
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
  SoundAfterFirstFrame audio(console);
  bool running = true;
  // Alerts are drawn in the window, over the screens, while the loop, the light and the sound
  // run on behind them.
  riff::engine::WindowAlerts dialogs(
      stage, timers, riff::engine::sdl::visibleBox(window.letterbox()), [&running] { running = false; },
      riff::engine::sdl::windowTextWidth(window));

  const riff::engine::sdl::Letterbox& box = window.letterbox();
  riff::app::Options appOptions;
  appOptions.seed = theSeed;
  appOptions.platform = platform;
  appOptions.area = {box.visibleX, box.visibleY, box.visibleWidth, box.visibleHeight, 0};
  riff::engine::sdl::SdlBrowser browser(console);
  riff::engine::sdl::DesktopStore store(browser, console);
  riff::engine::sdl::WindowCapture capture(window, stage.root(), options.background, console);
  // Practice takes: the riff at any tempo through one instrument, and its drums. They go after
  // the background below, whose workers record them.
  riff::PracticeSounds practice(folders.resources / "audio", riff::defaultSegmentCache(),
                                riff::defaultSoundFont(), console);
  // The sound of the other tunings, recorded into the user's cache by the background's workers
  // when missing: it goes after the background too.
  riff::app::CachedTuningSounds tuningSounds(folders.resources / "audio", riff::defaultSoundFont(), console);
  // Share's uploads and practice recordings run on background workers; their callbacks come
  // back between frames.
  riff::engine::sdl::SdlBackground background;
  // The guitar's instrument loaded before the first practice tempo asks for it.
  background.start([&practice](const riff::Background::Post&) { practice.loadInstrument(); });
  const std::unique_ptr<riff::share::ObjectStore> objects = riff::share::storeFromSettings(
      riff::share::loadStorageSettings(riff::share::processEnvironment()), background, console);
  // Play's segments: the sample set of the resources, recording on demand what it lacks.
  riff::SampleSet samples(folders.resources / "audio", riff::defaultSegmentCache(), riff::defaultSoundFont(),
                          console);
  riff::app::Services appServices{stage, timers, audio, dialogs, console, folders, samples};
  appServices.objects = objects.get();
  appServices.browser = &browser;
  appServices.namesFile = riff::app::favouriteNamesFile(environment("XDG_CONFIG_HOME"), environment("HOME"));
  riff::engine::sdl::SdlClipboard clipboard(console);
  appServices.clipboard = &clipboard;
  appServices.practice = &practice;
  appServices.background = &background;
  appServices.tuningSounds = &tuningSounds;
  appServices.settingsFile = riff::app::appSettingsFile(environment("XDG_CONFIG_HOME"), environment("HOME"));
  // The splash, the start screen, then on Start the app's main code.
  riff::app::Launcher launcher({appServices, store, capture}, appOptions);
  try {
    launcher.screenshotFolder = riff::userDocumentsFolder();
  } catch (const std::runtime_error& e) {  // no home folder: they stay with the saved state
    console.line(std::string("screenshots: ") + e.what() + "; they go to " + folders.documents.string());
  }
  launcher.launch();

  window.setHandlers({[&stage](const riff::engine::TouchEvent& e) { stage.handle(e); },
                      [&stage](const riff::engine::WheelEvent& e) { stage.handle(e); },
                      [&stage](const riff::engine::KeyEvent& e) { stage.handle(e); },
                      [&running] { running = false; },
                      // Every screen follows the window: its letterbox's visible area.
                      [&launcher, &dialogs](const riff::engine::sdl::Letterbox& b) {
                        launcher.setVisibleArea({b.visibleX, b.visibleY, b.visibleWidth, b.visibleHeight, 0});
                        dialogs.setVisibleArea(riff::engine::sdl::visibleBox(b));
                      }});
  // Draws when an event, a timer (playback's light among them) or the window asks for it, and
  // sleeps otherwise. With --frames no turn waits longer than a frame, so that N frames take
  // N sixtieths of a second at most whether or not anything moves.
  riff::engine::sdl::FrameLoop loop(window, timers, clock, &background);
  const std::optional<double> frameLimit = frames > 0 ? std::optional<double>(1000.0 / 60) : std::nullopt;
  for (long frame = 1; running; ++frame) {
    if (loop.turn(stage.root(), frameLimit) && loop.drawn() == 1) audio.open();
    if (frames > 0 && frame >= frames) running = false;
  }
  // A minimised, maximised or full-screen window leaves the place it had before.
  constexpr Uint32 kNotItsPlace = SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN;
  if (!placeFile.empty() && (SDL_GetWindowFlags(window.sdlWindow()) & kNotItsPlace) == 0) {
    const SDL_Rect at = window.geometry();
    riff::app::saveWindowPlace(placeFile, {at.x, at.y, at.w, at.h}, console);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return riff::runProgramMain("riffgen-app", kFailure, [&] { return runApp(argc, argv); });
}
