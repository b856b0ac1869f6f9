/*
 * Reads a list of app entries from a JSON file and builds a screen with a button menu, a paged
 * image gallery and a column of app banners. The list is checked in full before the constructor
 * uses it to decide which banners get an arrow. All objects are built once and hang in one group;
 * switching between menu, gallery and banners only toggles visibility, except that each gallery
 * page is created on demand. Positions come from setVisibleArea() alone, so it runs at the end of
 * construction and again on a resize. Taps arrive through onRelease callbacks that point back at
 * the screen.
 */
#include "app/start_screen.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "app/screen_style.h"
#include "base/files.h"

namespace riff::app {

using engine::Button;
using engine::Group;
using engine::Image;

// ---- The other-apps list

namespace {

// What is wrong with the list, or an empty text when nothing is.
std::string readOtherApps(const nlohmann::json& file, OtherApps& apps) {
  // The key is tested before it is read because operator[] on a const JSON object must not be
  // given a missing key.
  if (!file.is_object() || !file.contains("apps")) return "needs an object with an array \"apps\"";
  const nlohmann::json& list = file["apps"];
  if (!list.is_array()) return "\"apps\" is not an array";
  // The exact count also guards the unchecked list[i] below.
  if (list.size() != kOtherAppCount) {
    return "\"apps\" has " + std::to_string(list.size()) + " entries, it needs " +
           std::to_string(kOtherAppCount);
  }
  // Entries are written straight into apps, so an error in a later entry leaves the earlier ones
  // filled. The caller must drop the array when a text comes back.
  for (std::size_t i = 0; i < kOtherAppCount; ++i) {
    const nlohmann::json& entry = list[i];
    const std::string where = "entry " + std::to_string(i + 1);
    if (!entry.is_object()) return where + " is not an object";
    OtherApp& app = apps[i];
    for (auto [key, field] :
         {std::pair{"label", &app.label}, std::pair{"google", &app.google}, std::pair{"amazon", &app.amazon},
          std::pair{"apple", &app.apple}, std::pair{"web", &app.web}}) {
      // An empty string passes here, while a missing key, a number or a JSON null is refused.
      if (!entry.contains(key) || !entry[key].is_string()) {
        return where + " needs a string \"" + key + "\" (empty when there is none)";
      }
      *field = entry[key].get<std::string>();
    }
    if (app.label.empty()) return where + " has an empty \"label\"";
  }
  return {};
}

}  // namespace

OtherApps loadOtherApps(const std::filesystem::path& file, Console& console) {
  const auto fail = [&](const std::string& why) {
    console.line("other apps: " + file.string() + ": " + why + "; the list opens nothing");
    return OtherApps{};
  };
  const std::optional<std::string> text = readWholeFile(file);
  if (!text) return fail("cannot be read");
  // The last argument turns exceptions off, so bad syntax gives a discarded value, which is tested
  // next.
  const nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
  if (parsed.is_discarded()) return fail("is not valid JSON");
  OtherApps apps;
  const std::string error = readOtherApps(parsed, apps);
  if (!error.empty()) return fail(error);
  return apps;
}

// Any target other than the three names falls through to the web page, so a new store needs its
// own line here.
bool opensSomething(const OtherApp& app, const std::string& storeTarget) {
  if (storeTarget == "apple") return !app.apple.empty();
  if (storeTarget == "google") return !app.google.empty();
  if (storeTarget == "amazon") return !app.amazon.empty();
  return !app.web.empty();
}

// ---- Layout

namespace {

// Sizes in content units.
constexpr float kStartWidth = 262, kStartHeight = 224;
constexpr float kGalleryButtonSize = 99;
constexpr float kUpdateWidth = 260, kUpdateHeight = 65;
constexpr float kPageWidth = 277, kPageHeight = 402;
constexpr float kAdvertWidth = 259, kAdvertHeight = 32;
constexpr float kAdvertBackWidth = 152, kAdvertBackHeight = 54;
// The arrow of an entry that opens something: its size, and its centre right of the entry's.
constexpr float kArrowWidth = 12, kArrowHeight = 16, kArrowX = 116.5f;
constexpr float kNoticeWidth = 252, kNoticeHeight = 13;
// The other-apps column: its first row's centre below the top, and the distance between rows.
constexpr float kFirstAdvertY = 25, kAdvertRowGap = 33;

// For example, prefix "help" and page 2 give "startscreen/helpgallery2.png".
std::string pageFile(const std::string& prefix, int page) {
  return "startscreen/" + prefix + "gallery" + std::to_string(page) + ".png";
}

}  // namespace

// Creation order sets what lies in front, so the background is added first. The list has been
// moved into apps_ by the time the body runs; read it there, not from the parameter.
StartScreen::StartScreen(engine::Stage& stage, const VisibleArea& area, OtherApps apps, engine::Store& store)
    : stage_(stage), store_(store), apps_(std::move(apps)) {
  group_ = &stage.root().add<Group>();
  group_->name = "startscreen";
  background_ = &group_->add<engine::Rect>(0, 0);
  background_->fill = kBackground;
  background_->name = "background";

  // The other-apps entries first: hidden until Update.
  for (std::size_t i = 0; i < kOtherAppCount; ++i) {
    auto entry = std::make_unique<Button>(stage, *group_, 0, 0,
                                          engine::ImageLook{"startscreen/advert.png", kAdvertWidth,
                                                            kAdvertHeight, "startscreen/advertover.png"});
    Image& banner = entry->view().add<Image>("startscreen/advert" + std::to_string(i + 1) + ".png",
                                             kAdvertWidth, kAdvertHeight);
    banner.name = "banner";
    if (opensSomething(apps_[i], store_.target())) {
      Image& arrow = entry->view().add<Image>("startscreen/advertarrow.png", kArrowWidth, kArrowHeight);
      arrow.name = "arrow";
      arrow.x = kArrowX;
    }
    // The number is captured by value because i is gone when the tap comes; it starts at 1, as
    // advertbuttonpressed() expects.
    entry->onRelease = [this, n = i + 1] { advertbuttonpressed(n); };
    entry->view().visible = false;
    entry->view().name = "advert" + std::to_string(i + 1);
    // The plain pointer stays valid after the move below: only ownership passes to owned_, the
    // button itself stays put.
    buttons_.adverts[i] = entry.get();
    owned_.push_back(std::move(entry));
  }

  buttons_.start =
      &button("startscreen/startbuttonwidgetover.png", "startscreen/startbuttonwidget.png",
              "startscreen/startbutton.png", kStartWidth, kStartHeight, &StartScreen::startButtonRelease);
  buttons_.help = &button("startscreen/helpgallerywidgetblank.png", "startscreen/helpgallerywidget.png",
                          "startscreen/helpgallery.png", kGalleryButtonSize, kGalleryButtonSize,
                          &StartScreen::helpButtonRelease);
  buttons_.legal = &button("startscreen/helpgallerywidgetblank.png", "startscreen/helpgallerywidget.png",
                           "startscreen/legalgallery.png", kGalleryButtonSize, kGalleryButtonSize,
                           &StartScreen::legalButtonRelease);
  buttons_.update =
      &button("startscreen/updateblank.png", "startscreen/updategrey.png", "startscreen/update.png",
              kUpdateWidth, kUpdateHeight, &StartScreen::updateButtonRelease);

  // The gallery page goes in its holder, behind the tap area that covers it.
  pageHolder_ = &group_->add<Group>();
  pageHolder_->name = "gallery page";
  // The null image means button() lays no picture over the face.
  buttons_.pageTap = &button("startscreen/blankbutton.png", "", nullptr, kPageWidth, kPageHeight,
                             &StartScreen::forwardButtonRelease);
  buttons_.pageTap->view().visible = false;

  buttons_.advertBack = &button("startscreen/advertbackblank.png", "startscreen/advertbackgrey.png",
                                "startscreen/advertback.png", kAdvertBackWidth, kAdvertBackHeight,
                                &StartScreen::advertBackButtonRelease);
  buttons_.advertBack->view().visible = false;

  notice_ = &group_->add<Image>("startscreen/notice.png", kNoticeWidth, kNoticeHeight);
  notice_->name = "notice";
  // Must come last: it dereferences the background, the notice and every button. page_ is still
  // null and is skipped.
  setVisibleArea(area);
}

// Coordinates are centres, with y growing downwards. For an area 320 by 480 at the origin, Start
// stands at (160, 120), Help at (80, 288), Legal at (240, 288), Update at (160, 408) and the
// gallery page at (160, 210).
void StartScreen::setVisibleArea(const VisibleArea& area) {
  const float W = area.width, H = area.height;
  const float centreX = area.left + W / 2, centreY = area.top + H / 2;
  const float top = area.top, bottom = area.top + H;
  const auto place = [](engine::DisplayObject& object, float x, float y) {
    object.x = x;
    object.y = y;
  };
  background_->width = W;
  background_->height = H;
  place(*background_, centreX, centreY);
  for (std::size_t i = 0; i < kOtherAppCount; ++i) {
    place(buttons_.adverts[i]->view(), centreX, top + kFirstAdvertY + kAdvertRowGap * static_cast<float>(i));
  }
  place(buttons_.start->view(), centreX, centreY - 0.25f * H);
  place(buttons_.help->view(), centreX - 0.25f * W, centreY + 0.1f * H);
  place(buttons_.legal->view(), centreX + 0.25f * W, centreY + 0.1f * H);
  place(buttons_.update->view(), centreX, centreY + 0.35f * H);
  // Kept in members because later gallery pages are created between calls and need the same place.
  pageX_ = centreX;
  pageY_ = top + 0.4375f * H;
  place(buttons_.pageTap->view(), pageX_, pageY_);
  if (page_ != nullptr) place(*page_, pageX_, pageY_);
  place(buttons_.advertBack->view(), centreX, bottom - 50);
  place(*notice_, centreX, bottom - 10);
}

// The buttons were built on the group, so they go first, while it still exists.
StartScreen::~StartScreen() {
  owned_.clear();
  stage_.root().remove(*group_);
}

// The result is owned by owned_ and lives as long as the screen. The callback holds this, so the
// screen must stay at one address.
Button& StartScreen::button(const char* face, const char* pressedFace, const char* image, float width,
                            float height, void (StartScreen::*handler)()) {
  // Placed by setVisibleArea().
  auto made =
      std::make_unique<Button>(stage_, *group_, 0, 0, engine::ImageLook{face, width, height, pressedFace});
  if (image != nullptr) made->view().add<Image>(image, width, height).name = image;
  made->onRelease = [this, handler] { (this->*handler)(); };
  Button& ref = *made;
  owned_.push_back(std::move(made));
  return ref;
}

// Leaves the notice alone: a gallery hides and restores it itself, and the banner list keeps it on
// show.
void StartScreen::showMenu(bool shown) {
  for (Button* b : {buttons_.start, buttons_.help, buttons_.legal, buttons_.update})
    b->view().visible = shown;
}

void StartScreen::showAdverts(bool shown) {
  for (Button* b : buttons_.adverts) b->view().visible = shown;
  buttons_.advertBack->view().visible = shown;
}

void StartScreen::startButtonReleaseCode() {
  if (started_) return;
  // Set before the callback runs, so a second press arriving during it returns at once.
  started_ = true;
  group_->visible = false;
  // A copy: the call may destroy the screen and with it onStart.
  const std::function<void()> start = onStart;
  if (start) start();
}

void StartScreen::runGallery(int pages, const std::string& prefix) {
  galleryPages_ = pages;
  galleryPrefix_ = prefix;
  buttons_.pageTap->view().visible = true;
  showMenu(false);
  notice_->visible = false;
  pageCounter_ = 1;
  // Drops the page of a gallery that was still open, which would otherwise stay behind the new
  // one.
  pageHolder_->clear();
  page_ = &pageHolder_->add<Image>(pageFile(prefix, 1), kPageWidth, kPageHeight);
  page_->x = pageX_;
  page_->y = pageY_;
}

// With three pages the counter starts at 1; two taps show pages 2 and 3, and the third makes it 4,
// which closes the gallery.
void StartScreen::forwardButtonRelease() {
  pageCounter_ += 1;
  pageHolder_->clear();
  // clear() has just removed the image this pointed to, and setVisibleArea() and page() would use
  // the stale pointer.
  page_ = nullptr;
  if (pageCounter_ <= galleryPages_) {
    page_ = &pageHolder_->add<Image>(pageFile(galleryPrefix_, pageCounter_), kPageWidth, kPageHeight);
    page_->x = pageX_;
    page_->y = pageY_;
  } else {
    exitGallery();
  }
}

// Reached from the last tap, with the holder already empty, and from the back key, with a page
// still in it. The counter keeps its value until runGallery() resets it.
void StartScreen::exitGallery() {
  pageHolder_->clear();
  page_ = nullptr;
  buttons_.pageTap->view().visible = false;
  showMenu(true);
  notice_->visible = true;
}

void StartScreen::updateButtonRelease() {
  showMenu(false);
  buttons_.pageTap->view().visible = false;
  showAdverts(true);
}

void StartScreen::advertBackButtonRelease() {
  showAdverts(false);
  showMenu(true);
}

// The visibility of pageTap and advertBack is the only record of which view is open, so code that
// shows or hides them also decides what this key does.
bool StartScreen::backKey() {
  if (buttons_.pageTap->view().visible) {
    exitGallery();
    return true;
  }
  if (buttons_.advertBack->view().visible) {
    advertBackButtonRelease();
    return true;
  }
  return false;
}

void StartScreen::advertbuttonpressed(std::size_t entry) {
  // Without the lower bound, entry 0 would wrap round in the unsigned subtraction below and index
  // far outside the array.
  if (entry < 1 || entry > kOtherAppCount) return;
  const OtherApp& app = apps_[entry - 1];
  engine::StoreProduct product;
  // A loaded list has no empty labels, so the fallback serves the blank entries of a failed load:
  // entry 3 becomes "other app 3".
  product.name = app.label.empty() ? "other app " + std::to_string(entry) : app.label;
  product.appleId = app.apple;
  // Every target but "amazon" gets the Google package, the desktop and Apple included.
  product.androidPackage = store_.target() == "amazon" ? app.amazon : app.google;
  product.androidStores = {"amazon", "google"};
  product.webAddress = app.web;
  store_.show(product);
}

}  // namespace riff::app
