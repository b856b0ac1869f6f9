// The launch of the app: the splash (except on Android), the start screen, and on Start the
// main code. Also the key that saves a screenshot on every screen, and the start screen's keys:
// "j" for Start and the back key (Escape) that leaves its galleries and other-apps list.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/app.h"
#include "app/start_screen.h"
#include "base/console.h"
#include "engine/platform.h"
#include "engine/scene.h"
#include "engine/timers.h"
#include "engine/widgets.h"

namespace riff::app {

// What the launch uses of the platform: the app's services and the start screen's. All outlive
// the launcher.
struct LaunchServices {
  Services app;
  engine::Store& store;
  engine::ScreenCapture& capture;
};

// How long the splash shows, and on what.
inline constexpr double kSplashMs = 3620;
inline constexpr engine::Colour kSplashBackground{0.97f, 0.93f, 0.86f, 1};
inline constexpr float kSplashWidth = 240, kSplashHeight = 335;

class Launcher {
 public:
  // `options` are those of the app; their platform name decides about the splash.
  Launcher(LaunchServices services, Options options);
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Shows the splash "mutewarning.png" for kSplashMs and then the start screen, or on Android
  // the start screen at once. Call once.
  void launch();

  // Lays out what shows for another visible area (the window was resized): the splash, the
  // start screen or the app; what comes later is laid out for it too.
  void setVisibleArea(const VisibleArea& area);

  // The splash while it shows; null before and after.
  engine::Group* splash() const { return splash_; }
  // The start screen while it shows; null before and after.
  StartScreen* startScreen() const { return startScreen_.get(); }
  // The app once Start has run its main code; null before.
  App* app() const { return app_.get(); }

  // Saves a picture of the screen as a new PNG file in screenshotFolder (made when missing),
  // named by screenshotName() of localTime() (with a counter when the name is taken), and shows
  // the alert "Success" / "Screen shot saved" / "OK". When the picture, the folder or the file
  // fails, a console line and an alert say so instead.
  void takeScreenshot();

  // The local time that names screenshots: the system's by default.
  std::function<std::tm()> localTime;
  // Where screenshots go: the app's documents folder by default; the user's documents folder
  // on the desktop.
  std::filesystem::path screenshotFolder;

 private:
  void showStartScreen();
  void placeSplash();
  void startMainCode();
  bool onKey(const engine::KeyEvent& event);

  LaunchServices services_;
  Options options_;
  engine::Group* splash_ = nullptr;
  engine::Rect* splashBackground_ = nullptr;
  engine::TimerId splashTimer_ = 0;
  std::unique_ptr<StartScreen> startScreen_;
  std::unique_ptr<App> app_;
  engine::KeyHandlerId keys_ = 0;
  bool launched_ = false;
};

}  // namespace riff::app
