#include "app/main_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace riff::app {

using engine::Button;
using engine::Group;
using engine::Image;
using engine::Rect;
using engine::Text;

namespace {

constexpr float kTopBarHeight = 40;
constexpr float kTopTapHeight = 50;  // 10 of overlap below the bar
constexpr float kBottomBarHeight = 60;
constexpr float kIconAboveBottom = 38;
constexpr float kLabelAboveBottom = 14;
constexpr float kLabelSize = 14;
constexpr float kPageTextSize = 20;
constexpr engine::Colour kGreyLabel = engine::Colour::grey(0.45f);
constexpr float kNoticeSize = 14, kNoticeHeight = 30, kNoticeGap = 12;
constexpr engine::Colour kNoticeColour = engine::Colour::grey(0.1f, 0.85f);

// The visible area of the app's default window, 360 by 640 pixels, in content units: the
// content area's width, and the height that window's scale of 1.125 leaves.
constexpr float kContentWidthUnits = VisibleArea{}.width;
constexpr float kDefaultVisibleWidth = kContentWidthUnits;
constexpr float kDefaultVisibleHeight = 640.0f * kContentWidthUnits / 360.0f;
constexpr float kLargestTextScale = 3;
// The bars keep their height: their words grow only as far as they still fit.
constexpr float kLargestBarTextScale = 1.6f, kLargestPageTextScale = 1.4f;
// One bar of the tab at its smallest, at text scale 1: the width of the default window's tab.
constexpr float kBarWidthAtScale1 = kContentWidthUnits - 10;

// How much larger than in the default window text and the tab are drawn in a visible area: the
// square root of the ratio of the two areas, so that a window larger either way gives larger
// text, and never smaller than in the default window.
float textScale(const VisibleArea& area) {
  const float ratio = area.width * area.height / (kDefaultVisibleWidth * kDefaultVisibleHeight);
  return std::clamp(std::sqrt(ratio), 1.0f, kLargestTextScale);
}

// The tab for a visible area of width W at text scale u: as many bars side by side (1, 2 or 4)
// as stay at least as wide as one bar of the default window's tab at that scale, and the tab's
// sizes grown by u, or less where a bar is narrower than that.
TabStyle tabStyleFor(float width, float u) {
  TabStyle base;
  base.width = width;
  int bars = kBars;
  while (bars > 1 && base.usableWidth() / static_cast<float>(bars) < kBarWidthAtScale1 * u) bars /= 2;
  const float scale = std::min(u, base.usableWidth() / static_cast<float>(bars) / kBarWidthAtScale1);
  TabStyle style = base.scaled(std::max(scale, 1.0f));
  style.width = width;
  style.barsPerRow = bars;
  return style;
}

Rect& bar(Group& group, float centreX, float centreY, float width, float height) {
  Rect& r = group.add<Rect>(width, height);
  r.x = centreX;
  r.y = centreY;
  r.fill = kBarColour;
  r.stroke = engine::kWhite;
  r.strokeWidth = 1;
  return r;
}

Image& icon(Group& group, const char* file, float width, float height, float x, float y) {
  Image& i = group.add<Image>(file, width, height);
  i.x = x;
  i.y = y;
  return i;
}

}  // namespace

// Every face of every control, shown and hidden by apply().
struct MainScreen::Faces {
  Image *back, *backGrey, *forward, *forwardGrey, *share, *shareGrey;
  Text* exportLabel;  // in Share's place off Android
  Image *starEmpty, *starFilled, *starGrey;
  Image *create, *play, *playGrey, *stop, *favorites, *favoritesGrey, *advanced, *advancedGrey;
  Text* playLabel;
};

