/*
 * Builds and runs the main screen: its two bars, the practice strip, the tab of the current riff,
 * and the frames of the advanced and favourites pages. build() lays these out from area_ and
 * makeTabView() adds the scrolling tab behind the bars; both run again when the visible area
 * changes. What must outlive such a rebuild, such as the looks, the practice texts, the riff and
 * the tuning, is kept in members and put back. The groups hold the drawn objects and buttons_ owns
 * the tap areas, while taps_, faces_ and strip_ hold plain pointers to them.
 */
#include "app/main_screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "generator/riff_scale.h"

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
// The practice strip under the top bar: three rows of small text, or one in a visible area at
// least kOneRowWidth wide.
constexpr float kPracticeRow = 14;
constexpr float kPracticeMargin = 2;
constexpr float kOneRowWidth = 760;
constexpr float kPracticeGap = 12;  // between the texts of one row
constexpr float kPracticeTextSize = 9.5f;
constexpr float kPracticeFlagsSize = 8.5f;  // the settings switched on, beside the tempo
constexpr float kSmallestTuningSize = 6.5f;
constexpr float kPracticeControlSize = 11;
constexpr engine::Colour kPracticeColour = engine::Colour::grey(0.1f);
constexpr engine::Colour kLoopOnColour{0.85f, 0.25f, 0.2f, 1};
constexpr engine::Colour kPracticeDim = engine::Colour::grey(0.75f);

// The visible area of the app's default window, 360 by 640 pixels, in content units: the
// content area's width, and the height that window's scale of 1.125 leaves.
constexpr float kContentWidthUnits = VisibleArea{}.width;
constexpr float kDefaultVisibleWidth = kContentWidthUnits;
// At the scale of 1.125 the width is 360 / 1.125 = 320 units and the height 640 / 1.125, about
// 569.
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
  // At 320 by 1138 units the ratio is 2 and text grows by 1.41; at 640 by 1138 it is 4 and text
  // doubles. An area smaller than the default gives less than 1, which the clamp lifts to 1.
  const float ratio = area.width * area.height / (kDefaultVisibleWidth * kDefaultVisibleHeight);
  return std::clamp(std::sqrt(ratio), 1.0f, kLargestTextScale);
}

// The tab for a visible area of width W at text scale u: as many bars side by side (1, 2 or 4)
// as stay at least as wide as one bar of the default window's tab at that scale, and the tab's
// sizes grown by u, or less where a bar is narrower than that.
TabStyle tabStyleFor(float width, float u) {
  // The width goes in before usableWidth() is asked. With 4 bars, a usable width of 700 and u = 1,
  // each bar would get 175, less than 310, so the bars halve to 2, which get 350 each and stay.
  TabStyle base;
  base.width = width;
  int bars = kBars;
  while (bars > 1 && base.usableWidth() / static_cast<float>(bars) < kBarWidthAtScale1 * u) bars /= 2;
  // Less than u only when a single bar is left and is still too narrow: a usable width of 341 at u
  // = 1.5 gives 341 / 310 = 1.1. Below 310 the scale stays 1.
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

// The first row of the practice strip: Loop, then - 120 bpm +, then the settings switched on.
constexpr float kLoopWidth = 38, kStepWidth = 20, kBpmWidth = 52, kPad = 4;
// Centres of the strip's first row, worked out in one place for the drawn controls and for their
// tap areas, so that the two stay together.
struct StripPlaces {
  float row1, loopX, slowerX, bpmX, fasterX;
};
StripPlaces stripPlaces(float left, float y) {
  // From a left edge at 0, Loop is at 4 + 19 = 23, minus at 23 + 19 + 4 + 10 = 56, the tempo at 56
  // + 10 + 26 = 92 and plus at 92 + 26 + 10 = 128. The row's centre is 8 below y.
  StripPlaces at{};
  at.row1 = y + kPracticeRow / 2 + 1;
  at.loopX = left + kPad + kLoopWidth / 2;
  at.slowerX = at.loopX + kLoopWidth / 2 + kPad + kStepWidth / 2;
  at.bpmX = at.slowerX + kStepWidth / 2 + kBpmWidth / 2;
  at.fasterX = at.bpmX + kBpmWidth / 2 + kStepWidth / 2;
  return at;
}

// Joins the parts with " · ".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " \u00b7 ") + part;
  return out;
}

}  // namespace

