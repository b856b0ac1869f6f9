// The launch on the headless platform: the splash, the start screen's galleries and other-apps
// list, the keys "j" and "s", and screenshots as the window shows them.
#include "app/start_screen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/launcher.h"
#include "app/screenshot.h"
#include "base/files.h"
#include "engine/headless.h"
#include "engine/sdl/capture.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/store.h"
#include "engine/sdl/window.h"
#include "support/silent_segments.h"
#include "support/temp_folder.h"

namespace riff::app {
namespace {

using engine::KeyEvent;

// 09:07:03 on 5 March 2024.
std::tm march5() {
  // The braces zero the fields not set below. tm_year counts from 1900 and tm_mon from 0, so 2 is
  // March. Screenshot names are built from this time, which is why the tests expect
  // "screenshot20243973": 2024, 3, 9, 7, 3, with the day left out.
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  return t;
}

// A list of 12 test entries: "App n" with made-up identifiers; only the odd entries have a web
// page.
nlohmann::json testApps() {
  nlohmann::json apps = nlohmann::json::array();
  for (int n = 1; n <= 12; ++n) {
    const std::string k = std::to_string(n);
    // The identifiers carry the entry's number, so a test can tell from one string which entry was
    // used. Entry 3 gets the apple number "10000" + "3" = "100003" and, being odd, a web page;
    // entry 12 gets an empty web string.
    apps.push_back({{"label", "App " + k},
                    {"google", "test.google.app" + k},
                    {"amazon", "test.amazon.app" + k},
                    {"apple", "10000" + k},
                    {"web", n % 2 == 1 ? "https://example.org/app" + k : ""}});
  }
  // The nested braces make a JSON object with the single key "apps", because the inner pair starts
  // with a string.
  return {{"apps", apps}};
}

// Fixture that runs a real Launcher on headless services. Time moves only when a test calls
// platform.advance, input goes through the stage, and the recorded alerts, store pages and console
// lines are what the tests examine.
class Launch : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    platform.folders = {dir / "resources", dir / "documents", dir / "temp"};
    std::filesystem::create_directories(platform.folders.resources / "startscreen");
    std::filesystem::create_directories(platform.folders.documents);
    // The list has to be in the resources folder before a launch, since the start screen's entries
    // come from it.
    ASSERT_TRUE(writeWholeFile(platform.folders.resources / kOtherAppsFile, testApps().dump()));
    // The picture is plain text, not a PNG, so the screenshot tests can compare a saved file with
    // it byte for byte. LaunchPicture replaces it with a real rendering.
    platform.capture.picture = [] { return std::optional<std::string>("picture of the screen"); };
  }
  void TearDown() override {
    // The launcher holds references to the services and paths set up here, so it is destroyed
    // before the base class tears down its part.
    launcher.reset();
    TempFolderTest::TearDown();
  }

  // Builds a launcher on the fixture's services and starts it. A null store means the recording
  // store of the platform. The assignment constructs the new launcher before it destroys the old
  // one, so tests that launch twice reset the launcher and clear the stage's root first.
  Launcher& launch(const std::string& platformName = "linux", engine::Store* store = nullptr) {
    Options options;
    options.seed = 5;
    options.platform = platformName;
    launcher = std::make_unique<Launcher>(
        LaunchServices{
            {stage, platform.timers, platform.audio, platform.dialogs, console, platform.folders, segments},
            store ? *store : platform.store,
            platform.capture},
        options);
    // The clock is replaced before launch() and reads the fixture's time at each call, so
    // screenshot names do not depend on when the tests run.
    launcher->localTime = [this] { return now; };
    launcher->launch();
    return *launcher;
  }
  // Launches on the desktop and waits out the splash.
  StartScreen& startScreen(engine::Store* store = nullptr) {
    launch("linux", store);
    // 3620 ms is the whole length of the splash; one millisecond less and the start screen does
    // not exist yet.
    platform.advance(3620);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_NE(launcher->startScreen(), nullptr);
    return *launcher->startScreen();
  }

