// Practice on the main screen, driven as a user drives it on the headless platform: the keys and
// the practice strip's controls, what the strip says about the riff, the Advanced page's numbers,
// and the tab view that scrolls to keep the lit number in view.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "generator/riff_code.h"
#include "generator/riff_scale.h"
#include "render/practice_take.h"
#include "render/tempo.h"

namespace riff::app {
namespace {

class PracticeFlow : public test::AppTest {
 protected:
  void settle() { platform.advance(kDeferMs); }
  void create() {
    tap(app->screen().taps().create);
    settle();
  }
  // Play, until the take is recorded and its loop started; returns the clock's time then, the
  // loop's time origin.
  double play() {
    tap(app->screen().taps().play);
    settle();
    EXPECT_TRUE(platform.background.waitUntilIdle(std::chrono::seconds(30)));
    platform.background.deliver();
    return platform.clock.nowMs();
  }
  // The event (from 1) whose number is red; 0 for none. At most one is.
  int lit() const {
    int found = 0;
    for (std::size_t k = 0; k < app->screen().tab().events.size(); ++k) {
      const engine::Text* n = app->screen().tab().events[k].number;
      if (n != nullptr && n->colour == app->screen().tabStyle().highlightColour) {
        EXPECT_EQ(found, 0) << "two numbers lit";
        found = static_cast<int>(k) + 1;
      }
    }
    return found;
  }
  void at(double ms) { platform.advance(ms - platform.clock.nowMs()); }
  bool audioSaid(const std::string& line) const {
    return std::find(platform.audio.lines.begin(), platform.audio.lines.end(), line) !=
           platform.audio.lines.end();
  }
  // The light's steps of one pass: each event's start in ms, at a tempo, over a bar or the riff.
  std::vector<LitStep> steps(int tempo, int bar = 0) const {
    return passLight(app->session().riff(), tempo, bar);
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

// The light at each event of pass `pass` of a take whose loop starts `lead` ms after `origin`.
void expectPassLit(PracticeFlow& test, double origin, double lead, const std::vector<LitStep>& pass,
                   int passNumber, const std::function<void(double)>& at, const std::function<int()>& lit) {
  const double length = pass.back().ms;
  for (std::size_t i = 0; i + 1 < pass.size(); ++i) {
    if (i + 1 < pass.size() && pass[i + 1].ms - pass[i].ms < 2) continue;  // too short to look at
    at(origin + lead + passNumber * length + pass[i].ms + 1);
    EXPECT_EQ(lit(), pass[i].event + 1) << "pass " << passNumber << " step " << i;
  }
  (void)test;
}

TEST_F(PracticeFlow, TheLoopPlaysPassAfterPassWithTheLightOnEveryPassUntilStop) {
  launch();
  create();
  const int tempo = app->session().riff().tempo;
  key("l");
  const double origin = play();
  const std::vector<LitStep> pass = steps(tempo);
  const auto expected = static_cast<std::size_t>(gridSample(tempo, kRiffLength));
  EXPECT_TRUE(audioSaid("samples " + std::to_string(expected) + " stereo -> 1"))
      << platform.audio.lines.back();
  EXPECT_TRUE(audioSaid("loop 1 from 0"));  // no count-in: the whole take loops
  const auto atMs = [this](double ms) { at(ms); };
  const auto litNow = [this] { return lit(); };
  for (const int n : {0, 1, 2, 5}) expectPassLit(*this, origin, 0, pass, n, atMs, litNow);
  EXPECT_TRUE(app->session().playing());
  EXPECT_TRUE(app->practicePlayback()->pending());
  EXPECT_EQ(app->practicePlayback()->pass(), 5);
  // Stop: the loop stops and nothing stays lit or pending.
  key("space");
  settle();
  EXPECT_FALSE(app->session().playing());
  EXPECT_EQ(lit(), 0);
  EXPECT_FALSE(app->practicePlayback()->pending());
  EXPECT_TRUE(audioSaid("stop loop"));
  const std::size_t timers = platform.timers.count();
  platform.advance(60000);
  EXPECT_EQ(lit(), 0);
  EXPECT_LE(platform.timers.count(), timers);
}

TEST_F(PracticeFlow, ASlowerTempoPlaysTwiceAtItsOwnGridAndEnds) {
  launch();
  create();
  const int own = app->session().riff().tempo;
  for (int i = 0; i < 12; ++i) key("[");
  const int tempo = own - 60;
  ASSERT_EQ(app->session().practice().tempo, tempo);
  const double origin = play();
  const std::vector<LitStep> pass = steps(tempo);
  EXPECT_NEAR(pass.back().ms, gridMs(tempo, kRiffLength), 0.01);
  EXPECT_TRUE(audioSaid("samples " + std::to_string(2 * gridSample(tempo, kRiffLength)) + " stereo -> 1"));
  EXPECT_TRUE(audioSaid("loop 1 from -1"));  // played once
  const auto atMs = [this](double ms) { at(ms); };
  const auto litNow = [this] { return lit(); };
  expectPassLit(*this, origin, 0, pass, 0, atMs, litNow);
  expectPassLit(*this, origin, 0, pass, 1, atMs, litNow);
  EXPECT_TRUE(app->session().playing());
  at(origin + 2 * pass.back().ms + 5);
  EXPECT_FALSE(app->session().playing());  // the end: Play again
  EXPECT_EQ(lit(), 0);
  EXPECT_FALSE(app->screen().looks().playShowsStop);
}

TEST_F(PracticeFlow, ACountInLeadsTheLoopByOneBarWithNothingLit) {
  launch();
  create();
  const int tempo = app->session().riff().tempo;
  key("k");
  key("l");
  const double origin = play();
  const std::int64_t bar = gridSample(tempo, kBarLength);
  EXPECT_TRUE(audioSaid("samples " + std::to_string(bar + gridSample(tempo, kRiffLength)) + " stereo -> 1"));
  EXPECT_TRUE(audioSaid("loop 1 from " + std::to_string(bar)));
  const double lead = gridMs(tempo, kBarLength);
  for (const double ms : {1.0, lead / 2, lead - 2}) {
    at(origin + ms);
    EXPECT_EQ(lit(), 0) << ms;
  }
  const std::vector<LitStep> pass = steps(tempo);
  const auto atMs = [this](double ms) { at(ms); };
  const auto litNow = [this] { return lit(); };
  // The count-in comes once: every later pass follows the one before it.
  for (const int n : {0, 1, 2}) expectPassLit(*this, origin, lead, pass, n, atMs, litNow);
}

TEST_F(PracticeFlow, OneBarLoopsThatBarsEventsAlone) {
  launch();
  create();
  const int tempo = app->session().riff().tempo;
  key("3");
  key("l");
  const double origin = play();
  const std::vector<LitStep> pass = steps(tempo, 3);
  EXPECT_NEAR(pass.back().ms, gridMs(tempo, kBarLength), 0.01);
  EXPECT_TRUE(audioSaid("samples " + std::to_string(gridSample(tempo, kBarLength)) + " stereo -> 1"));
  // Only the third bar's events light, pass after pass.
  const BarRange range = barRange(3, kRiffLength);
  int start = 0;
  for (std::size_t k = 0; k < pass.size() - 1; ++k) {
    const int event = pass[k].event;
    int hundredths = 0;
    for (int e = 0; e < event; ++e)
      hundredths += app->session().riff().events[static_cast<std::size_t>(e)].sleep;
    EXPECT_GE(hundredths, range.from);
    EXPECT_LT(hundredths, range.to);
    start = std::max(start, hundredths);
  }
  const auto atMs = [this](double ms) { at(ms); };
  const auto litNow = [this] { return lit(); };
  for (const int n : {0, 1, 4}) expectPassLit(*this, origin, 0, pass, n, atMs, litNow);
}

TEST_F(PracticeFlow, ATakeStillRecordingAfter200MsShowsTheBusyOverlayUntilItPlays) {
  launch();
  create();
  key("[");
  tap(app->screen().taps().play);
  settle();  // the Play step: the take is recording on a worker, its result not delivered yet
  ASSERT_TRUE(platform.background.waitUntilIdle(std::chrono::seconds(30)));
  EXPECT_FALSE(app->screen().blockerShown());
  platform.advance(PracticePlayback::kBusyAfterMs - 1);
  EXPECT_FALSE(app->screen().blockerShown());
  platform.advance(2);
  EXPECT_TRUE(app->screen().blockerShown());
  EXPECT_FALSE(app->screen().taps().play->enabled);
  EXPECT_FALSE(key("l"));  // nothing acts behind it
  EXPECT_EQ(lit(), 0);
  platform.background.deliver();
  EXPECT_FALSE(app->screen().blockerShown());
  EXPECT_TRUE(app->screen().taps().play->enabled);
  EXPECT_TRUE(app->practicePlayback()->pending());
  platform.advance(1);
  EXPECT_GT(lit(), 0);
  // Stop while a take records: nothing plays when it comes.
  key("space");
  settle();
  key("[");
  tap(app->screen().taps().play);
  settle();
  key("space");
  settle();
  ASSERT_TRUE(platform.background.waitUntilIdle(std::chrono::seconds(30)));
  platform.background.deliver();
  platform.advance(500);
  EXPECT_FALSE(app->session().playing());
  EXPECT_FALSE(app->practicePlayback()->pending());
  EXPECT_EQ(lit(), 0);
}

TEST_F(PracticeFlow, TheTrainerPlaysEachPassFiveBpmFasterUpToTheRiffsOwn) {
  launch();
  create();
  const int own = app->session().riff().tempo;
  key("[");
  key("[");
  key("t");
  const double origin = play();
  const PracticePlayback& p = *app->practicePlayback();
  EXPECT_EQ(p.tempo(), own - 10);
  // Through the first pass, then the next take starts at the next pass's first step.
  double passStart = origin;
  for (const int expected : {own - 10, own - 5, own, own}) {
    SCOPED_TRACE(expected);
    at(passStart + 1);
    EXPECT_EQ(p.tempo(), expected);
    EXPECT_EQ(lit(), steps(expected)[0].event + 1);
    const double length = steps(expected).back().ms;
    // Let the worker make the next take while this pass plays.
    at(passStart + length / 2);
    ASSERT_TRUE(platform.background.waitUntilIdle(std::chrono::seconds(30)));
    platform.background.deliver();
    passStart += length;
    at(passStart + 1);
  }
  EXPECT_TRUE(app->session().playing());
}

}  // namespace
}  // namespace riff::app