// A tuning that is not among namedTunings() keeps its name unchanged; a named one is turned into
// words. "7-string-drop-a" becomes "7-string drop A": the digit takes the next word with it,
// "drop" stays lower-case and "a" counts as a note.
std::string tuningLabel(const Tuning& tuning) {
  bool named = false;
  for (const Tuning& t : namedTunings()) named = named || t == tuning;
  if (!named) return tuning.name();
  // "7-string-drop-a": words apart, a note's letter upper-case, the first word's too, but
  // "7-string" and "8-string" kept whole.
  std::string label;
  const std::string& name = tuning.name();
  std::size_t from = 0;
  while (from < name.size()) {
    std::size_t to = name.find('-', from);
    if (to == std::string::npos) to = name.size();
    std::string word = name.substr(from, to - from);
    // A single digit followed by a dash takes in the word after it, so the piece runs to the
    // second dash or to the end of the name.
    if (word.size() == 1 && std::isdigit(static_cast<unsigned char>(word[0])) && to < name.size()) {
      const std::size_t next = name.find('-', to + 1);
      word = name.substr(from, (next == std::string::npos ? name.size() : next) - from);
      to = next == std::string::npos ? name.size() : next;
    }
    // One or two characters starting with a to g count as a note, so "eb" becomes "Eb".
    const bool note = word.size() <= 2 && word[0] >= 'a' && word[0] <= 'g';
    if (note || label.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    label += (label.empty() ? "" : " ") + word;
    from = to + 1;
  }
  return label;
}

// Turns the practice settings, the riff and its style values into the texts that showPractice()
// displays. texts.tempo is the practice tempo, while the riff's own goes into texts.riff, so the
// two may differ.
PracticeTexts practiceTexts(const Practice& practice, const Riff& riff,
                            const std::optional<StyleValues>& style, const Tuning& tuning) {
  PracticeTexts texts;
  texts.tuning = tuningLabel(tuning);
  texts.loop = practice.loop;
  texts.tempo = std::to_string(practice.tempo) + " bpm";
  std::vector<std::string> flags;
  if (practice.trainer) flags.emplace_back("trainer");
  if (practice.click) flags.emplace_back("click");
  if (practice.countIn) flags.emplace_back("count-in");
  if (practice.drummer) flags.emplace_back("drums");
  if (practice.bar != 0) flags.push_back("bar " + std::to_string(practice.bar));
  // With the trainer, the click and bar 2 set, this gives "trainer click bar 2"; bar 0 adds no
  // word.
  for (const std::string& flag : flags) texts.flags += (texts.flags.empty() ? "" : " ") + flag;
  // For a placeholder texts.riff and texts.style stay empty, and showPractice() then leaves no gap
  // for them in a one-row strip.
  if (isPlaceholder(riff)) return texts;
  texts.riff =
      "Riff: " + joined({std::to_string(riff.tempo) + " bpm", std::string(scale(scaleOfRiff(riff)).name)});
  if (style) {
    const PerSlider<int> values = style->inOrder();
    // These must stand in the order in which inOrder() gives the values, since the loop below
    // pairs the two by index.
    static constexpr PerSlider<const char*> kShort = {"Diff", "Char", "Rhythm", "Rep", "Texture"};
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < kSliderCount; ++i)
      parts.push_back(std::string(kShort[i]) + " " + std::to_string(values[i]));
    texts.style = joined(parts);
  } else {
    texts.style = "Style values not known (a favourite or a pasted code)";
  }
  return texts;
}

// Every face of every control, shown and hidden by apply().
struct MainScreen::Faces {
  // Plain pointers into the bars' groups. build() makes a new set each time, because the old ones
  // are useless once the groups have been cleared.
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

  // Later groups draw over earlier ones. So what the bottom bar's group holds besides the bar (the
  // MIDI warning, the notice, the busy overlay) lies over the tab and the top bar, and the pages
  // lie over both.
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

  // build() comes first because it sets the tab's style and makes the faces and taps that apply()
  // shows and hides.
  build();
  createScrollView();
  apply(looks_);
}