  // The tap is sent to the stage at the button's place and not to the button itself. It therefore
  // also tests that the button is where a finger would find it and that nothing lying over it
  // takes the tap.
  void tap(const engine::Button* button) {
    const engine::Point at = engine::positionInRoot(button->view());
    engine::tap(stage, at.x, at.y);
  }
  // Returns whether the stage reported the key event as handled. The tests rely on this to tell a
  // key that acts on its press, such as "j", from one that acts on its release, such as "back".
  bool key(const std::string& name, KeyEvent::KeyPhase phase = KeyEvent::KeyPhase::down) {
    return stage.handle(KeyEvent{name, phase});
  }
  // Whether the root holds a group of that name.
  bool rootHas(const std::string& name) const {
    // Looks at the root's direct children only; a group nested deeper is not found.
    for (const auto& child : stage.root().children())
      if (child->name == name) return true;
    return false;
  }
  // True only when the four menu buttons are all shown. It is not the opposite of menuHidden: with
  // some shown and some hidden both return false, so a half-switched menu fails whichever of the
  // two a test expects.
  static bool menuShown(StartScreen& s) {
    const auto& b = s.buttons();
    for (const engine::Button* button : {b.start, b.help, b.legal, b.update})
      if (!button->shown()) return false;
    return true;
  }
  static bool menuHidden(StartScreen& s) {
    const auto& b = s.buttons();
    for (const engine::Button* button : {b.start, b.help, b.legal, b.update})
      if (button->shown()) return false;
    return true;
  }

  engine::HeadlessPlatform platform;
  engine::Stage stage;
  RecordingConsole console;
  riff::test::SilentSegments segments;  // never played here
  std::unique_ptr<Launcher> launcher;
  std::tm now = march5();
};

TEST_F(Launch, TheSplashShowsFor3620MillisecondsButNotOnAndroid) {
  launch("linux");
  engine::Group* splash = launcher->splash();
  ASSERT_NE(splash, nullptr);
  ASSERT_EQ(splash->children().size(), 2u);
  // The casts rely on the order of the children: the background is first and the image second. The
  // count asserted above keeps both indexes in range.
  const auto& background = static_cast<const engine::Rect&>(*splash->children()[0]);
  EXPECT_EQ(background.fill, kSplashBackground);
  const auto& image = static_cast<const engine::Image&>(*splash->children()[1]);
  EXPECT_EQ(image.path, "mutewarning.png");
  EXPECT_EQ(std::make_pair(image.width, image.height), std::make_pair(240.f, 335.f));
  EXPECT_EQ(std::make_pair(image.x, image.y), std::make_pair(160.f, 240.f));

  // The two steps pin the limit exactly: at 3619 ms the splash is still there, and at 3620 ms it
  // has gone and the start screen stands in its place.
  platform.advance(3619);
  EXPECT_EQ(launcher->startScreen(), nullptr);
  EXPECT_TRUE(rootHas("splash"));
  platform.advance(1);
  EXPECT_EQ(launcher->splash(), nullptr);
  EXPECT_FALSE(rootHas("splash"));
  ASSERT_NE(launcher->startScreen(), nullptr);
  EXPECT_TRUE(menuShown(*launcher->startScreen()));
  EXPECT_TRUE(launcher->startScreen()->notice().visible);

  launcher.reset();
  stage.root().clear();
  launch("android");
  EXPECT_EQ(launcher->splash(), nullptr);
  ASSERT_NE(launcher->startScreen(), nullptr);
  EXPECT_TRUE(menuShown(*launcher->startScreen()));
  // No timer is left waiting, so on Android the start screen comes straight from launch() and not
  // from a splash of zero length.
  EXPECT_EQ(platform.timers.count(), 0u);
}

TEST_F(Launch, TheStartScreenStandsWhereItsLayoutSays) {
  StartScreen& s = startScreen();
  // Positions are taken in root coordinates, so the checks hold however the buttons are nested in
  // groups.
  const auto at = [](const engine::Button* b) { return engine::positionInRoot(b->view()); };
  const auto& b = s.buttons();
  // W 320 and H 480: the centre is (160, 240).
  EXPECT_EQ(at(b.start).y, 240 - 0.25f * 480);
  // Worked out, Start is at y 120, Help at (80, 288), Legal at x 240, Update at y 408, the page's
  // tap area at y 210, the list's back button at y 430 and the notice at y 470. EXPECT_EQ compares
  // floats exactly, so a layout that rounds differently fails.
  EXPECT_EQ(at(b.help).x, 160 - 0.25f * 320);
  EXPECT_EQ(at(b.legal).x, 160 + 0.25f * 320);
  EXPECT_EQ(at(b.help).y, 240 + 0.1f * 480);
  EXPECT_EQ(at(b.update).y, 240 + 0.35f * 480);
  EXPECT_EQ(at(b.pageTap).y, 0.4375f * 480);
  EXPECT_EQ(at(b.advertBack).y, 480 - 50);
  EXPECT_EQ(s.notice().y, 480 - 10);
  // The entries are 33 apart from y 25, so the twelfth is at 25 + 33 * 11 = 388, still above the
  // back button at 430. They exist from the start but stay hidden until the list is opened.
  for (std::size_t i = 0; i < kOtherAppCount; ++i) {
    EXPECT_EQ(at(b.adverts[i]).y, 25 + 33 * static_cast<float>(i)) << "entry " << i + 1;
    EXPECT_FALSE(b.adverts[i]->shown());
  }
  EXPECT_FALSE(b.pageTap->shown());
  EXPECT_FALSE(b.advertBack->shown());
}