MainScreen::MainScreen(engine::Stage& stage, const VisibleArea& area, bool android, const Strings& strings)
    : stage_(stage), area_(area), android_(android), strings_(strings) {
  Group& root = stage.root();
  background_ = &root.add<Rect>(area.width, area.height);
  background_->fill = kBackground;
  background_->name = "background";

  topBar_ = &root.add<Group>();
  bottomBar_ = &root.add<Group>();
  advancedPage_ = &root.add<Group>();
  favoritesPage_ = &root.add<Group>();
  advancedPage_->visible = false;
  favoritesPage_->visible = false;
  topBar_->name = "topBarGroup";
  bottomBar_->name = "bottomBarGroup";
  advancedPage_->name = "advancedPageGroup";
  favoritesPage_->name = "favoritesPageGroup";

  build();
  createScrollView();
  apply(looks_);
}

void MainScreen::build() {
  const VisibleArea& area = area_;
  const Strings& strings = strings_;
  const float W = area.width, left = area.left, right = area.left + area.width;
  const float top = area.top + area.safeTop, bottom = area.top + area.height;

  background_->width = W;
  background_->height = area.height;
  background_->x = left + W / 2;
  background_->y = area.top + area.height / 2;

  // Bars and faces.
  const float barY = top + kTopBarHeight / 2;
  bar(*topBar_, left + W / 2, barY, W, kTopBarHeight).name = "top bar";
  const float bottomY = bottom - kBottomBarHeight / 2;
  bar(*bottomBar_, left + W / 2, bottomY, W, kBottomBarHeight).name = "bottom bar";

  faces_ = std::make_unique<Faces>();
  Faces& f = *faces_;
  const float backX = left + 0.05f * W, forwardX = right - 0.05f * W;
  const float shareX = right - 0.65f * W, starX = right - 0.25f * W;
  f.back = &icon(*bottomBar_, "UI/backbutton.png", 11, 21, backX, barY);
  f.backGrey = &icon(*bottomBar_, "UI/backgrey.png", 11, 21, backX, barY);
  f.forward = &icon(*topBar_, "UI/forwardbutton.png", 11, 21, forwardX, barY);
  f.forwardGrey = &icon(*topBar_, "UI/forwardgrey.png", 11, 21, forwardX, barY);
  f.share = &icon(*topBar_, "UI/midi.png", 30, 16, shareX, barY);
  f.shareGrey = &icon(*topBar_, "UI/midigrey.png", 30, 16, shareX, barY);
  f.exportLabel = &topBar_->add<Text>(strings.exportRiff, kLabelSize);
  f.exportLabel->x = shareX;
  f.exportLabel->y = barY;
  f.starEmpty = &icon(*topBar_, "UI/topstarbutton.png", 22, 21, starX, barY);
  f.starFilled = &icon(*topBar_, "UI/topstarfilled.png", 22, 21, starX, barY);
  f.starGrey = &icon(*topBar_, "UI/topstargrey.png", 22, 21, starX, barY);

  const float iconY = bottom - kIconAboveBottom, labelY = bottom - kLabelAboveBottom;
  const auto quarter = [&](int k) { return left + W * static_cast<float>(2 * k + 1) / 8; };
  const float u = textScale(area);
  const float barText = std::min({u, W / kDefaultVisibleWidth, kLargestBarTextScale});
  const auto label = [&](const char* text, float x) -> Text& {
    Text& t = bottomBar_->add<Text>(text, kLabelSize * std::max(barText, 1.0f));
    t.x = x;
    t.y = labelY;
    t.colour = engine::kWhite;
    return t;
  };
  f.create = &icon(*bottomBar_, "UI/createicon.png", 20, 23, quarter(0), iconY);
  label(strings.create, quarter(0));
  f.play = &icon(*bottomBar_, "UI/playicon.png", 15, 20, quarter(1), iconY);
  f.playGrey = &icon(*bottomBar_, "UI/playgrey.png", 15, 20, quarter(1), iconY);
  f.stop = &icon(*bottomBar_, "UI/stopicon.png", 17, 17, quarter(1), iconY);
  f.playLabel = &label(strings.play, quarter(1));
  f.favorites = &icon(*bottomBar_, "UI/bottomstaricon.png", 25, 24, quarter(2), iconY);
  f.favoritesGrey = &icon(*bottomBar_, "UI/bottomstargrey.png", 25, 24, quarter(2), iconY);
  label(strings.favorites, quarter(2));
  f.advanced = &icon(*bottomBar_, "UI/advancedicon.png", 22, 23, quarter(3), iconY);
  f.advancedGrey = &icon(*bottomBar_, "UI/advancedgrey.png", 22, 23, quarter(3), iconY);
  label(strings.advanced, quarter(3));

  midiWarning_ = &icon(*bottomBar_, "UI/midiwarning.png", 247, 121, left + W / 2, area.top + area.height / 2);
  midiWarning_->visible = false;

  noticeBand_ = &bottomBar_->add<Rect>(W - 2 * kNoticeGap, kNoticeHeight);
  noticeBand_->x = left + W / 2;
  noticeBand_->y = bottom - kBottomBarHeight - kNoticeGap - kNoticeHeight / 2;
  noticeBand_->fill = kNoticeColour;
  noticeBand_->cornerRadius = kNoticeHeight / 2;
  noticeBand_->name = "notice";
  noticeText_ = &bottomBar_->add<Text>("", kNoticeSize);
  noticeText_->x = noticeBand_->x;
  noticeText_->y = noticeBand_->y;
  noticeText_->colour = engine::kWhite;
  noticeBand_->visible = noticeText_->visible = false;

  const auto tap = [this](Group& group, float x, float y, float width, float height,
                          std::function<void()> MainScreen::*handler) {
    return makeTap(group, x, y, width, height, handler);
  };
  const float tapW = 0.15f * W, tapY = top + kTopTapHeight / 2;
  taps_.back = tap(*topBar_, left + tapW / 2, tapY, tapW, kTopTapHeight, &MainScreen::onBack);
  taps_.forward = tap(*topBar_, right - tapW / 2, tapY, tapW, kTopTapHeight, &MainScreen::onForward);
  taps_.share = tap(*topBar_, shareX, tapY, tapW, kTopTapHeight, &MainScreen::onShare);
  taps_.star = tap(*topBar_, starX, tapY, tapW, kTopTapHeight, &MainScreen::onStar);
  taps_.create = tap(*bottomBar_, quarter(0), bottomY, W / 4, kBottomBarHeight, &MainScreen::onCreate);
  taps_.play = tap(*bottomBar_, quarter(1), bottomY, W / 4, kBottomBarHeight, &MainScreen::onPlay);
  taps_.favorites = tap(*bottomBar_, quarter(2), bottomY, W / 4, kBottomBarHeight, &MainScreen::onFavorites);
  taps_.advanced = tap(*bottomBar_, quarter(3), bottomY, W / 4, kBottomBarHeight, &MainScreen::onAdvanced);

  // The busy overlay: the topmost object of the main screen, swallowing every touch.
  auto blocker = std::make_unique<Button>(stage_, *bottomBar_, left + W / 2, area.top + area.height / 2,
                                          engine::ShapeLook{W, area.height, kOverlayColour, kOverlayColour});
  blocker->onRelease = [] {};
  taps_.blocker = blocker.get();
  buttons_.push_back(std::move(blocker));
  taps_.blocker->view().visible = false;

  buildPage(*advancedPage_, strings.advanced, taps_.advancedBack, taps_.advancedCancel, taps_.advancedOk,
            &MainScreen::onAdvancedBack, &MainScreen::onAdvancedCancel, &MainScreen::onAdvancedOk);
  buildPage(*favoritesPage_, strings.favorites, taps_.favoritesBack, taps_.favoritesCancel, taps_.favoritesOk,
            &MainScreen::onFavoritesBack, &MainScreen::onFavoritesCancel, &MainScreen::onFavoritesOk);

  tabStyle_ = tabStyleFor(W, u);
}