// Fills the four groups, which must be empty, for the constructor and setVisibleArea(). The
// background is only moved and resized, as it lives in the stage's root and is not cleared. In
// each bar the pictures and words are added before the tap areas, so that the taps lie on top.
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
  // Where no strip is built these stay null, and so does strip_ below; enableAllButtons() and
  // showPractice() test for that.
  taps_.loop = taps_.slower = taps_.faster = taps_.tempo = nullptr;
  strip_ = {};
  if (!android_) buildPracticeStrip(top + kTopBarHeight);
  const float bottomY = bottom - kBottomBarHeight / 2;
  bar(*bottomBar_, left + W / 2, bottomY, W, kBottomBarHeight).name = "bottom bar";

  faces_ = std::make_unique<Faces>();
  Faces& f = *faces_;
  // Places along the top bar are shares of its width: with left 0 and W = 320 the back arrow is at
  // 16, Share at 112, the star at 240 and the forward arrow at 304.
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
  // The centre of the bar's quarter k, from 0: with left 0 and W = 320 these are 40, 120, 200 and
  // 280.
  const auto quarter = [&](int k) { return left + W * static_cast<float>(2 * k + 1) / 8; };
  const float u = textScale(area);
  // The width's own ratio limits the words too, as each has only a quarter of the bar. At 320 by
  // 1138 units u is 1.41 but the width ratio is 1, so the labels stay at size 14.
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
  // The band's centre lies 60 + 12 + 15 = 87 above the bottom of the visible area, which leaves a
  // gap of 12 over the bar.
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
  // At W = 320 a top tap is 48 wide, against 11 for an arrow. The back and forward areas sit flush
  // with the edges, so their centres differ from the arrows' own: 24 against 16 from the left.
  const float tapW = 0.15f * W, tapY = top + kTopTapHeight / 2;
  taps_.back = tap(*topBar_, left + tapW / 2, tapY, tapW, kTopTapHeight, &MainScreen::onBack);
  taps_.forward = tap(*topBar_, right - tapW / 2, tapY, tapW, kTopTapHeight, &MainScreen::onForward);
  taps_.share = tap(*topBar_, shareX, tapY, tapW, kTopTapHeight, &MainScreen::onShare);
  taps_.star = tap(*topBar_, starX, tapY, tapW, kTopTapHeight, &MainScreen::onStar);
  // On top of the top bar's taps, whose areas reach 10 below the bar.
  if (!android_) buildPracticeTaps(top + kTopBarHeight);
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

  // draw() and keepInView() both measure by this style, so it is renewed before the tab is drawn
  // for the new area.
  tabStyle_ = tabStyleFor(W, u);
}

float MainScreen::practiceStripHeight() const {
  // Without a strip the tab view starts right under the top bar. Otherwise three rows make 3 * 14
  // + 2 = 44, and the single row of a wide area makes 16.
  if (android_) return 0;
  return (area_.width >= kOneRowWidth ? 1 : 3) * kPracticeRow + kPracticeMargin;
}

