/*
 * Takes the program from launch to the running app in stages: a timed splash or none, then the
 * start screen, then the main code, each stage dropped before the next is made. The splash timer
 * and the start screen's onStart callback drive the steps. One key handler, added with the start
 * screen, serves both it and the app, and tells them apart by whether startScreen_ is set. The
 * visible area is kept in options_, from which later stages take theirs.
 */
#include "app/launcher.h"

#include <system_error>
#include <utility>

#include "app/screenshot.h"

namespace riff::app {

namespace {

std::tm systemLocalTime() {
  // localtime_r() fills a struct of the caller's own, where localtime() would hand back shared
  // storage.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

Launcher::Launcher(LaunchServices services, Options options)
    : localTime(systemLocalTime),
      screenshotFolder(services.app.folders.documents),
      services_(services),
      options_(std::move(options)) {}

Launcher::~Launcher() {
  // The timer's callback and the key handler capture this, so both are taken back before what they
  // use goes.
  services_.app.timers.cancel(splashTimer_);
  services_.app.stage.removeKeyHandler(keys_);
  startScreen_.reset();
  app_.reset();
  if (splash_ != nullptr) services_.app.stage.root().remove(*splash_);
}

void Launcher::launch() {
  if (launched_) return;
  launched_ = true;
  if (options_.platform == "android") {
    showStartScreen();
    return;
  }
  splash_ = &services_.app.stage.root().add<engine::Group>();
  splash_->name = "splash";
  splashBackground_ = &splash_->add<engine::Rect>(0, 0);
  splashBackground_->fill = kSplashBackground;
  placeSplash();
  // In the middle of the content area.
  engine::Image& image = splash_->add<engine::Image>("mutewarning.png", kSplashWidth, kSplashHeight);
  image.x = 160;
  image.y = 240;
  splashTimer_ = services_.app.timers.after(kSplashMs, [this] {
    // The timer has fired, so the destructor is left no spent ID to cancel. The splash pointers
    // are cleared too, as setVisibleArea() goes by splash_.
    splashTimer_ = 0;
    services_.app.stage.root().remove(*splash_);
    splash_ = nullptr;
    splashBackground_ = nullptr;
    showStartScreen();
  });
}

void Launcher::placeSplash() {
  // The background covers the whole visible area.
  const VisibleArea& area = options_.area;
  splashBackground_->width = area.width;
  splashBackground_->height = area.height;
  splashBackground_->x = area.left + area.width / 2;
  splashBackground_->y = area.top + area.height / 2;
}

void Launcher::setVisibleArea(const VisibleArea& area) {
  options_.area = area;
  if (splash_ != nullptr) placeSplash();
  if (startScreen_) startScreen_->setVisibleArea(area);
  if (app_) app_->setVisibleArea(area);
}

void Launcher::showStartScreen() {
  // The keys stay for the app's life, the start screen's "j" only while it shows.
  keys_ = services_.app.stage.addKeyHandler([this](const engine::KeyEvent& event) { return onKey(event); });
  startScreen_ = std::make_unique<StartScreen>(
      services_.app.stage, options_.area,
      loadOtherApps(services_.app.folders.resources / kOtherAppsFile, services_.app.console),
      services_.store);
  startScreen_->onStart = [this] { startMainCode(); };
}

void Launcher::startMainCode() {
  startScreen_.reset();
  app_ = std::make_unique<App>(services_.app, options_);
  app_->start();
}

bool Launcher::onKey(const engine::KeyEvent& event) {
  // The back key acts on its release, as the app's does.
  if ((event.keyName == "escape" || event.keyName == "back") && startScreen_) {
    // While the start screen shows, these keys end here in every phase: a press gives false, and a
    // release gives what backKey() answers.
    return event.phase == engine::KeyEvent::KeyPhase::up && startScreen_->backKey();
  }
  if (event.phase != engine::KeyEvent::KeyPhase::down) return false;
  // Ctrl+S is the app's Export, not a screenshot.
  if (event.keyName == "s" && !event.shortcut) {
    takeScreenshot();
    return true;
  }
  if (event.keyName == "j" && startScreen_) {
    startScreen_->startButtonReleaseCode();
    return true;
  }
  return false;
}

void Launcher::takeScreenshot() {
  const auto failed = [this](const std::string& why) {
    services_.app.console.line("screenshot: " + why);
    services_.app.dialogs.alert("Screen shot failed", why, {"OK"}, {});
  };
  const std::optional<std::string> png = services_.capture.capturePng();
  if (!png) return failed("the screen could not be captured");
  std::error_code ec;
  // A folder that is there already is no error, and with ec a failure is reported below instead of
  // thrown.
  std::filesystem::create_directories(screenshotFolder, ec);
  if (ec) return failed("cannot create the folder " + screenshotFolder.string() + ": " + ec.message());
  const NewFile saved = saveAsNewPng(screenshotFolder, screenshotName(localTime()), *png);
  // An empty path is the sign of a failed save, with the reason in error.
  if (saved.path.empty()) return failed(saved.error);
  services_.app.console.line("screenshot: saved " + saved.path.string());
  services_.app.dialogs.alert("Success", "Screen shot saved", {"OK"}, {});
}

}  // namespace riff::app