TEST_F(Launch, GalleriesGoForwardPageByPageAndTheirLastTapReturns) {
  StartScreen& s = startScreen();
  struct Case {
    engine::Button* button;
    const char* prefix;
    int pages;
  };
  // Both galleries run on the same start screen without a relaunch, so the second one also shows
  // that the first left its page, counter and menu as they should be for a new gallery.
  for (const Case& c : {Case{s.buttons().help, "help", 3}, Case{s.buttons().legal, "legal", 6}}) {
    SCOPED_TRACE(c.prefix);
    tap(c.button);
    // Each round checks page n and then taps. The tap of the last round has no further page to go
    // to, so it closes the gallery, which the checks after the loop confirm.
    for (int n = 1; n <= c.pages; ++n) {
      ASSERT_NE(s.page(), nullptr);
      EXPECT_EQ(s.page()->path,
                "startscreen/" + std::string(c.prefix) + "gallery" + std::to_string(n) + ".png");
      EXPECT_TRUE(engine::shownInTree(*s.page()));
      EXPECT_EQ(s.pageCounter(), n);
      EXPECT_TRUE(menuHidden(s));
      EXPECT_FALSE(s.notice().visible);
      EXPECT_TRUE(s.buttons().pageTap->shown());
      // The tap area lies over the page, and where Start was it takes the tap.
      EXPECT_TRUE(s.buttons().pageTap->contains(s.page()->x, s.page()->y - 150));
      tap(s.buttons().pageTap);
    }
    EXPECT_EQ(s.page(), nullptr);
    EXPECT_TRUE(menuShown(s));
    EXPECT_TRUE(s.notice().visible);
    EXPECT_FALSE(s.buttons().pageTap->shown());
  }
  // The page tap area covers the place of the menu, so this makes sure that none of the taps went
  // through to Start.
  EXPECT_EQ(launcher->app(), nullptr);
}

// The child of an other-apps entry of that name (its "banner", its "arrow"); null when none.
const engine::Image* entryImage(const engine::Button* entry, const std::string& name) {
  // The cast trusts the name: a child called "banner" or "arrow" has to be an Image.
  for (const auto& child : entry->view().children())
    if (child->name == name) return static_cast<const engine::Image*>(child.get());
  return nullptr;
}

