// The app: its records, the start-up of its main code, and what the main screen's controls do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/controls.h"
#include "app/main_screen.h"
#include "app/records.h"
#include "app/saved_state.h"
#include "base/console.h"
#include "engine/platform.h"
#include "engine/timers.h"
#include "engine/widgets.h"
#include "generator/generator.h"

namespace riff::app {

// What the app uses of the platform; all outlive the app.
struct Services {
  engine::Stage& stage;
  engine::Timers& timers;
  engine::Audio& audio;
  engine::Dialogs& dialogs;
  Console& console;
  engine::Folders folders;
};

struct Options {
  std::uint64_t seed = 0;          // the random generator's seed (the clock's seconds in the app)
  std::string platform = "linux";  // the name compared with "android"
  VisibleArea area;
};

// The delay between showing the busy overlay and running a long step, so that the screen
// shows the overlay before the event thread is busy.
inline constexpr double kDeferMs = 100;

class App {
 public:
  App(Services services, Options options);
  ~App();

  // The main code: records, saved state, screens, and four empty staves.
  void start();

  // Create: shows the busy overlay, disables the controls and composes a riff 100 ms later.
  void createListener();
  // The create step itself.
  void createMusic();

  // Shows the Advanced or favourites page in place of the main screen; playback goes on.
  void openPage(const std::string& page);
  // Back to the main screen from a page: playback stops.
  void leavePage();

  const Status& status() const { return status_; }
  const Notes& notes() const { return notes_; }
  const MusicVars& musicVars() const { return musicVars_; }
  const SavedState& saveTable() const { return saveTable_; }
  MainScreen& screen() { return *screen_; }
  const Generator& generator() const { return generator_; }

  // A riff's identity: local date and time as "%x_%X", "_", and a whole number 1 to 1000000.
  std::string newRiffId();

 private:
  ControlContext controlContext() const;
  void showPlayButton();

  Services services_;
  Options options_;
  Random rng_;
  Generator generator_;
  Strings strings_;
  Status status_;
  Notes notes_;
  MusicVars musicVars_;
  SavedStateStore store_;
  SavedState saveTable_;
  PerSlider<int> sliderValues_{50, 50, 50, 50, 50};  // the sliders' current values
  std::unique_ptr<MainScreen> screen_;
};

}  // namespace riff::app
