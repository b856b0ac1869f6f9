// Practice on the main screen, driven as a user drives it on the headless platform: the keys and
// the practice strip's controls, what the strip says about the riff, the Advanced page's numbers,
// and the tab view that scrolls to keep the lit number in view.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "generator/riff_code.h"
#include "generator/riff_scale.h"

namespace riff::app {
namespace {

class PracticeFlow : public test::AppTest {
 protected:
  void settle() { platform.advance(kDeferMs); }
  void create() {
    tap(app->screen().taps().create);
    settle();
  }
};

TEST_F(PracticeFlow, EachKeyChangesItsPracticeSettingOnTheMainScreen) {
  struct Case {
    std::vector<std::string> keys;
    Practice expected;  // from a riff at its own tempo, everything else off
  };
  launch();
  create();
  const int own = app->session().riff().tempo;
  const auto practice = [own](auto set) {
    Practice p;
    p.tempo = own;
    set(p);
    return p;
  };
  const Case cases[] = {
      {{"l"}, practice([](Practice& p) { p.loop = true; })},
      {{"["}, practice([](Practice& p) { p.tempo -= 5, p.pinned = true; })},
      {{"]", "]"}, practice([](Practice& p) { p.tempo += 10, p.pinned = true; })},
      {{"[", "="}, practice([](Practice&) {})},
      {{"t"}, practice([](Practice& p) { p.loop = p.trainer = true; })},
      {{"m", "k", "d"}, practice([](Practice& p) { p.click = p.countIn = p.drummer = true; })},
      {{"3"}, practice([](Practice& p) { p.bar = 3; })},
      {{"3", "0"}, practice([](Practice&) {})},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (const std::string& k : c.keys) keys += k + ' ';
    SCOPED_TRACE(keys);
    launch();
    create();
    for (const std::string& k : c.keys) EXPECT_TRUE(key(k)) << k;
    EXPECT_EQ(app->session().practice(), c.expected);
    EXPECT_EQ(app->screen().practiceShown(),
              practiceTexts(c.expected, app->session().riff(), app->session().style()));
  }
  // Keys that are none of them, or held with Ctrl, do nothing.
  launch();
  create();
  for (const std::string k : {"5", "9", "x", "f1"}) EXPECT_FALSE(key(k)) << k;
  EXPECT_FALSE(key("l", true));
  EXPECT_EQ(app->session().practice(), practice([](Practice&) {}));
}

TEST_F(PracticeFlow, NoPracticeKeyActsWhileAnAlertOrTheBusyOverlayIsUpOrOnAPage) {
  const std::vector<std::string> keys = {"l", "[", "]", "=", "t", "m", "k", "d", "1", "0"};
  launch();
  create();
  const Practice before = app->session().practice();
  // The quit dialog, waiting for an answer.
  key("escape");
  ASSERT_EQ(platform.dialogs.openAlerts(), 1u);
  for (const std::string& k : keys) EXPECT_FALSE(key(k)) << "alert " << k;
  EXPECT_EQ(app->session().practice(), before);
  platform.dialogs.answerWaiting(0);
  settle();
  // The busy overlay of Back under way; the strip's controls are behind it too.
  create();
  const Practice second = app->session().practice();
  tap(app->screen().taps().back);
  ASSERT_TRUE(app->screen().blockerShown());
  for (const std::string& k : keys) EXPECT_FALSE(key(k)) << "overlay " << k;
  tap(app->screen().taps().loop);
  tap(app->screen().taps().faster);
  EXPECT_EQ(app->session().practice(), second);
  settle();
  // A page in place of the main screen.
  app->openPage(Page::advanced);
  for (const std::string& k : keys) EXPECT_FALSE(key(k)) << "page " << k;
  EXPECT_EQ(app->session().practice().loop, false);
  EXPECT_EQ(app->session().practice().bar, 0);
}

TEST_F(PracticeFlow, TheStripsControlsLoopAndStepAndResetTheTempo) {
  launch();
  create();
  create();  // Back and Export active: their tap areas reach into the strip, under its controls
  const MainScreen::Taps& taps = app->screen().taps();
  const int own = app->session().riff().tempo;
  tap(taps.loop);
  EXPECT_TRUE(app->session().practice().loop);
  tap(taps.slower);
  tap(taps.slower);
  tap(taps.faster);
  EXPECT_EQ(app->session().practice().tempo, own - 5);
  EXPECT_EQ(app->screen().practiceShown().tempo, std::to_string(own - 5) + " bpm");
  EXPECT_TRUE(textShown(std::to_string(own - 5) + " bpm"));
  tap(taps.tempo);
  EXPECT_EQ(app->session().practice().tempo, own);
  EXPECT_FALSE(app->session().practice().pinned);
  tap(taps.loop);
  EXPECT_FALSE(app->session().practice().loop);
  settle();
  EXPECT_EQ(app->session().position(), 1u);  // Back did not go
}

TEST_F(PracticeFlow, TheStripSaysTheTempoTheScaleAndTheStyleValuesOfTheRiff) {
  launch();
  const PracticeTexts none = app->screen().practiceShown();
  EXPECT_EQ(none.riff, "");  // no riff yet
  EXPECT_EQ(none.tempo, "120 bpm");
  create();
  const Riff riff = app->session().riff();
  const StyleValues v = app->generator().style();
  const std::string scaleName(scale(scaleOfRiff(riff)).name);
  const PracticeTexts made = app->screen().practiceShown();
  EXPECT_EQ(made.riff, "Riff: " + std::to_string(riff.tempo) + " bpm \u00b7 " + scaleName);
  EXPECT_EQ(made.style, "Diff " + std::to_string(v.difficulty) + " \u00b7 Char " +
                            std::to_string(v.character) + " \u00b7 Rhythm " + std::to_string(v.rhythm) +
                            " \u00b7 Rep " + std::to_string(v.repetition) + " \u00b7 Texture " +
                            std::to_string(v.texture));
  EXPECT_TRUE(textShown(made.riff));
  EXPECT_TRUE(textShown(made.style));
  // A pasted code carries no style values.
  platform.clipboard.held = riffCode(riff);
  ASSERT_TRUE(key("v", true));
  EXPECT_EQ(app->screen().practiceShown().riff, made.riff);
  EXPECT_EQ(app->screen().practiceShown().style, "Style values not known (a favourite or a pasted code)");
  // Back to the created riff: its values again.
  key("left");
  settle();
  EXPECT_EQ(app->screen().practiceShown(), made);
  // Android has no strip.
  launch("android");
  create();
  EXPECT_EQ(app->screen().practiceStripHeight(), 0);
  EXPECT_EQ(app->screen().taps().loop, nullptr);
}

TEST_F(PracticeFlow, TheStripsLongestTextsFitTheNarrowestWindow) {
  Practice all;
  all.tempo = 240;
  all.trainer = all.click = all.countIn = all.drummer = all.loop = true;
  all.bar = 4;
  launch();
  const MainScreen& screen = app->screen();
  ASSERT_EQ(screen.visibleArea().width, 320);
  for (int id = 0; id < kScaleCount; ++id) {
    Riff riff;
    riff.tempo = 180;
    // A riff whose notes only the scale holds, as the riff line names it.
    for (const int pitch : scaleArc[static_cast<std::size_t>(id)].list())
      riff.events.push_back({static_cast<Code>(pitch), kQuarter});
    const PracticeTexts texts = practiceTexts(all, riff, StyleValues{100, 100, 100, 100, 100});
    SCOPED_TRACE(texts.riff);
    constexpr float kSize = 9.5f, kLeft = 4, kFlagsLeft = 4 + 38 + 4 + 20 + 52 + 20 + 4;
    EXPECT_LE(kLeft + tabTextWidth(texts.riff, kSize), 316);
    EXPECT_LE(kLeft + tabTextWidth(texts.style, kSize), 316);
    EXPECT_LE(kFlagsLeft + tabTextWidth(texts.flags, 8.5f), 316) << texts.flags;
  }
}

TEST_F(PracticeFlow, TheAdvancedPageShowsEachSlidersNumberBesideIt) {
  launch();
  app->openPage(Page::advanced);
  AdvancedPage& page = app->advancedPage();
  for (std::size_t i = 0; i < kSliderCount; ++i) EXPECT_FALSE(page.number(i).visible) << i;  // switched off
  const engine::Point box = engine::positionInRoot(page.checkbox(kRhythm).view());
  engine::tap(*stage, box.x, box.y);
  ASSERT_TRUE(page.checkbox(kRhythm).on());
  EXPECT_TRUE(page.number(kRhythm).visible);
  EXPECT_EQ(page.number(kRhythm).text, std::to_string(app->session().advanced().positions[kRhythm]));
  // Dragging the knob to the slider's end shows 100 beside it.
  engine::Slider& slider = page.slider(kRhythm);
  const engine::Point at = engine::positionInRoot(slider.view());
  engine::drag(*stage, {at.x + slider.knob().x, at.y}, {at.x + 400, at.y});
  EXPECT_EQ(slider.value(), 100);
  EXPECT_EQ(page.number(kRhythm).text, "100");
  EXPECT_TRUE(page.number(kRhythm).visible);
  EXPECT_EQ(app->session().advanced().positions[kRhythm], 100);
  // Cancel puts the position and its number back.
  tap(app->screen().taps().advancedCancel);
  app->openPage(Page::advanced);
  EXPECT_EQ(app->advancedPage().number(kRhythm).text,
            std::to_string(app->session().advanced().positions[kRhythm]));
}

TEST_F(PracticeFlow, TheTabScrollsSoThatTheLitNumberStaysInView) {
  // A short window: the tab view shows about two rows of its four.
  launch();
  VisibleArea shortArea;
  shortArea.height = 330;
  app->setVisibleArea(shortArea);
  create();
  MainScreen& screen = app->screen();
  const float height = screen.tabView().area().height;
  ASSERT_LT(height, 4 * screen.tabStyle().staveGap);
  tap(screen.taps().play);
  settle();
  ASSERT_TRUE(app->session().playing());
  int checked = 0;
  float deepest = 0;
  while (app->playback().pending() && checked < 1000) {
    platform.advance(10);
    for (const TabEvent& e : screen.tab().events) {
      if (e.number == nullptr || e.number->colour != screen.tabStyle().highlightColour) continue;
      const float scroll = screen.tabView().scrollY();
      EXPECT_GE(e.number->y, scroll);
      EXPECT_LE(e.number->y, scroll + height);
      deepest = std::max(deepest, scroll);
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(deepest, screen.tabStyle().staveGap);  // it scrolled to the lower rows
}

}  // namespace
}  // namespace riff::app
