// An app on the headless platform for the app's tests: documents in the test's folder, silent
// segment recordings, taps on controls, and lookups of what is drawn.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/files.h"
#include "engine/alerts.h"
#include "engine/headless.h"
#include "instrument/segment.h"
#include "render/practice_sounds.h"
#include "support/silent_segments.h"
#include "support/temp_folder.h"

namespace riff::app::test {

using riff::test::SilentSegments;

class AppTest : public riff::test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    platform.folders = {dir / "resources", dir / "documents", dir / "temp"};
    std::filesystem::create_directories(platform.folders.documents);
    // No sample set and no SoundFont: practice takes of silence, as long as the riff.
    practiceSounds = std::make_unique<PracticeSounds>(dir / "no sample set", dir / "segment cache",
                                                      std::nullopt, nullConsole());
  }
  void TearDown() override {
    app.reset();  // before the stage it registered with
    windowAlerts.reset();
    platform.background.waitUntilIdle(std::chrono::seconds(30));  // its works use the practice sounds
    stage.reset();
    TempFolderTest::TearDown();
  }

  // Launches a fresh app (a later launch when one ran before in this test).
  App& launch(std::string platformName = "linux", std::uint64_t seed = 7) {
    app.reset();
    windowAlerts.reset();
    Options options;
    options.seed = seed;
    options.platform = std::move(platformName);
    stage = std::make_unique<engine::Stage>();
    engine::Dialogs* dialogs = &platform.dialogs;
    if (alertsInWindow) {
      windowAlerts = std::make_unique<engine::WindowAlerts>(
          *stage, platform.timers, engine::Box{0, 0, 320, 480}, [this] { quitAsked = true; });
      dialogs = windowAlerts.get();
    }
    Services services{*stage, platform.timers, platform.audio, *dialogs, console, platform.folders, segments};
    services.objects = objects;
    services.browser = &platform.browser;
    services.clipboard = &platform.clipboard;
    services.namesFile = dir / "config" / "favourite-names.json";
    services.practice = practiceSounds.get();
    services.background = &platform.background;
    services.tuningSounds = tuningSounds;
    services.settingsFile = dir / "config" / "settings.json";
    app = std::make_unique<App>(services, options);
    app->start();
    return *app;
  }

  // Taps the centre of a tap area.
  void tap(engine::Button* button) {
    const engine::Point at = engine::positionInRoot(button->view());
    engine::tap(*stage, at.x, at.y);
  }
  // Presses and releases a key, with the shortcut modifier (Ctrl) held when `shortcut`; returns
  // whether the press was used.
  bool key(const std::string& name, bool shortcut = false) {
    const bool used = stage->handle(engine::KeyEvent{name, engine::KeyEvent::KeyPhase::down, shortcut});
    stage->handle(engine::KeyEvent{name, engine::KeyEvent::KeyPhase::up, shortcut});
    return used;
  }

  nlohmann::json savedFile() const {
    return nlohmann::json::parse(*readWholeFile(platform.folders.documents / "saveTable.json"));
  }

  // Whether an image of this file, or a text of this value, is drawn: visible with every group
  // above it.
  bool imageShown(const std::string& path) const { return shown(stage->root(), &path, nullptr); }
  bool textShown(const std::string& text) const { return shown(stage->root(), nullptr, &text); }

  engine::HeadlessPlatform platform;
  // With alertsInWindow the app's alerts are drawn on the stage (windowAlerts, made at each
  // launch), as on the desktop, instead of answered from platform.dialogs' script; quitAsked
  // tells whether one asked to close the app.
  bool alertsInWindow = false;
  std::unique_ptr<engine::WindowAlerts> windowAlerts;
  bool quitAsked = false;
  RecordingConsole console;
  SilentSegments segments;
  std::unique_ptr<PracticeSounds> practiceSounds;
  share::ObjectStore* objects = nullptr;  // Share's store, for the tests that share
  TuningSounds* tuningSounds = nullptr;   // the other tunings' sound, for the tests of tunings
  std::unique_ptr<engine::Stage> stage;
  std::unique_ptr<App> app;

 private:
  static bool shown(const engine::Group& group, const std::string* path, const std::string* text) {
    if (!group.visible) return false;
    for (const auto& child : group.children()) {
      if (!child->visible) continue;
      if (const auto* g = dynamic_cast<const engine::Group*>(child.get())) {
        if (shown(*g, path, text)) return true;
      } else if (const auto* i = dynamic_cast<const engine::Image*>(child.get())) {
        if (path != nullptr && i->path == *path) return true;
      } else if (const auto* t = dynamic_cast<const engine::Text*>(child.get())) {
        if (text != nullptr && t->text == *text) return true;
      }
    }
    return false;
  }
};

}  // namespace riff::app::test