TEST_F(Launch, TheOtherAppsListOpensTheStoreForEachEntryAndGoesBack) {
  struct Case {
    const char* target;
    const char* package;
    const char* arrows;  // entry by entry: ">" an arrow, "." none
  };
  // On the desktop only the odd test entries have a web page; every one has its packages.
  for (const Case& c :
       {Case{"", "test.google.app", ">.>.>.>.>.>."}, Case{"google", "test.google.app", ">>>>>>>>>>>>"},
        Case{"amazon", "test.amazon.app", ">>>>>>>>>>>>"}}) {
    SCOPED_TRACE(c.target);
    launcher.reset();
    stage.root().clear();
    // The platform outlives each launcher, so products recorded for the previous target would
    // otherwise be counted again below.
    platform.store.shown.clear();
    // Set before the launch, so that the entries and their arrows are built for this target. The
    // empty target stands for the desktop.
    platform.store.targetStore = c.target;
    StartScreen& s = startScreen();
    tap(s.buttons().update);
    EXPECT_TRUE(menuHidden(s));
    EXPECT_TRUE(s.notice().visible);
    EXPECT_TRUE(s.buttons().advertBack->shown());
    for (std::size_t i = 0; i < kOtherAppCount; ++i) {
      const engine::Button* entry = s.buttons().adverts[i];
      EXPECT_TRUE(entry->shown());
      const engine::Image* banner = entryImage(entry, "banner");
      ASSERT_NE(banner, nullptr);
      EXPECT_EQ(banner->path, "startscreen/advert" + std::to_string(i + 1) + ".png");
      const engine::Image* arrow = entryImage(entry, "arrow");
      EXPECT_EQ(arrow != nullptr, c.arrows[i] == '>') << "entry " << i + 1;
      if (arrow != nullptr) {
        EXPECT_EQ(arrow->path, "startscreen/advertarrow.png");
        EXPECT_TRUE(engine::shownInTree(*arrow));
      }
    }
    // Indexes 2 and 11 are entries 3 and 12, one with a web page and one without. Entry 12 has no
    // arrow on the desktop, yet its tap still reaches the store, so two products are expected for
    // each target.
    tap(s.buttons().adverts[2]);
    tap(s.buttons().adverts[11]);
    ASSERT_EQ(platform.store.shown.size(), 2u);
    // The package follows the target: "test.amazon.app3" for amazon and "test.google.app3" for
    // both google and the desktop. The other fields are the same in the three cases.
    const engine::StoreProduct third{
        "App 3", "100003", std::string(c.package) + "3", {"amazon", "google"}, "https://example.org/app3"};
    EXPECT_EQ(platform.store.shown[0], third);
    EXPECT_EQ(platform.store.shown[1].androidPackage, std::string(c.package) + "12");
    EXPECT_EQ(platform.store.shown[1].webAddress, "");
    // The list stays open behind the pop-up.
    EXPECT_TRUE(s.buttons().adverts[2]->shown());

    tap(s.buttons().advertBack);
    EXPECT_TRUE(menuShown(s));
    EXPECT_FALSE(s.buttons().advertBack->shown());
    for (const engine::Button* entry : s.buttons().adverts) EXPECT_FALSE(entry->shown());
  }
}