MainScreen::~MainScreen() {
  tabView_.reset();
  buttons_.clear();
}

Button* MainScreen::makeTap(Group& group, float x, float y, float width, float height,
                            std::function<void()> MainScreen::*handler) {
  // A tap area: a transparent shape, light grey while pressed, calling the handler set later.
  auto button = std::make_unique<Button>(stage_, group, x, y,
                                         engine::ShapeLook{width, height, kTapColour, kTapPressedColour});
  button->onRelease = [this, handler] {
    if (this->*handler) (this->*handler)();
  };
  Button* raw = button.get();
  buttons_.push_back(std::move(button));
  return raw;
}

void MainScreen::buildPage(Group& page, const char* title, Button*& back, Button*& cancel, Button*& ok,
                           std::function<void()> MainScreen::*backHandler,
                           std::function<void()> MainScreen::*cancelHandler,
                           std::function<void()> MainScreen::*okHandler) {
  const float W = area_.width, left = area_.left, top = area_.top + area_.safeTop;
  const float bottom = area_.top + area_.height;
  Rect& background = page.add<Rect>(W, area_.height);
  background.x = left + W / 2;
  background.y = area_.top + area_.height / 2;
  background.fill = kBackground;
  const float barY = top + kTopBarHeight / 2, bottomY = bottom - kBottomBarHeight / 2;
  bar(page, left + W / 2, barY, W, kTopBarHeight).name = "top bar";
  bar(page, left + W / 2, bottomY, W, kBottomBarHeight).name = "bottom bar";
  icon(page, "UI/backbutton.png", 11, 21, left + 0.05f * W, barY);
  const float pageText =
      std::max(std::min({textScale(area_), W / kDefaultVisibleWidth, kLargestPageTextScale}), 1.0f);
  const auto word = [&](const char* text, float x, float y) {
    Text& t = page.add<Text>(text, kPageTextSize * pageText);
    t.x = x;
    t.y = y;
    t.colour = engine::kWhite;
  };
  word(title, left + W / 2, barY);
  word(strings_.cancel, left + W / 4, bottomY);
  word(strings_.ok, left + 3 * W / 4, bottomY);
  const auto tap = [&](float x, float y, float width, float height,
                       std::function<void()> MainScreen::*handler) {
    return makeTap(page, x, y, width, height, handler);
  };
  back = tap(left + 0.075f * W, top + kTopTapHeight / 2, 0.15f * W, kTopTapHeight, backHandler);
  cancel = tap(left + W / 4, bottomY, W / 2, kBottomBarHeight, cancelHandler);
  ok = tap(left + 3 * W / 4, bottomY, W / 2, kBottomBarHeight, okHandler);
}

