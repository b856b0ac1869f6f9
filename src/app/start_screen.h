// The start screen: Start, the Help and Legal galleries, and the list of the maker's other apps
// that opens their pages in the store.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "base/console.h"
#include "engine/platform.h"
#include "engine/widgets.h"

namespace riff::app {

// One of the maker's other apps. An empty identifier means the app is not in that store; an
// empty web address means it has no page for the desktop.
struct OtherApp {
  std::string label;   // what its banner says
  std::string google;  // Android package name in the Google store
  std::string amazon;  // Android package name in the Amazon store
  std::string apple;   // Apple store identifier
  std::string web;     // web page, opened on the desktop

  bool operator==(const OtherApp&) const = default;
};

inline constexpr std::size_t kOtherAppCount = 12;
using OtherApps = std::array<OtherApp, kOtherAppCount>;

// Whether a tap on the entry shows anything in the store the build is made for (`storeTarget`,
// as Store::target() names it): its Apple identifier for "apple", its package for "google" and
// "amazon", else (the desktop) its web page. An entry that does not has no arrow.
bool opensSomething(const OtherApp& app, const std::string& storeTarget);

// Where the list is kept, in the resource folder.
inline constexpr const char* kOtherAppsFile = "startscreen/other_apps.json";

// Reads the other-apps list: a JSON object whose "apps" is an array of exactly 12 objects, each
// with the strings "label" (not empty), "google", "amazon", "apple" and "web"; other keys are
// ignored. A file that cannot be read or breaks these rules gets one console line naming the
// file and the rule, and gives 12 empty entries (their banners still show; a tap opens nothing).
OtherApps loadOtherApps(const std::filesystem::path& file, Console& console);

// A gallery: pages "startscreen/" + prefix + "gallery" + n + ".png", n from 1 to pages.
struct Gallery {
  const char* prefix;
  int pages;
};
inline constexpr Gallery kHelpGallery{"help", 3};
inline constexpr Gallery kLegalGallery{"legal", 6};

// The screen's objects, in a group at the front of the stage's root. Destroying it removes them
// all.
class StartScreen {
 public:
  // `store` must outlive the screen.
  StartScreen(engine::Stage& stage, const VisibleArea& area, OtherApps apps, engine::Store& store);
  ~StartScreen();
  StartScreen(const StartScreen&) = delete;
  StartScreen& operator=(const StartScreen&) = delete;

  // Places everything for another visible area (the window was resized); what is shown, the
  // gallery page among it, stays shown.
  void setVisibleArea(const VisibleArea& area);

  // Called once by Start to hand over to the main code. It may destroy the screen.
  std::function<void()> onStart;

  // The touch handlers (each acts on a release).
  void startButtonRelease() { startButtonReleaseCode(); }
  void helpButtonRelease() { runGallery(kHelpGallery.pages, kHelpGallery.prefix); }
  void legalButtonRelease() { runGallery(kLegalGallery.pages, kLegalGallery.prefix); }
  void updateButtonRelease();
  void advertBackButtonRelease();
  void forwardButtonRelease();
  // An other-apps entry, numbered from 1: shows its page in the store; the list stays open.
  void advertbuttonpressed(std::size_t entry);
  // The back key (Escape on the desktop): closes the gallery or the other-apps list that is
  // open and shows the buttons again, as their last tap and Back do. Returns whether it did;
  // on the buttons it does nothing.
  bool backKey();

  // Start, from the button or the key "j": hides everything and calls onStart, once. Nothing of
  // the screen is used after onStart.
  void startButtonReleaseCode();
  // Opens a gallery at its first page in place of the buttons.
  void runGallery(int pages, const std::string& prefix);
  // Closes the gallery (its page goes) and shows the buttons again.
  void exitGallery();

  // For the launcher and the tests.
  struct Buttons {
    engine::Button *start, *help, *legal, *update, *pageTap, *advertBack;
    std::array<engine::Button*, kOtherAppCount> adverts;
  };
  const Buttons& buttons() const { return buttons_; }
  engine::Group& group() { return *group_; }
  engine::Image& notice() { return *notice_; }
  // The gallery page on show; null when none is.
  engine::Image* page() const { return page_; }
  int pageCounter() const { return pageCounter_; }
  bool started() const { return started_; }

 private:
  engine::Button& button(const char* face, const char* pressedFace, const char* image, float width,
                         float height, void (StartScreen::*handler)());
  void showMenu(bool shown);
  void showAdverts(bool shown);

  engine::Stage& stage_;
  engine::Store& store_;
  OtherApps apps_;
  engine::Group* group_;
  engine::Rect* background_;
  engine::Group* pageHolder_;
  engine::Image* notice_ = nullptr;
  engine::Image* page_ = nullptr;
  std::vector<std::unique_ptr<engine::Button>> owned_;
  Buttons buttons_{};
  float pageX_ = 0, pageY_ = 0;
  int pageCounter_ = 0;
  int galleryPages_ = 0;
  std::string galleryPrefix_;
  bool started_ = false;
};

}  // namespace riff::app