TEST_F(Launch, AnEntryHasAnArrowOnlyWhereItsPlatformHasAPageOfIt) {
  struct Case {
    const char* target;
    OtherApp app;
    bool arrow;
  };
  // An app's fields are label, google, amazon, apple and web, in that order. A named target looks
  // at its own identifier alone, and the empty target at the web page alone; the false rows fill
  // in other fields to show that these do not count.
  const Case cases[] = {
      {"", {"A", "g", "a", "1", "https://example.org"}, true},
      {"", {"A", "g", "a", "1", ""}, false},  // store entries but no web page on the desktop
      {"google", {"A", "g", "", "", ""}, true},
      {"google", {"A", "", "a", "1", "https://example.org"}, false},
      {"amazon", {"A", "", "a", "", ""}, true},
      {"amazon", {"A", "g", "", "1", "https://example.org"}, false},
      {"apple", {"A", "", "", "1", ""}, true},
      {"apple", {"A", "g", "a", "", "https://example.org"}, false},
      {"google", {"A", "", "", "", ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opensSomething(c.app, c.target), c.arrow)
        << c.target << " " << c.app.google << c.app.amazon << c.app.apple << c.app.web;
  }
  // The list the app ships names no other app yet: no entry has an arrow.
  platform.folders.resources = RIFF_TEST_RESOURCES;
  // The folder is changed after SetUp but before the launch, which is when the list is read.
  StartScreen& s = startScreen();
  for (const engine::Button* entry : s.buttons().adverts) EXPECT_EQ(entryImage(entry, "arrow"), nullptr);
  // front() is evaluated only when the expectation fails, that is, when there is at least one
  // line, so an empty console is no problem here.
  EXPECT_TRUE(console.lines.empty()) << console.lines.front();
}

TEST_F(Launch, OnTheDesktopAnEntryOpensItsWebPageOrLogsOneLine) {
  // The real desktop store takes the place of the recording one, with the recording browser behind
  // it, so the test sees which address would be opened.
  engine::sdl::DesktopStore store(platform.browser, console);
  StartScreen& s = startScreen(&store);
  tap(s.buttons().update);
  // Counted after the list is open, so that only lines caused by the two taps matter.
  const std::size_t before = console.lines.size();
  tap(s.buttons().adverts[0]);
  EXPECT_EQ(platform.browser.opened, std::vector<std::string>{"https://example.org/app1"});
  EXPECT_EQ(console.lines.size(), before);
  tap(s.buttons().adverts[1]);
  EXPECT_EQ(platform.browser.opened.size(), 1u);
  ASSERT_EQ(console.lines.size(), before + 1);
  EXPECT_NE(console.lines.back().find("App 2"), std::string::npos) << console.lines.back();
}

TEST_F(Launch, TheKeyJStartsFromAnywhereOnTheStartScreenAndNothingAfterwards) {
  // The start screen in three states: the menu as it opens, the second page of the legal gallery,
  // and the list of other apps.
  const std::function<void(StartScreen&)> ways[] = {
      [](StartScreen&) {},
      [this](StartScreen& s) {
        tap(s.buttons().legal);
        tap(s.buttons().pageTap);
      },
      [this](StartScreen& s) { tap(s.buttons().update); },
  };
  for (const auto& way : ways) {
    launcher.reset();
    stage.root().clear();
    StartScreen& s = startScreen();
    way(s);
    // Only the press starts the main code. A release is left unhandled and changes nothing.
    EXPECT_FALSE(key("j", KeyEvent::KeyPhase::up));
    EXPECT_EQ(launcher->app(), nullptr);
    EXPECT_TRUE(key("j"));
    ASSERT_NE(launcher->app(), nullptr);
    EXPECT_EQ(launcher->startScreen(), nullptr);
    EXPECT_FALSE(rootHas("startscreen"));
    EXPECT_TRUE(launcher->app()->screen().bottomBarGroup().visible);
    EXPECT_TRUE(std::filesystem::exists(platform.folders.documents / "saveTable.json"));

    // Comparing the pointers shows that a second press does not replace the running app with a new
    // one; the key is simply not handled any more.
    const App* app = launcher->app();
    EXPECT_FALSE(key("j"));
    EXPECT_EQ(launcher->app(), app);
  }
}

TEST_F(Launch, TheBackKeyLeavesTheGalleriesAndTheOtherAppsListForTheButtons) {
  struct Way {
    const char* what;
    std::function<void(StartScreen&)> open;
  };
  const Way ways[] = {
      {"help, first page", [this](StartScreen& s) { tap(s.buttons().help); }},
      {"help, last page",
       [this](StartScreen& s) {
         tap(s.buttons().help);
         tap(s.buttons().pageTap);
       }},
      {"legal, fourth page",
       [this](StartScreen& s) {
         tap(s.buttons().legal);
         // Three taps lead from page 1 to page 4, so the back key is also tried in the middle of a
         // gallery.
         for (int n = 1; n < 4; ++n) tap(s.buttons().pageTap);
       }},
      {"more apps", [this](StartScreen& s) { tap(s.buttons().update); }},
  };
  for (const char* name : {"escape", "back"}) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(name) + " on " + way.what);
      launcher.reset();
      stage.root().clear();
      StartScreen& s = startScreen();
      way.open(s);
      ASSERT_TRUE(menuHidden(s));
      // The press is reported as unhandled and leaves the view open; only the release closes it.
      EXPECT_FALSE(key(name));  // it acts on its release
      EXPECT_TRUE(menuHidden(s));
      EXPECT_TRUE(key(name, KeyEvent::KeyPhase::up));
      EXPECT_TRUE(menuShown(s));
      EXPECT_TRUE(s.notice().visible);
      EXPECT_EQ(s.page(), nullptr);
      EXPECT_FALSE(s.buttons().pageTap->shown());
      EXPECT_FALSE(s.buttons().advertBack->shown());
      for (const engine::Button* entry : s.buttons().adverts) EXPECT_FALSE(entry->shown());
      // On the buttons it does nothing; the gallery opens again at its first page.
      EXPECT_FALSE(key(name, KeyEvent::KeyPhase::up));
      EXPECT_TRUE(menuShown(s));
      EXPECT_EQ(launcher->app(), nullptr);
      // Opening help again shows that leaving by the key resets the page count, since otherwise
      // the gallery would go on from where it was left.
      tap(s.buttons().help);
      ASSERT_NE(s.page(), nullptr);
      EXPECT_EQ(s.page()->path, "startscreen/helpgallery1.png");
    }
  }
}

TEST_F(Launch, TheStartButtonHandsOverToTheMainCodeOnce) {
  StartScreen& s = startScreen();
  tap(s.buttons().start);
  ASSERT_NE(launcher->app(), nullptr);
  EXPECT_EQ(launcher->startScreen(), nullptr);
  EXPECT_FALSE(rootHas("startscreen"));
  EXPECT_FALSE(launcher->app()->session().position());
}