void MainScreen::showPage(Page page) {
  const bool main = page == Page::main;
  topBar_->visible = main;
  bottomBar_->visible = main;
  advancedPage_->visible = page == Page::advanced;
  favoritesPage_->visible = page == Page::favourites;
}

void MainScreen::setVisibleArea(const VisibleArea& area) {
  const bool blocked = blockerShown();
  const bool warning = midiWarning_->visible;
  const std::optional<std::string> shownNotice = notice();
  const float scroll = tabView_->scrollY();
  // The numbers' colours, each event's own and its upper number's, so that a lit number stays lit.
  std::vector<std::pair<std::optional<engine::Colour>, std::optional<engine::Colour>>> colours;
  const auto colourOf = [](const engine::Text* t) {
    return t != nullptr ? std::optional(t->colour) : std::nullopt;
  };
  for (const TabEvent& e : tab_.events) colours.emplace_back(colourOf(e.number), colourOf(e.upperNumber));

  tabView_.reset();
  buttons_.clear();
  for (Group* group : {topBar_, bottomBar_, advancedPage_, favoritesPage_}) group->clear();
  area_ = area;
  build();
  makeTabView();
  if (drawn_) draw(*drawn_);
  for (std::size_t k = 0; k < colours.size() && k < tab_.events.size(); ++k) {
    const TabEvent& e = tab_.events[k];
    if (e.number != nullptr && colours[k].first) e.number->colour = *colours[k].first;
    if (e.upperNumber != nullptr && colours[k].second) e.upperNumber->colour = *colours[k].second;
  }
  tabView_->scrollTo(scroll);

  apply(looks_);
  enableAllButtons(enabled_);
  showBlocker(blocked);
  midiWarning_->visible = warning;
  if (shownNotice) showNotice(*shownNotice);
}