// Draws the strip with empty texts, then has showPractice() fill and arrange them. The tap areas
// are made separately by buildPracticeTaps(), which must be given the same y.
void MainScreen::buildPracticeStrip(float y) {
  const float W = area_.width, left = area_.left;
  Rect& strip = topBar_->add<Rect>(W, practiceStripHeight());
  strip.x = left + W / 2;
  strip.y = y + practiceStripHeight() / 2;
  strip.fill = kPracticeColour;
  strip.name = "practice strip";
  const StripPlaces at = stripPlaces(left, y);
  const float row1 = at.row1, loopX = at.loopX, slowerX = at.slowerX, bpmX = at.bpmX, fasterX = at.fasterX;
  const auto text = [&](const std::string& value, float size, float x, float rowY, float anchor) -> Text& {
    Text& t = topBar_->add<Text>(value, size);
    t.x = x;
    t.y = rowY;
    t.anchorX = anchor;
    t.colour = engine::kWhite;
    return t;
  };
  // Row 1: Loop, - 120 bpm +, and the settings switched on.
  strip_.loopBox = &topBar_->add<Rect>(kLoopWidth, kPracticeRow - 2);
  strip_.loopBox->x = loopX;
  strip_.loopBox->y = row1;
  strip_.loopBox->fill = kPracticeColour;
  strip_.loopBox->stroke = kPracticeDim;
  strip_.loopBox->strokeWidth = 1;
  strip_.loopBox->cornerRadius = 3;
  strip_.loop = &text("Loop", kPracticeTextSize, loopX, row1, 0.5f);
  text("\u2212", kPracticeControlSize, slowerX, row1, 0.5f);
  strip_.tempo = &text("", kPracticeTextSize, bpmX, row1, 0.5f);
  text("+", kPracticeControlSize, fasterX, row1, 0.5f);
  strip_.flags = &text("", kPracticeFlagsSize, fasterX + kStepWidth / 2 + kPad, row1, 0);
  strip_.flags->colour = kPracticeDim;
  // Rows 2 and 3, or the rest of the one row: what the riff is.
  strip_.oneRow = area_.width >= kOneRowWidth;
  // In one row the x given to the riff and style texts here is only a start; showPractice() lines
  // them up after the flags.
  const float riffY = strip_.oneRow ? row1 : row1 + kPracticeRow;
  const float styleY = strip_.oneRow ? row1 : row1 + 2 * kPracticeRow;
  strip_.riff = &text("", kPracticeTextSize, left + kPad, riffY, 0);
  strip_.style = &text("", kPracticeTextSize, left + kPad, styleY, 0);
  strip_.style->colour = kPracticeDim;
  // The tuning at the right of the riff's line.
  strip_.tuning = &text("", kPracticeTextSize, left + W - kPad, riffY, 1);

  // practice_ still holds the texts last given, so a strip built anew after a resize shows them
  // again.
  showPractice(practice_);
}

void MainScreen::buildPracticeTaps(float y) {
  const StripPlaces at = stripPlaces(area_.left, y);
  const auto tap = [&](float x, float width, std::function<void()> MainScreen::*handler) {
    return makeTap(*topBar_, x, at.row1, width, kPracticeRow, handler);
  };
  taps_.loop = tap(at.loopX, kLoopWidth, &MainScreen::onLoop);
  taps_.slower = tap(at.slowerX, kStepWidth, &MainScreen::onSlower);
  taps_.tempo = tap(at.bpmX, kBpmWidth, &MainScreen::onTempoReset);
  taps_.faster = tap(at.fasterX, kStepWidth, &MainScreen::onFaster);
}

void MainScreen::showPractice(const PracticeTexts& texts) {
  // Kept before the test for a strip, so that the texts are remembered even with nothing to show
  // them on.
  practice_ = texts;
  if (strip_.loop == nullptr) return;
  strip_.loopBox->fill = texts.loop ? kLoopOnColour : kPracticeColour;
  strip_.tempo->text = texts.tempo;
  strip_.flags->text = texts.flags;
  strip_.riff->text = texts.riff;
  strip_.style->text = texts.style;
  strip_.tuning->text = texts.tuning;
  if (strip_.oneRow) {
    // Each text after the one before it.
    float x = strip_.flags->x;
    for (Text* t : {strip_.flags, strip_.riff, strip_.style}) {
      t->x = x;
      if (!t->text.empty()) x += tabTextWidth(t->text, t->size) + kPracticeGap;
    }
  }
  // The tuning keeps clear of the text before it on its row, smaller where it must be.
  const Text* before =
      strip_.oneRow ? (strip_.style->text.empty() ? strip_.riff : strip_.style) : strip_.riff;
  // The tuning is anchored at its right edge, so its x is where it ends. In three rows with left 0
  // and W = 320 that is 316, and a riff text 150 wide from 4 leaves 316 - 12 - 154 = 150.
  const float room =
      strip_.tuning->x - kPracticeGap -
      (before->text.empty() ? area_.left + kPad : before->x + tabTextWidth(before->text, before->size));
  const float width = tabTextWidth(texts.tuning, kPracticeTextSize);
  // Width is taken to grow in step with size: a name 200 wide in a room of 150 is set at 9.5 * 150
  // / 200, about 7.1. The size stops shrinking at 6.5.
  strip_.tuning->size =
      width <= room ? kPracticeTextSize : std::max(kSmallestTuningSize, kPracticeTextSize * room / width);
}