TEST_F(Launch, TheKeySSavesNewScreenshotsOnEveryScreenAndNeverReplacesOne) {
  const std::filesystem::path& docs = platform.folders.documents;
  // A file of the name that was there before, and a link at the next name: both stay as they are.
  ASSERT_TRUE(writeWholeFile(docs / "screenshot20243973.png", "older"));
  // The link's target does not exist, so std::filesystem::exists would call this name free, and
  // writing to it would create elsewhere.png. The name has to be refused because the link itself
  // is there.
  std::filesystem::create_symlink(dir / "elsewhere.png", docs / "screenshot20243973-2.png");
  startScreen();

  // The clock stands still, so both pictures want the same base name. The plain name and "-2" are
  // taken, which leaves "-3" for the first and "-4" for the second.
  EXPECT_TRUE(key("s"));
  tap(launcher->startScreen()->buttons().start);  // the main screen
  EXPECT_TRUE(key("s"));
  EXPECT_FALSE(key("s", KeyEvent::KeyPhase::up));

  EXPECT_EQ(readWholeFile(docs / "screenshot20243973.png"), "older");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.png"));
  EXPECT_EQ(readWholeFile(docs / "screenshot20243973-3.png"), "picture of the screen");
  EXPECT_EQ(readWholeFile(docs / "screenshot20243973-4.png"), "picture of the screen");
  EXPECT_EQ(platform.capture.captures, 2);
  ASSERT_EQ(platform.dialogs.alerts.size(), 2u);
  for (const auto& alert : platform.dialogs.alerts) {
    EXPECT_EQ(alert.title, "Success");
    EXPECT_EQ(alert.message, "Screen shot saved");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
  }
}

TEST_F(Launch, AScreenshotThatCannotBeTakenOrWrittenSaysSoAndLeavesNoFile) {
  // A missing folder is made; one under a file cannot be.
  ASSERT_TRUE(writeWholeFile(dir / "a file", ""));
  startScreen();
  launcher->screenshotFolder = dir / "a file" / "screenshots";
  // With no picture function the capture yields nothing, so the first press fails before a file is
  // written. The second has a picture but no possible folder, and the third has both.
  platform.capture.picture = nullptr;
  EXPECT_TRUE(key("s"));
  platform.capture.picture = [] { return std::optional<std::string>("picture"); };
  EXPECT_TRUE(key("s"));
  launcher->screenshotFolder = dir / "made" / "screenshots";
  EXPECT_TRUE(key("s"));

  EXPECT_EQ(readWholeFile(dir / "a file"), "");
  EXPECT_EQ(readWholeFile(dir / "made" / "screenshots" / "screenshot20243973.png"), "picture");
  ASSERT_EQ(platform.dialogs.alerts.size(), 3u);
  for (int i : {0, 1}) EXPECT_EQ(platform.dialogs.alerts[i].title, "Screen shot failed");
  EXPECT_EQ(platform.dialogs.alerts[2].title, "Success");
  EXPECT_NE(platform.dialogs.alerts[0].message.find("captured"), std::string::npos);
  // The end of the message is the system's own text for a path that runs through a regular file.
  EXPECT_EQ(platform.dialogs.alerts[1].message,
            "cannot create the folder " + (dir / "a file" / "screenshots").string() + ": Not a directory");
  ASSERT_GE(console.lines.size(), 2u);
  // The console gets the same text as the alert, after "screenshot: ". It is the last line but
  // one, as one more line follows it.
  EXPECT_EQ(console.lines[console.lines.size() - 2], "screenshot: " + platform.dialogs.alerts[1].message);
}

TEST(ScreenshotName, RunsTheYearMonthHourMinuteAndSecondTogetherWithoutLeadingZeros) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* name;
  };
  // The day is not part of the name, and without leading zeros the numbers run together. In the
  // last two rows 10, 1, 11, 5 and 10, 11, 1, 5 both give "101115", so a name alone does not
  // identify a time; saving relies on the added "-2", "-3" and so on.
  const Case cases[] = {
      {2024, 3, 5, 9, 7, 3, "screenshot20243973"},
      {2026, 12, 31, 23, 59, 59, "screenshot202612235959"},
      {2000, 1, 1, 0, 0, 0, "screenshot20001000"},
      // Two times of one day, and one of another day, that give the same name.
      {2024, 10, 5, 1, 11, 5, "screenshot2024101115"},
      {2024, 10, 6, 11, 1, 5, "screenshot2024101115"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(screenshotName(t), c.name);
  }
}