void MainScreen::showNotice(const std::string& text) {
  noticeText_->text = text;
  noticeBand_->visible = noticeText_->visible = true;
}

void MainScreen::hideNotice() { noticeBand_->visible = noticeText_->visible = false; }

std::optional<std::string> MainScreen::notice() const {
  return noticeText_->visible ? std::optional(noticeText_->text) : std::nullopt;
}

void MainScreen::createScrollView() {
  if (tabView_) {
    Group& old = tabView_->view();
    tabView_.reset();
    topBar_->remove(old);
  }
  drawn_.reset();
  makeTabView();
  advancedPage_->visible = false;
  favoritesPage_->visible = false;
}

void MainScreen::makeTabView() {
  tab_ = TabObjects{};
  const float top = area_.top + area_.safeTop + kTopBarHeight;
  const float height = area_.top + area_.height - kBottomBarHeight - top;
  tabView_ = std::make_unique<engine::ScrollView>(stage_, *topBar_, area_.left, top, area_.width, height);
  tabView_->view().name = "tab view";
  // The tab is black on white, like paper, under the dark bars.
  Rect& paper = tabView_->view().add<Rect>(area_.width, height);
  paper.x = area_.width / 2;
  paper.y = height / 2;
  paper.fill = engine::kWhite;
  paper.name = "tab paper";
  paper.toBack();
  tabView_->view().toBack();  // behind the bars
}

void MainScreen::drawRiff(const Riff& riff) {
  drawn_ = riff;
  draw(riff);
}

void MainScreen::draw(const Riff& riff) {
  Group& content = tabView_->content();
  if (isPlaceholder(riff)) {
    drawTabstaves(content, tabStyle_, tab_);
    return;
  }
  drawTab(content, riff, tabStyle_, tab_);
}

void MainScreen::apply(const ControlLooks& looks) {
  looks_ = looks;
  Faces& f = *faces_;
  const auto set = [](Look look, Image* active, Image* grey, Button* tap) {
    active->visible = look == Look::active;
    if (grey != nullptr) grey->visible = look == Look::grey;
    tap->view().visible = look == Look::active;
  };
  set(looks.back, f.back, f.backGrey, taps_.back);
  set(looks.forward, f.forward, f.forwardGrey, taps_.forward);
  set(android_ ? looks.share : Look::hidden, f.share, f.shareGrey, taps_.share);
  if (!android_) {
    const bool exportActive = looks.play == Look::active;
    f.exportLabel->colour = exportActive ? engine::kWhite : kGreyLabel;
    taps_.share->view().visible = exportActive;
  }
  f.exportLabel->visible = !android_;
  set(looks.create, f.create, nullptr, taps_.create);
  set(looks.favorites, f.favorites, f.favoritesGrey, taps_.favorites);
  set(looks.advanced, f.advanced, f.advancedGrey, taps_.advanced);
  f.starEmpty->visible = looks.star == StarFace::empty;
  f.starFilled->visible = looks.star == StarFace::filled;
  f.starGrey->visible = looks.star == StarFace::grey;
  taps_.star->view().visible = looks.star != StarFace::grey;
  // Play: the play or stop face when active; the grey face covers both otherwise.
  const bool playActive = looks.play == Look::active;
  f.playGrey->visible = !playActive;
  f.play->visible = playActive && !looks.playShowsStop;
  f.stop->visible = playActive && looks.playShowsStop;
  f.playLabel->text = looks.playShowsStop ? strings_.stop : strings_.play;
  taps_.play->view().visible = playActive;
}

void MainScreen::enableAllButtons(bool enabled) {
  enabled_ = enabled;
  for (Button* b :
       {taps_.back, taps_.forward, taps_.star, taps_.create, taps_.play, taps_.favorites, taps_.advanced}) {
    b->enabled = enabled;
  }
}

void MainScreen::showBlocker(bool shown) { taps_.blocker->view().visible = shown; }

bool MainScreen::blockerShown() const { return taps_.blocker->view().visible; }

}  // namespace riff::app