float MainScreen::tabViewTop() const {
  return area_.top + area_.safeTop + kTopBarHeight + practiceStripHeight();
}

// Scrolls the tab, when needed, to the row of staves that holds the event's number. An event that
// is not drawn, or has no number, leaves the view where it is.
void MainScreen::keepInView(int event) {
  const TabEvent* drawn = tab_.event(event);
  if (drawn == nullptr || drawn->number == nullptr) return;
  const float height = area_.top + area_.height - kBottomBarHeight - tabViewTop();
  // The number's row of staves, from the margin above its top line to the next row's margin.
  const TabStyle& s = tabStyle_;
  // The pitch depends on the number of strings, so it follows the tuning. A number 1.4 pitches
  // below startY is in row 1, which reaches from 1 to 2 pitches down the content.
  const float pitch = s.rowPitch(tuning_.strings());
  const float row = std::floor((drawn->number->y - s.startY) / pitch);
  const float rowTop = row * pitch, rowBottom = rowTop + pitch;
  const float scroll = tabView_->scrollY();
  // A row wholly in view causes no scrolling, so the tab stays still while the events move along
  // it. Otherwise the row goes to the top of the view.
  if (rowTop >= scroll && rowBottom <= scroll + height) return;
  tabView_->scrollTo(rowTop);
}

MainScreen::~MainScreen() {
  // The groups and their drawings stay in the stage's root; what ends here is the scroll view and
  // the buttons, whose handlers capture this.
  tabView_.reset();
  buttons_.clear();
}

// The handler comes as a pointer to the member, not as a copy of its function, and is read at the
// moment of release. So one set after the screen was built works, on remade buttons too, and an
// unset one does nothing. The pointer returned is good until buttons_ is cleared.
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

// Builds the frame that the advanced and favourites pages share. The three button pointers are
// references, so that the new buttons land straight in taps_.
void MainScreen::buildPage(Group& page, const char* title, Button*& back, Button*& cancel, Button*& ok,
                           std::function<void()> MainScreen::*backHandler,
                           std::function<void()> MainScreen::*cancelHandler,
                           std::function<void()> MainScreen::*okHandler) {
  const float W = area_.width, left = area_.left, top = area_.top + area_.safeTop;
  const float bottom = area_.top + area_.height;
  // This has to be the page's first object: FavouritesPage finds it by its place among the
  // children when it slips its list in between background and bars.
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
  // Hiding the top bar's group takes the tab with it, and hiding the bottom bar's takes the
  // notice, the MIDI warning and the busy overlay, since they live in those groups.
  const bool main = page == Page::main;
  topBar_->visible = main;
  bottomBar_->visible = main;
  advancedPage_->visible = page == Page::advanced;
  favoritesPage_->visible = page == Page::favourites;
}