class OtherAppsFile : public test::TempFolderTest {};

TEST_F(OtherAppsFile, AListThatBreaksARuleGivesEmptyEntriesAndOneLineNamingIt) {
  // A missing file gives the empty list, which serves below as the expected result for each broken
  // one.
  const OtherApps good = loadOtherApps(dir / "none.json", nullConsole());  // all empty
  nlohmann::json eleven = testApps();
  eleven["apps"].erase(0);
  nlohmann::json numberForString = testApps();
  // The messages count entries from 1, so index 4 is reported as entry 5 and index 11 as entry 12.
  numberForString["apps"][4]["apple"] = 12345;
  nlohmann::json noWeb = testApps();
  noWeb["apps"][0].erase("web");
  nlohmann::json emptyLabel = testApps();
  emptyLabel["apps"][11]["label"] = "";
  const struct {
    std::string text;
    const char* said;
  } cases[] = {
      {"", "not valid JSON"},
      {"[1, 2]", "\"apps\""},
      {eleven.dump(), "11 entries"},
      {numberForString.dump(), "entry 5 needs a string \"apple\""},
      {noWeb.dump(), "entry 1 needs a string \"web\""},
      {emptyLabel.dump(), "entry 12 has an empty \"label\""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeWholeFile(dir / "apps.json", c.text));
    RecordingConsole lines;
    // One bad entry empties the whole list and not just its own place. The console is new for each
    // case, so exactly one line must come from this load, naming both the rule and the file.
    EXPECT_EQ(loadOtherApps(dir / "apps.json", lines), good) << c.said;
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find(c.said), std::string::npos) << lines.lines[0];
    EXPECT_NE(lines.lines[0].find("apps.json"), std::string::npos) << lines.lines[0];
  }

  ASSERT_TRUE(writeWholeFile(dir / "apps.json", testApps().dump()));
  RecordingConsole lines;
  const OtherApps apps = loadOtherApps(dir / "apps.json", lines);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(apps[6], (OtherApp{"App 7", "test.google.app7", "test.amazon.app7", "100007",
                               "https://example.org/app7"}));
}

// ---- Pictures: what the screen shows, through SDL's software renderer and a real window.

