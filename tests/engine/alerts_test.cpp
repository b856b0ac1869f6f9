// Alerts drawn in the window, on the headless platform: how text wraps, where the box and its
// parts go in visible areas of every shape, what answers an alert and when, and that nothing
// behind an open alert takes input while the timers run on.
#include "engine/alerts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/headless.h"

namespace riff::engine {
namespace {

using Lines = std::vector<std::string>;

// One unit per code point, so that widths are counts.
float perCodePoint(std::string_view text, float) { return estimatedTextWidth(text, 1) / 0.62f; }

TEST(WrapText, BreaksAtSpacesAndLineBreaksAndInsideWordsTooLongForALine) {
  struct Case {
    const char* text;
    float width;
    Lines lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"   ", 10, {}},
      {"Screen shot saved", 40, {"Screen shot saved"}},
      {"Screen shot saved", 17, {"Screen shot saved"}},  // exactly as wide as the line
      {"Screen shot saved", 16, {"Screen shot", "saved"}},
      {"Screen shot saved", 6, {"Screen", "shot", "saved"}},
      {"  two   spaces  ", 20, {"two spaces"}},
      {"first\nsecond line", 40, {"first", "second line"}},
      {"first\n\nthird", 40, {"first", "third"}},
      // A path in an error line has no spaces: it breaks where the line is full.
      {"in /a/very/long/folder", 8, {"in", "/a/very/", "long/fol", "der"}},
      {"abcdef", 1, {"a", "b", "c", "d", "e", "f"}},
      {"abc", 0, {"a", "b", "c"}},
      // Two-byte and three-byte characters stay whole.
      {"\u00e9t\u00e9 \u2026\u2026\u2026", 2, {"\u00e9t", "\u00e9", "\u2026\u2026", "\u2026"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapText(c.text, 14, c.width, perCodePoint), c.lines) << '"' << c.text << "\" in " << c.width;
  }
}

// The visible areas of windows of several shapes (their letterboxes: always at least 320 x 480
// content units, the content area at 0, 0).
const Box kAreas[] = {
    {0, 0, 320, 480},          // the content's own shape, at any scale
    {0, -44.4f, 320, 568.9f},  // 360 x 640, the default window
    {-480, 0, 1280, 480},      // 1200 x 450: wide
    {0, -560, 320, 1600},      // tall and narrow
};

struct Message {
  const char* title;
  std::string text;
  std::vector<std::string> buttons;
};

const Message kMessages[] = {
    {"Quit", "Do you want to quit?", {"Cancel", "OK"}},
    {"Success", "Screen shot saved", {"OK"}},
    {"Not saved",
     "saveTable.json could not be saved in /home/someone/a/folder/that/is/rather/deep/in/the/tree/"
     "documents: Read-only file system; the changes are kept in memory.",
     {"OK"}},
    {"A title long enough to need a second line and then some more words for a third",
     std::string(4000, 'x'),  // more lines than any window holds
     {"Cancel", "OK"}},
    {"Three", "Buttons with long labels go one a row.", {"Leave it as it is", "Throw it away", "Keep it"}},
    {"", "", {}},
};

// The box of a rectangle centred on its position.
Box boxOf(const Rect& r) {
  const Point at = positionInRoot(r);
  return {at.x - r.width / 2, at.y - r.height / 2, r.width, r.height};
}

bool within(const Box& inner, const Box& outer) {
  const float e = 0.01f;
  return inner.left >= outer.left - e && inner.top >= outer.top - e &&
         inner.left + inner.width <= outer.left + outer.width + e &&
         inner.top + inner.height <= outer.top + outer.height + e;
}

bool overlap(const Box& a, const Box& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST(WindowAlerts, FitTheVisibleAreaWithTheTextInsideTheBoxAndTheButtonsBelowIt) {
  const AlertLook look;
  for (const Box& area : kAreas) {
    for (const Message& m : kMessages) {
      SCOPED_TRACE(std::string(m.title) + " in " + std::to_string(area.width) + " x " +
                   std::to_string(area.height));
      HeadlessPlatform platform;
      Stage stage;
      WindowAlerts alerts(stage, platform.timers, area, {});
      alerts.alert(m.title, m.text, m.buttons, {});
      ASSERT_EQ(alerts.shown().size(), 1u);
      const WindowAlerts::Parts parts = alerts.shown()[0];

      const Box dim = boxOf(*parts.dim);
      EXPECT_NEAR(dim.left, area.left, 0.01f);
      EXPECT_NEAR(dim.top, area.top, 0.01f);
      EXPECT_NEAR(dim.width, area.width, 0.01f);
      EXPECT_NEAR(dim.height, area.height, 0.01f);
      const Box box = boxOf(*parts.box);
      EXPECT_TRUE(within(box, {area.left + look.margin, area.top + look.margin, area.width - 2 * look.margin,
                               area.height - 2 * look.margin}))
          << box.left << ", " << box.top << " " << box.width << " x " << box.height;
      EXPECT_LE(box.width, look.maxWidth);
      EXPECT_NEAR(box.left + box.width / 2, area.left + area.width / 2, 0.01f);

      // Every line of text inside the box, as wide as the estimate makes it, one below another.
      std::vector<const Text*> texts;
      for (const auto& child : parts.group->children())
        if (child->kind() == ObjectKind::text) texts.push_back(static_cast<const Text*>(child.get()));
      EXPECT_EQ(parts.title != nullptr, *m.title != '\0');
      float lastBottom = box.top;
      for (const Text* t : texts) {
        const float width = estimatedTextWidth(t->text, t->size), height = t->size * look.lineGap;
        const Box line{t->x - width / 2, t->y - height / 2, width, height};
        EXPECT_TRUE(within(line, box)) << '"' << t->text << '"';
        EXPECT_GE(line.top, lastBottom - 0.01f) << '"' << t->text << '"';
        lastBottom = line.top + line.height;
      }
      if (m.text.size() > 1000) {
        ASSERT_FALSE(parts.lines.empty());
        EXPECT_EQ(parts.lines.back()->text.substr(parts.lines.back()->text.size() - 3), "\u2026");
      }

      // The buttons: as many as asked (one "OK" for none), in order, inside the box, under the
      // text, apart from each other; the last is the default.
      const std::vector<std::string> labels = m.buttons.empty() ? std::vector<std::string>{"OK"} : m.buttons;
      ASSERT_EQ(parts.buttons.size(), labels.size());
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const Box b = boxOf(*parts.buttons[i]->shape());
        EXPECT_TRUE(within(b, box)) << labels[i];
        EXPECT_GE(b.top, lastBottom) << labels[i];
        const Text& label = *parts.buttons[i]->label();
        EXPECT_LE(estimatedTextWidth(label.text, label.size), b.width) << labels[i];
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(b, boxOf(*parts.buttons[j]->shape())));
        EXPECT_EQ(parts.buttons[i]->shape()->fill,
                  i + 1 == labels.size() ? look.defaultFill : look.otherFill);
      }
    }
  }
}

// A shape button that counts its releases.
struct Counted {
  Counted(Stage& stage, float x, float y) : button(stage, stage.root(), x, y, ShapeLook{80, 40}) {
    button.onRelease = [this] { ++releases; };
  }
  Button button;
  int releases = 0;
};

Point centreOf(const Button& button) { return positionInRoot(button.view()); }

TEST(WindowAlerts, AreLaidOutAnewForAnotherVisibleArea) {
  HeadlessPlatform platform;
  Stage stage;
  WindowAlerts alerts(stage, platform.timers, kAreas[0], {});
  std::vector<int> got;
  alerts.alert("Quit", "Do you want to quit?", {"Cancel", "OK"}, [&](int i) { got.push_back(i); });
  alerts.setVisibleArea(kAreas[2]);
  const WindowAlerts::Parts parts = alerts.shown()[0];
  EXPECT_NEAR(boxOf(*parts.dim).left, kAreas[2].left, 0.01f);
  EXPECT_NEAR(boxOf(*parts.dim).width, kAreas[2].width, 0.01f);
  EXPECT_NEAR(positionInRoot(*parts.box).x, 160, 0.01f);
  EXPECT_NEAR(positionInRoot(*parts.box).y, 240, 0.01f);
  // The buttons laid out are the ones that answer.
  const Point ok = centreOf(*parts.buttons[1]);
  tap(stage, ok.x, ok.y);
  platform.advance(0);
  EXPECT_EQ(got, std::vector<int>{1});
}

TEST(WindowAlerts, AnswerOnATapOrOnTheReleaseOfReturnOrEscapeOnceThroughTheTimers) {
  struct Case {
    std::vector<std::string> buttons;
    std::vector<std::string> input;  // "down KEY", "up KEY" or "tap INDEX"
    int answer;                      // -1: none
  };
  const std::vector<std::string> two{"Cancel", "OK"}, one{"OK"};
  const Case cases[] = {
      {two, {"down return", "up return"}, 1},
      {two, {"down keypad enter", "up keypad enter"}, 1},
      {two, {"down escape", "up escape"}, 0},
      {two, {"down back", "up back"}, 0},
      {two, {"tap 0"}, 0},
      {two, {"tap 1"}, 1},
      {two, {"down return", "down escape", "up escape", "up return"}, 0},
      // The release of a key pressed before the alert opened (the one that opened it) does not
      // answer; neither does a key still held, nor any other key.
      {two, {"up return", "up escape"}, -1},
      {two, {"down return"}, -1},
      {two, {"down space", "up space", "down s", "up s", "down left", "up left"}, -1},
      {one, {"down return", "up return"}, 0},
      {one, {"down escape", "up escape"}, 0},
      {one, {"tap 0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    HeadlessPlatform platform;
    Stage stage;
    WindowAlerts alerts(stage, platform.timers, kAreas[1], {});
    std::vector<int> got;
    alerts.alert("Title", "Message", c.buttons, [&](int i) { got.push_back(i); });
    const std::vector<Button*> buttons = alerts.shown()[0].buttons;
    const auto send = [&](bool open) {
      for (const std::string& step : c.input) {
        if (step.rfind("tap ", 0) == 0) {
          const Point at = centreOf(*buttons[std::stoul(step.substr(4))]);
          tap(stage, at.x, at.y);
          continue;
        }
        const bool down = step.rfind("down ", 0) == 0;
        const KeyEvent key{step.substr(down ? 5 : 3),
                           down ? KeyEvent::KeyPhase::down : KeyEvent::KeyPhase::up};
        EXPECT_EQ(stage.handle(key), open);  // every key is an open alert's, and only then
      }
    };
    send(true);
    EXPECT_TRUE(got.empty());  // an answer comes after the handler that gave it
    EXPECT_EQ(alerts.openAlerts(), 1u);
    EXPECT_EQ(alerts.shown().empty(), c.answer >= 0);
    platform.advance(0);
    EXPECT_EQ(got, c.answer >= 0 ? std::vector<int>{c.answer} : std::vector<int>{});
    EXPECT_EQ(alerts.openAlerts(), c.answer >= 0 ? 0u : 1u);
    EXPECT_EQ(stage.modal() == nullptr, c.answer >= 0);
    if (c.answer < 0) continue;
    EXPECT_TRUE(alerts.layer().children().empty());
    // Once answered, it answers no more.
    if (c.input[0].rfind("tap ", 0) != 0) send(false);
    platform.advance(0);
    EXPECT_EQ(got.size(), 1u);
  }
}

TEST(WindowAlerts, NothingBehindAnOpenAlertTakesATouchAWheelTurnOrAKeyWhileTimersRunOn) {
  HeadlessPlatform platform;
  Stage stage;
  Counted behind(stage, 160, 30);  // above the box, under the dimmed layer
  Counted held(stage, 60, 450);
  ScrollView list(stage, stage.root(), 0, 300, 320, 100);
  list.content().add<Rect>(320, 1000);
  std::vector<std::string> keys;
  stage.addKeyHandler([&](const KeyEvent& e) {
    keys.push_back(e.keyName);
    return true;
  });
  int fired = 0;
  platform.timers.after(500, [&] { ++fired; });
  WindowAlerts alerts(stage, platform.timers, kAreas[0], {});

  // A press held when the alert opens is cancelled: its release does not act.
  stage.handle(TouchEvent{Phase::began, 60, 450});
  ASSERT_TRUE(held.button.pressed());
  std::vector<int> got;
  alerts.alert("Quit", "Do you want to quit?", {"Cancel", "OK"}, [&](int i) { got.push_back(i); });
  EXPECT_FALSE(held.button.pressed());
  stage.handle(TouchEvent{Phase::ended, 60, 450});

  tap(stage, 160, 30);
  drag(stage, {160, 390}, {160, 310});
  stage.handle(WheelEvent{160, 350, -40});
  for (const char* key : {"space", "return", "left", "s", "c"})
    stage.handle(KeyEvent{key, KeyEvent::KeyPhase::down});
  platform.advance(500);
  EXPECT_EQ(behind.releases, 0);
  EXPECT_EQ(held.releases, 0);
  EXPECT_EQ(list.scrollY(), 0);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(fired, 1);  // time goes on behind the alert
  EXPECT_TRUE(got.empty());

  stage.handle(KeyEvent{"escape", KeyEvent::KeyPhase::down});
  stage.handle(KeyEvent{"escape", KeyEvent::KeyPhase::up});
  platform.advance(0);
  EXPECT_EQ(got, std::vector<int>{0});
  // Closed: everything takes input again.
  tap(stage, 160, 30);
  stage.handle(WheelEvent{160, 350, -40});
  stage.handle(KeyEvent{"space", KeyEvent::KeyPhase::down});
  EXPECT_EQ(behind.releases, 1);
  EXPECT_EQ(list.scrollY(), 40);
  EXPECT_EQ(keys, std::vector<std::string>{"space"});
}

TEST(WindowAlerts, StayInFrontOfWhatComesLaterAndTheNewestTakesTheKeys) {
  HeadlessPlatform platform;
  Stage stage;
  WindowAlerts alerts(stage, platform.timers, kAreas[0], {});
  std::vector<std::string> got;
  alerts.alert("First", "One", {"Cancel", "OK"}, [&](int i) { got.push_back("first " + std::to_string(i)); });
  // A screen that shows up while the alert is open (the start screen after the splash) goes
  // behind it, and its controls take nothing.
  Counted later(stage, 160, 30);
  later.button.view().parent()->toFront();
  ASSERT_EQ(stage.root().children().back().get(), &alerts.layer());
  tap(stage, 160, 30);
  EXPECT_EQ(later.releases, 0);

  alerts.alert("Second", "Two", {"Cancel", "OK"},
               [&](int i) { got.push_back("second " + std::to_string(i)); });
  ASSERT_EQ(alerts.shown().size(), 2u);
  EXPECT_EQ(alerts.layer().children().back().get(), alerts.shown()[1].group);
  stage.handle(KeyEvent{"return", KeyEvent::KeyPhase::down});
  stage.handle(KeyEvent{"return", KeyEvent::KeyPhase::up});
  platform.advance(0);
  EXPECT_EQ(got, std::vector<std::string>{"second 1"});
  EXPECT_EQ(alerts.openAlerts(), 1u);
  EXPECT_NE(stage.modal(), nullptr);
  stage.handle(KeyEvent{"escape", KeyEvent::KeyPhase::down});
  stage.handle(KeyEvent{"escape", KeyEvent::KeyPhase::up});
  platform.advance(0);
  EXPECT_EQ(got, (std::vector<std::string>{"second 1", "first 0"}));
  EXPECT_EQ(stage.modal(), nullptr);
}

TEST(WindowAlerts, GoneBeforeTheirAnswerIsDeliveredTheyDeliverNothingAndLeaveTheStageFree) {
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered);
    HeadlessPlatform platform;
    Stage stage;
    Counted behind(stage, 160, 30);
    int got = 0;
    auto alerts = std::make_unique<WindowAlerts>(stage, platform.timers, kAreas[0], [] {});
    alerts->alert("Quit", "Do you want to quit?", {"Cancel", "OK"}, [&](int) { ++got; });
    if (answered) {
      stage.handle(KeyEvent{"return", KeyEvent::KeyPhase::down});
      stage.handle(KeyEvent{"return", KeyEvent::KeyPhase::up});
    }
    alerts.reset();
    platform.advance(0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(stage.modal(), nullptr);
    EXPECT_EQ(stage.root().children().size(), 1u);  // the button's group alone
    tap(stage, 160, 30);
    EXPECT_EQ(behind.releases, 1);
  }
}

TEST(WindowAlerts, RequestQuitCallsWhatTheyWereGiven) {
  HeadlessPlatform platform;
  Stage stage;
  int quits = 0;
  WindowAlerts alerts(stage, platform.timers, kAreas[0], [&] { ++quits; });
  alerts.requestQuit();
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace riff::engine

namespace riff::engine {
namespace {

TEST(WindowAlerts, APromptTakesTypedTextAndBackspaceAndAnswersWithTheText) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::string> input;  // "type TEXT", "backspace", "down KEY", "up KEY"
    int button;
    std::string text;
  };
  const std::string e = "\u00e9";
  const Case cases[] = {
      {"typed, then Return", "", {"type Dr", "type op D", "down return", "up return"}, 1, "Drop D"},
      {"Escape answers the first button, with the text",
       "old",
       {"type !", "down escape", "up escape"},
       0,
       "old!"},
      {"Backspace takes a whole character off",
       "caf",
       {"type " + e, "type s", "backspace", "backspace", "down return", "up return"},
       1,
       "caf"},
      {"Backspace on nothing leaves nothing", "", {"backspace", "down return", "up return"}, 1, ""},
      {"control characters are left out",
       "",
       {"type a\tb\x7f"
        "c\n",
        "down return", "up return"},
       1,
       "abc"},
      // The other keys' own events (a letter's key as well as its text) change nothing.
      {"keys are not text", "x", {"down s", "up s", "down space", "down return", "up return"}, 1, "x"},
      {"at most kMaxPromptBytes",
       std::string(WindowAlerts::kMaxPromptBytes - 1, 'a'),
       {"type " + e + e, "down return", "up return"},
       1,
       std::string(WindowAlerts::kMaxPromptBytes - 1, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform platform;
    Stage stage;
    WindowAlerts alerts(stage, platform.timers, kAreas[1], {}, perCodePoint);
    std::vector<std::pair<int, std::string>> got;
    alerts.prompt("Name", "A name for the riff", c.start, {"Cancel", "OK"},
                  [&](int button, const std::string& text) { got.emplace_back(button, text); });
    ASSERT_NE(alerts.shown()[0].entry, nullptr);
    EXPECT_EQ(alerts.shown()[0].entry->text, c.start + "|");  // the caret at its end
    for (const std::string& step : c.input) {
      if (step.rfind("type ", 0) == 0) {
        EXPECT_TRUE(stage.handle(KeyEvent{kTypedText, KeyEvent::KeyPhase::down, false, step.substr(5)}));
      } else if (step == "backspace") {
        stage.handle(KeyEvent{"backspace", KeyEvent::KeyPhase::down});
        stage.handle(KeyEvent{"backspace", KeyEvent::KeyPhase::up});
      } else {
        const bool down = step.rfind("down ", 0) == 0;
        stage.handle(
            KeyEvent{step.substr(down ? 5 : 3), down ? KeyEvent::KeyPhase::down : KeyEvent::KeyPhase::up});
      }
    }
    platform.advance(0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, c.button);
    EXPECT_EQ(got[0].second, c.text);
  }
}

TEST(WindowAlerts, APromptsLineShowsTheEndOfALongTextInsideItsFieldAndAPlainAlertHasNone) {
  HeadlessPlatform platform;
  Stage stage;
  WindowAlerts alerts(stage, platform.timers, kAreas[0], {});
  alerts.alert("Plain", "No line", {"OK"}, {});
  EXPECT_EQ(alerts.shown()[0].field, nullptr);
  EXPECT_EQ(alerts.shown()[0].entry, nullptr);
  const std::string text(70, 'n');
  alerts.prompt("Name", "A name", text + "end", {"Cancel", "OK"}, {});
  const WindowAlerts::Parts parts = alerts.shown()[1];
  ASSERT_NE(parts.field, nullptr);
  const std::string shown = parts.entry->text;
  EXPECT_TRUE(shown.starts_with("\u2026")) << shown;
  EXPECT_TRUE(shown.ends_with("end|")) << shown;
  EXPECT_LE(estimatedTextWidth(shown, parts.entry->size), parts.field->width - 12);
  // Between the message and the buttons, inside the box.
  EXPECT_GT(parts.field->y, parts.lines.back()->y);
  EXPECT_LT(parts.field->y, parts.buttons[0]->view().y);
  EXPECT_LE(parts.field->width, parts.box->width);
  // Keys go to the newest alert: the prompt.
  stage.handle(KeyEvent{kTypedText, KeyEvent::KeyPhase::down, false, "!"});
  EXPECT_TRUE(parts.entry->text.ends_with("end!|"));
}

TEST(ScriptedDialogs, APromptIsAnsweredWithTheNextTypedTextOrItsOwn) {
  HeadlessPlatform platform;
  platform.dialogs.answers = {1, 0};
  platform.dialogs.typed = {"Drop D"};
  std::vector<std::pair<int, std::string>> got;
  const auto record = [&](int button, const std::string& text) { got.emplace_back(button, text); };
  platform.dialogs.prompt("Name", "A name", "start", {"Cancel", "OK"}, record);
  platform.dialogs.prompt("Name", "A name", "second", {"Cancel", "OK"}, record);
  platform.dialogs.prompt("Name", "A name", "third", {"Cancel", "OK"}, record);
  EXPECT_EQ(platform.dialogs.openAlerts(), 3u);
  platform.advance(0);
  platform.dialogs.answerWaiting(1);
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{1, "Drop D"}, {0, "second"}, {1, "third"}}));
  ASSERT_EQ(platform.dialogs.alerts.size(), 3u);
  EXPECT_EQ(platform.dialogs.alerts[0].text, "start");
}

}  // namespace
}  // namespace riff::engine