// Rebuilds the screen for a new area. What is recorded only in the objects about to go (overlay,
// MIDI warning, notice) is read first and put back last. The page showing stays, because the
// groups themselves are kept.
void MainScreen::setVisibleArea(const VisibleArea& area) {
  const bool blocked = blockerShown();
  const bool warning = midiWarning_->visible;
  const std::optional<std::string> shownNotice = notice();
  remakeTabView([&] {
    // The scroll view and the buttons work on objects inside the groups, so they go before clear()
    // removes those. The page groups lose what others added as well, such as the holder of a
    // FavouritesPage, so that object has to be made anew afterwards.
    tabView_.reset();
    buttons_.clear();
    for (Group* group : {topBar_, bottomBar_, advancedPage_, favoritesPage_}) group->clear();
    // This has to change before build() and makeTabView(), which take their measures from it.
    area_ = area;
    build();
    makeTabView();
  });

  // The new faces and buttons know nothing of the state before, so the stored looks and enabled
  // flag are applied again.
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

// Starts over with an empty tab: the riff is forgotten, so a later resize or change of tuning
// draws none, and both pages are hidden. The tuning and the practice texts stay.
void MainScreen::createScrollView() {
  if (tabView_) {
    // The view's group belongs to the top bar and outlives the ScrollView, so the reference stays
    // good across the reset and the group is removed after it.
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
  // tab_ points at numbers in the view before, so it is emptied along with it; otherwise
  // keepInView() could follow pointers to removed objects.
  tab_ = TabObjects{};
  const float top = tabViewTop();
  // From the strip down to the bottom bar: in the default window, with a strip of 44 and no safe
  // top, 569 - 60 - 84 = 425 units.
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
  // Kept so that remakeTabView() can draw the riff again without the caller.
  drawn_ = riff;
  draw(riff);
}

void MainScreen::setTuning(const Tuning& tuning) {
  // The same tuning again needs no rebuild. Another may have a different number of strings, and
  // with it other staves, so the view is made anew.
  if (tuning == tuning_) return;
  tuning_ = tuning;
  remakeTabView([&] {
    Group& old = tabView_->view();
    tabView_.reset();
    topBar_->remove(old);
    makeTabView();
  });
}

// Replaces the tab view through remake(), which must leave a new one in tabView_, then restores
// the riff, the number colours and the scroll position. Scroll and colours are read first, as they
// live in the objects that go.
void MainScreen::remakeTabView(const std::function<void()>& remake) {
  const float scroll = tabView_->scrollY();
  // The numbers' colours, each event's own and its upper number's, so that a lit number stays lit.
  std::vector<std::pair<std::optional<engine::Colour>, std::optional<engine::Colour>>> colours;
  const auto colourOf = [](const engine::Text* t) {
    return t != nullptr ? std::optional(t->colour) : std::nullopt;
  };
  for (const TabEvent& e : tab_.events) colours.emplace_back(colourOf(e.number), colourOf(e.upperNumber));
  remake();
  if (drawn_) draw(*drawn_);
  // Colours go back by index, which fits because the same riff is drawn again. The second bound
  // covers a tab left with fewer events than before.
  for (std::size_t k = 0; k < colours.size() && k < tab_.events.size(); ++k) {
    const TabEvent& e = tab_.events[k];
    if (e.number != nullptr && colours[k].first) e.number->colour = *colours[k].first;
    if (e.upperNumber != nullptr && colours[k].second) e.upperNumber->colour = *colours[k].second;
  }
  tabView_->scrollTo(scroll);
}

void MainScreen::draw(const Riff& riff) {
  Group& content = tabView_->content();
  if (isPlaceholder(riff)) {
    drawTabstaves(content, tabStyle_, tab_, tuning_);
    return;
  }
  drawTab(content, riff, tabStyle_, tab_, tuning_);
}

void MainScreen::apply(const ControlLooks& looks) {
  looks_ = looks;
  Faces& f = *faces_;
  // A hidden control shows neither face, and the tap area is there only while the control is
  // active, so a grey one does not react. Create has no grey face and passes null.
  const auto set = [](Look look, Image* active, Image* grey, Button* tap) {
    active->visible = look == Look::active;
    if (grey != nullptr) grey->visible = look == Look::grey;
    tap->view().visible = look == Look::active;
  };
  set(looks.back, f.back, f.backGrey, taps_.back);
  set(looks.forward, f.forward, f.forwardGrey, taps_.forward);
  set(android_ ? looks.share : Look::hidden, f.share, f.shareGrey, taps_.share);
  // Off Android, Export stands in Share's place and follows Play's look instead of Share's. This
  // must come after set(), which has just hidden the Share tap that Export uses.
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
  // The word follows playShowsStop even while the control is grey.
  f.playLabel->text = looks.playShowsStop ? strings_.stop : strings_.play;
  taps_.play->view().visible = playActive;
}

void MainScreen::enableAllButtons(bool enabled) {
  // Kept for setVisibleArea(), whose new buttons need the same state.
  enabled_ = enabled;
  for (Button* b : {taps_.back, taps_.forward, taps_.star, taps_.create, taps_.play, taps_.favorites,
                    taps_.advanced, taps_.loop, taps_.slower, taps_.faster, taps_.tempo}) {
    if (b != nullptr) b->enabled = enabled;
  }
}

// The overlay's visibility is the only record of the busy state here, which is why
// setVisibleArea() asks blockerShown() before it clears the buttons.
void MainScreen::showBlocker(bool shown) { taps_.blocker->view().visible = shown; }

bool MainScreen::blockerShown() const { return taps_.blocker->view().visible; }

}  // namespace riff::app