// The pixels of a PNG file's bytes, as RGBA32.
struct Picture {
  // The bytes are needed only during the constructor, as the pixels are copied into a new surface.
  // If decoding or converting fails, surface stays null, so tests check it before they call at().
  explicit Picture(const std::string& png) {
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* loaded = IMG_LoadPNG_RW(rw);
    // IMG_LoadPNG_RW does not close its source, so it is closed here whether or not the load
    // succeeded.
    SDL_RWclose(rw);
    if (loaded != nullptr) {
      surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Picture() {
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  std::array<int, 3> at(int x, int y) const {
    // A row takes pitch bytes, which may be more than four times the width. RGBA32 puts the bytes
    // in the order red, green, blue, alpha on either byte order, and alpha is dropped. The
    // coordinates are not checked, so they must lie inside the picture.
    const auto* p = static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  SDL_Surface* surface = nullptr;
};

class LaunchPicture : public Launch {
 protected:
  // SDL reads the driver's name when its video part starts, so it is set before the first test.
  // The dummy driver needs no display.
  static void SetUpTestSuite() { SDL_setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void SetUp() override {
    Launch::SetUp();
    platform.folders.resources = RIFF_TEST_RESOURCES;
    // The headless screen: the stage drawn by the software renderer, as a 320 x 480 window.
    platform.capture.picture = [this]() -> std::optional<std::string> {
      // Drawn anew from the stage at each capture, so a screenshot shows the screen as it is when
      // the key is pressed. A failed rendering is passed on as no picture.
      engine::sdl::SurfacePtr surface =
          engine::sdl::renderToSurface(stage.root(), 320, 480, RIFF_TEST_RESOURCES, kBackground);
      if (!surface) return std::nullopt;
      return engine::sdl::encodePng(*surface);
    };
  }
};

TEST_F(LaunchPicture, AScreenshotOfTheStartScreenShowsItsButtonsAndTheNotice) {
  startScreen();
  EXPECT_TRUE(key("s"));
  const std::optional<std::string> file =
      readWholeFile(platform.folders.documents / "screenshot20243973.png");
  ASSERT_TRUE(file);
  const Picture picture(*file);
  ASSERT_NE(picture.surface, nullptr) << IMG_GetError();
  ASSERT_EQ(std::make_pair(picture.surface->w, picture.surface->h), std::make_pair(320, 480));
  // The grey of the screen in a corner; the gold plectrum of Start above the centre; the white
  // ring of Help; light lettering in the notice line.
  EXPECT_EQ(picture.at(2, 2), (std::array<int, 3>{51, 51, 51}));
  // Start's centre is at y 120, so this point is 30 above it, on the plectrum. The bounds are
  // loose, as the exact shade depends on scaling and blending.
  const auto gold = picture.at(160, 90);
  EXPECT_GT(gold[0], 230);
  EXPECT_GT(gold[1], 160);
  EXPECT_LT(gold[2], 120);
  int light = 0;
  // Counts the columns from 40 to 279 on the notice's middle row that are clearly brighter than
  // the background's 51. More than 20 of 240 shows lettering without depending on the exact shapes
  // of the letters.
  for (int x = 40; x < 280; ++x) light += picture.at(x, 470)[0] > 100;
  EXPECT_GT(light, 20);
  EXPECT_GT(picture.at(80 - 24, 279)[0], 220);  // the left of Help's ring
}

TEST_F(LaunchPicture, AGalleryPageShowsItsText) {
  StartScreen& s = startScreen();
  tap(s.buttons().legal);
  EXPECT_TRUE(key("s"));
  const Picture picture(*readWholeFile(platform.folders.documents / "screenshot20243973.png"));
  ASSERT_NE(picture.surface, nullptr);
  // The page's paper under its title bar, with dark letters on it.
  const int left = 160 - 277 / 2, top = static_cast<int>(0.4375f * 480) - 402 / 2;
  int paper = 0, ink = 0;
  // The area runs over 320 rows and 249 columns, inside the page's edges. Values from 110 to 235
  // count as neither paper nor ink, which leaves out the smoothed edges of the letters.
  for (int y = top + 50; y < top + 370; ++y)
    for (int x = left + 14; x < left + 263; ++x) {
      const auto p = picture.at(x, y);
      paper += p[0] > 235;
      ink += p[0] < 110;
    }
  // Of the 79680 pixels more than 39840 must be paper and more than 3187 ink, so neither a blank
  // page nor a dark one passes.
  EXPECT_GT(paper, 249 * 320 / 2);
  EXPECT_GT(ink, 249 * 320 / 25);
}

TEST(WindowCapture, IsWhatTheWindowShowsAtItsPixelSize) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  engine::sdl::WindowOptions options;
  options.width = 200;  // wider than 320 x 480: letterbox bars left and right
  options.height = 480;
  options.software = true;
  options.background = engine::kBlack;
  engine::sdl::Window window(options);
  engine::Group root;
  engine::Rect& red = root.add<engine::Rect>(320, 240);
  // Positions are centres, so this rectangle covers the upper half of the 320 x 480 stage, from y
  // 0 to 240, and leaves the lower half to the background.
  red.x = 160;
  red.y = 120;
  red.fill = engine::kRed;
  window.present(root);

  engine::sdl::WindowCapture capture(window, root, engine::kBlack);
  const std::optional<std::string> png = capture.capturePng();
  ASSERT_TRUE(png);
  const Picture picture(*png);
  ASSERT_NE(picture.surface, nullptr);
  int width = 0, height = 0;
  // The expected size is asked of the renderer and not taken from the options, because a window's
  // size in pixels can differ from the size it was created with.
  SDL_GetRendererOutputSize(window.sdlRenderer(), &width, &height);
  ASSERT_EQ(std::make_pair(picture.surface->w, picture.surface->h), std::make_pair(width, height));
  const engine::sdl::Letterbox& box = window.letterbox();
  // Stage points are turned into pixels by the window's own letterbox, so the test need not know
  // the scale or the bars. Y 60 lies in the red half and y 400 below it.
  const SDL_FPoint top = box.toPixels(160, 60), bottom = box.toPixels(160, 400);
  EXPECT_EQ(picture.at(static_cast<int>(top.x), static_cast<int>(top.y)), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(picture.at(static_cast<int>(bottom.x), static_cast<int>(bottom.y)),
            (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace riff::app
