/*
 * Feeds touches, wheel turns and keys into a Stage and checks what the widgets built on it do and
 * show. A touch belongs to the frontmost visible, enabled widget under the point where it begins
 * and stays with it to the end, though a scroll view may take it over from a button inside. The
 * wheel goes by position, and keys pass along a list of handlers. Widgets take their stage and a
 * parent group when built, so the stage comes first; results are read back through callbacks,
 * counters and the shapes the widgets draw with.
 */
#include "engine/widgets.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/headless.h"

namespace riff::engine {
namespace {

TouchEvent began(float x, float y) { return {Phase::began, x, y}; }
TouchEvent moved(float x, float y) { return {Phase::moved, x, y}; }
TouchEvent ended(float x, float y) { return {Phase::ended, x, y}; }

// Drops the answer whether each touch was taken; tests that need it call handle themselves.
void send(Stage& stage, const std::vector<TouchEvent>& touches) {
  for (const TouchEvent& t : touches) stage.handle(t);
}

// A shape button at (100, 100), 80 x 40: it covers x 60..140 and y 80..120.
const ShapeLook kLook{80, 40, Colour::grey(1, 0.01f), Colour::grey(0.8f, 0.3f)};

// A button that counts its releases.
struct Counted {
  Counted(Stage& stage, Group& parent, float x = 100, float y = 100, const ShapeLook& look = kLook)
      : button(stage, parent, x, y, look) {
    // The action holds this object's address, so a Counted must not be copied or moved once built.
    button.onRelease = [this] { ++releases; };
  }
  Button button;
  int releases = 0;
};

TEST(Button, ActsOnlyWhenATouchThatBeganOnItEndsOnIt) {
  struct Case {
    const char* name;
    std::vector<TouchEvent> touches;
    int releases;
  };
  // Edges count as inside: (140, 120) is the last corner of the shape and x 141 is already out.
  // Moving off only suspends the press, so what decides is where the touch began and where it
  // ends.
  const Case cases[] = {
      {"tap inside", {began(100, 100), ended(100, 100)}, 1},
      {"tap on the corner", {began(140, 120), ended(140, 120)}, 1},
      {"tap just outside", {began(141, 100), ended(141, 100)}, 0},
      {"ends outside", {began(100, 100), ended(200, 100)}, 0},
      {"moves off and ends outside", {began(100, 100), moved(200, 100), ended(200, 100)}, 0},
      {"moves off and back", {began(100, 100), moved(200, 100), moved(110, 90), ended(110, 90)}, 1},
      {"begins outside, ends inside", {began(200, 100), moved(100, 100), ended(100, 100)}, 0},
      {"cancelled", {began(100, 100), {Phase::cancelled, 100, 100}}, 0},
      {"ended with no touch begun", {ended(100, 100)}, 0},
  };
  for (const Case& c : cases) {
    // A new stage for each case, so that no touch still held in one can reach the next.
    Stage stage;
    Counted b(stage, stage.root());
    send(stage, c.touches);
    EXPECT_EQ(b.releases, c.releases) << c.name;
    EXPECT_FALSE(b.button.pressed()) << c.name;
  }
}

TEST(Button, TakesNoTouchWhenDisabledHiddenOrCovered) {
  struct Case {
    const char* name;
    std::function<void(Stage&, Group& layer, Button&)> arrange;
    int releases;
  };
  // The button sits in `layer`, a group of the root; whatever a case adds to the root later is
  // drawn in front of it.
  std::vector<std::unique_ptr<Button>> extras;
  // Centred on (160, 240), the overlay covers x 0..320 and y 0..480, and so the tap at (100, 100).
  const auto overlay = [&](Stage& stage) -> Button& {
    return *extras.emplace_back(std::make_unique<Button>(stage, stage.root(), 160, 240, ShapeLook{320, 480}));
  };
  // The visible and enabled flags decide who gets the touch, and a hidden group hides what is in
  // it. Alpha plays no part, and a plain rectangle is no widget, so the tap goes through it.
  const Case cases[] = {
      {"as it is", [](Stage&, Group&, Button&) {}, 1},
      {"disabled", [](Stage&, Group&, Button& b) { b.enabled = false; }, 0},
      {"hidden", [](Stage&, Group&, Button& b) { b.view().visible = false; }, 0},
      {"in a hidden group", [](Stage&, Group& layer, Button&) { layer.visible = false; }, 0},
      {"with the root hidden", [](Stage& s, Group&, Button&) { s.root().visible = false; }, 0},
      {"fully transparent", [](Stage&, Group&, Button& b) { b.view().alpha = 0; }, 1},
      {"under the busy overlay", [&](Stage& s, Group&, Button&) { overlay(s); }, 0},
      {"under a hidden overlay", [&](Stage& s, Group&, Button&) { overlay(s).view().visible = false; }, 1},
      {"under a disabled overlay", [&](Stage& s, Group&, Button&) { overlay(s).enabled = false; }, 1},
      {"brought in front of the overlay",
       [&](Stage& s, Group& layer, Button&) {
         // The layer was added before the overlay and so lies behind it until toFront moves it
         // past.
         overlay(s);
         layer.toFront();
       },
       1},
      {"under a plain rectangle", [](Stage& s, Group&, Button&) { s.root().add<Rect>(320.f, 480.f).x = 160; },
       1},
  };
  for (const Case& c : cases) {
    extras.clear();
    Stage stage;
    Group& layer = stage.root().add<Group>();
    Counted b(stage, layer);
    c.arrange(stage, layer, b.button);
    tap(stage, 100, 100);
    EXPECT_EQ(b.releases, c.releases) << c.name;
    // The overlays belong to this vector, not to the stage, so they are destroyed here while their
    // stage still exists.
    extras.clear();
  }
}

TEST(Button, TheBusyOverlaySwallowsEveryTouchAndWheel) {
  Stage stage;
  Counted below(stage, stage.root());
  ScrollView view(stage, stage.root(), 0, 200, 320, 100);
  // A Rect is placed by its centre, so this one reaches down to 500. With a viewport 100 high that
  // leaves 400 to scroll, enough for a touch or wheel that got through to show.
  view.content().add<Rect>(10.f, 1000.f);
  Button overlay(stage, stage.root(), 160, 240, ShapeLook{320, 480});
  int swallowed = 0;
  overlay.onRelease = [&] { ++swallowed; };
  tap(stage, 100, 100);
  // Begins and ends on the overlay, so it counts as its second release; had the view received it,
  // the content would have moved by 60.
  drag(stage, {160, 280}, {160, 220});
  // A button has no use for the wheel, so the answer is false, yet being in front it still keeps
  // the turn from the view behind it.
  EXPECT_FALSE(stage.handle(WheelEvent{160, 250, -30}));
  EXPECT_EQ(below.releases, 0);
  EXPECT_EQ(view.scrollY(), 0);
  EXPECT_EQ(swallowed, 2);
}

TEST(Button, LaterGroupsAreInFrontAndToFrontReordersThem) {
  Stage stage;
  Group& back = stage.root().add<Group>();
  Group& front = stage.root().add<Group>();
  Group& nested = back.add<Group>();  // deep inside the back group: still behind the front one
  // This one covers x 60..140 and the other 70..150, so at 105 the drawing order decides.
  Counted a(stage, nested, 100, 100);
  Counted b(stage, front, 110, 100);
  tap(stage, 105, 100);
  EXPECT_EQ(a.releases, 0);
  EXPECT_EQ(b.releases, 1);
  // The nested group moves along with its parent, which puts its button in front.
  back.toFront();
  tap(stage, 105, 100);
  EXPECT_EQ(a.releases, 1);
  EXPECT_EQ(b.releases, 1);
  tap(stage, 145, 100);  // only b covers this point
  EXPECT_EQ(b.releases, 2);
}

TEST(Button, PositionFollowsEveryGroupAbove) {
  Stage stage;
  Group& outer = stage.root().add<Group>();
  outer.x = 50;
  Group& inner = outer.add<Group>();
  inner.y = 30;
  Counted b(stage, inner, 100, 100);  // at (150, 130) on the screen
  tap(stage, 100, 100);
  EXPECT_EQ(b.releases, 0);
  tap(stage, 150, 130);
  EXPECT_EQ(b.releases, 1);
  // A button's place is that of its view group, so changing the group is enough: 50 + 0 across, 30
  // + 100 down.
  b.button.view().x = 0;  // moved with its group: now at (50, 130)
  tap(stage, 50, 130);
  EXPECT_EQ(b.releases, 2);
}

TEST(Button, ATouchOutsideTheStageTreeReachesNoButton) {
  Stage stage;
  // Never added to the root. The button knows the stage all the same, so this shows that a widget
  // must also hang in the tree to be reached.
  Group loose;
  Counted b(stage, loose);
  EXPECT_FALSE(stage.handle(began(100, 100)));
  stage.handle(ended(100, 100));
  EXPECT_EQ(b.releases, 0);
}

TEST(Button, ShowsItsPressedLookOnlyWhileTheTouchIsOnIt) {
  Stage stage;
  Counted b(stage, stage.root());
  // A reference to the button's own shape, not a copy, so each check below sees the fill as it is
  // at that moment.
  const Rect& shape = *b.button.shape();
  EXPECT_EQ(shape.fill, kLook.fill);
  stage.handle(began(100, 100));
  EXPECT_EQ(shape.fill, kLook.pressedFill);
  stage.handle(moved(200, 100));
  EXPECT_EQ(shape.fill, kLook.fill);
  stage.handle(moved(100, 100));
  EXPECT_EQ(shape.fill, kLook.pressedFill);
  stage.handle(ended(100, 100));
  EXPECT_EQ(shape.fill, kLook.fill);

  // With an image look the press is shown by swapping two pictures through their visible flags,
  // not by a change of fill, so exactly one of them is visible at a time.
  Button icon(stage, stage.root(), 200, 300, ImageLook{"UI/playicon.png", 40, 40, "UI/playgrey.png"});
  const Image& normal = *icon.image();
  const Image& pressed = *icon.pressedImage();
  EXPECT_TRUE(normal.visible);
  EXPECT_FALSE(pressed.visible);
  stage.handle(began(200, 300));
  EXPECT_FALSE(normal.visible);
  EXPECT_TRUE(pressed.visible);
  stage.handle(ended(200, 300));
  EXPECT_TRUE(normal.visible);
  EXPECT_FALSE(pressed.visible);
  EXPECT_EQ(Button(stage, stage.root(), 0, 0, ImageLook{"UI/midi.png", 10, 10, ""}).pressedImage(), nullptr);
}

TEST(Button, ALabelTakesItsPressedColourWithTheGroundAndStandsWhereItIsAnchored) {
  Stage stage;
  const ShapeLook look{80, 40, Colour{0, 0, 0, 0}, Colour::grey(0.8f, 0.5f), 8};
  const LabelLook text{"row", 14, kWhite, Colour::grey(0.6f), 0, 10};
  Button b(stage, stage.root(), 100, 100, look, text);
  int releases = 0;
  b.onRelease = [&] { ++releases; };
  ASSERT_NE(b.label(), nullptr);
  const Text& label = *b.label();
  EXPECT_EQ(label.text, "row");
  EXPECT_FLOAT_EQ(label.size, 14);
  EXPECT_FLOAT_EQ(b.shape()->cornerRadius, 8);
  struct Step {
    TouchEvent touch;
    bool pressed;
  };
  // The touch leaves and comes back at (70, 85), still within x 60..140 and y 80..120, so the
  // whole sequence makes one release.
  const Step steps[] = {
      {began(100, 100), true}, {moved(200, 100), false}, {moved(70, 85), true}, {ended(70, 85), false}};
  for (const Step& step : steps) {
    stage.handle(step.touch);
    EXPECT_EQ(label.colour, step.pressed ? text.pressedColour : text.colour) << step.touch.x;
    EXPECT_EQ(b.shape()->fill, step.pressed ? look.pressedFill : look.fill) << step.touch.x;
  }
  EXPECT_EQ(releases, 1);

  // Across the button, 80 wide from -40: left edge 10 in, centred, right edge 10 in; anchors
  // outside 0..1 are clamped.
  struct Place {
    float anchorX, x, textAnchor;
  };
  // The text's own anchor is clamped along with its place, so -2 gives just what 0 gives, and 3
  // what 1 gives.
  const Place places[] = {{0, -30, 0}, {0.5f, 0, 0.5f}, {1, 30, 1}, {-2, -30, 0}, {3, 30, 1}};
  for (const Place& place : places) {
    LabelLook placed = text;
    placed.anchorX = place.anchorX;
    const Button p(stage, stage.root(), 0, 0, look, placed);
    EXPECT_FLOAT_EQ(p.label()->x, place.x) << place.anchorX;
    EXPECT_FLOAT_EQ(p.label()->y, 0) << place.anchorX;
    EXPECT_FLOAT_EQ(p.label()->anchorX, place.textAnchor) << place.anchorX;
  }
  EXPECT_EQ(Button(stage, stage.root(), 0, 0, kLook).label(), nullptr);
}

TEST(Button, HidingOrDisablingItDuringATouchCancelsTheTap) {
  // A good start is not enough for a release: the button must still be visible and enabled when
  // the touch ends.
  for (const bool hide : {true, false}) {
    Stage stage;
    Counted b(stage, stage.root());
    stage.handle(began(100, 100));
    (hide ? b.button.view().visible : b.button.enabled) = false;
    stage.handle(ended(100, 100));
    EXPECT_EQ(b.releases, 0) << (hide ? "hidden" : "disabled");
  }
}

TEST(Button, ANewTouchCancelsTheOneHeld) {
  Stage stage;
  Counted a(stage, stage.root(), 100, 100);
  Counted b(stage, stage.root(), 100, 300);
  stage.handle(began(100, 100));
  stage.handle(began(100, 300));
  EXPECT_FALSE(a.button.pressed());
  EXPECT_TRUE(b.button.pressed());
  // This ends the second touch, the one held by b, at a point off b. The first button lost its
  // press when that touch began, so lying under the point does not help it.
  stage.handle(ended(100, 100));
  EXPECT_EQ(a.releases, 0);
  EXPECT_EQ(b.releases, 0);
}

TEST(Button, MayBeDestroyedByItsOwnActionOrDuringATouch) {
  Stage stage;
  auto doomed = std::make_unique<Button>(stage, stage.root(), 100, 100, kLook);
  int calls = 0;
  // Resetting destroys the button together with its onRelease, and the count afterwards still goes
  // through a capture. The callable must therefore be kept alive outside the button while it runs.
  doomed->onRelease = [&] {
    doomed.reset();
    ++calls;
  };
  tap(stage, 100, 100);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(calls, 1);
  tap(stage, 100, 100);  // its group stays in the tree but takes nothing
  EXPECT_EQ(calls, 1);

  auto held = std::make_unique<Counted>(stage, stage.root(), 200, 200);
  stage.handle(began(200, 200));
  // Destroying a held button must also make the stage drop the touch; otherwise the end that
  // follows would go to a dead widget. Nobody takes it now, hence false.
  held.reset();
  EXPECT_FALSE(stage.handle(ended(200, 200)));
}

// A stage that goes first lets go of the widgets still alive, so destroying one afterwards never
// reaches the stage. To see that, the stage's storage is then filled with a stand-in in which
// every two neighbouring words read as a list holding just that widget: wherever the stage keeps
// its list of widgets, a widget that still reached it would cross itself off and so change the
// storage.
TEST(Stage, WidgetsOutlivingTheirStageAreLeftAlone) {
  // Rounded up to whole words: with words of 8 bytes, a size of 20 gives (20 + 7) / 8 = 3.
  constexpr std::size_t kWords = (sizeof(Stage) + sizeof(std::uintptr_t) - 1) / sizeof(std::uintptr_t);
  alignas(Stage) std::array<std::uintptr_t, kWords> storage{};
  // The button's group hangs here and not under the stage's root, so it outlives the stage as the
  // button does.
  Group other;
  Stage* stage = new (storage.data()) Stage;
  auto button = std::make_unique<Button>(*stage, other, 0, 0, kLook);
  // Called by hand because the stage was placed in local storage; the storage itself stays valid
  // and can be filled afterwards.
  stage->~Stage();

  std::array<Widget*, kWords + 1> listed;
  listed.fill(button.get());
  // Words i and i + 1 point at neighbouring entries, so taken as begin and end they span a single
  // pointer, the button's.
  for (std::size_t i = 0; i < kWords; ++i) storage[i] = reinterpret_cast<std::uintptr_t>(&listed[i]);
  const auto before = storage;
  button.reset();
  EXPECT_EQ(storage, before);
}

// A scroll view at (0, 40) showing 320 x 400 of content reaching down to y 1000 (an invisible
// line): it scrolls from 0 to 600.
struct Scrolling {
  Stage stage;
  ScrollView view{stage, stage.root(), 0, 40, 320, 400};
  Scrolling() {
    Line& extent = view.content().add<Line>(0.f, 0.f, 0.f, 1000.f);
    // Visibility does not matter to the extent, so the line still counts: 1000 less the viewport's
    // 400 leaves 600.
    extent.visible = false;
  }
};

TEST(ScrollView, DragsScrollTheContentWithinItsExtent) {
  Scrolling s;
  EXPECT_FLOAT_EQ(s.view.maxScroll(), 600);
  struct Step {
    float fromY, toY, scroll;
  };
  // Each drag starts from the offset the last one left: 0 + 100, then 100 + 50, then 150 + 730 cut
  // to 600, then 600 - 300, then 300 - 380 raised to 0.
  const Step steps[] = {
      {400, 300, 100},   // up by 100: shows what is further down
      {400, 350, 150},   //
      {430, -300, 600},  // past the end: clamped
      {100, 400, 300},   //
      {50, 430, 0},      // past the top: clamped
      {10, 300, 0},      // begins above the viewport: not its touch
  };
  for (const Step& step : steps) {
    drag(s.stage, {160, step.fromY}, {160, step.toY});
    EXPECT_FLOAT_EQ(s.view.scrollY(), step.scroll) << step.fromY << " to " << step.toY;
    EXPECT_FLOAT_EQ(s.view.content().y, -step.scroll);
  }
}

TEST(ScrollView, TheWheelOverItScrollsWithinItsExtent) {
  Scrolling s;
  struct Step {
    float y, dy, scroll;
    bool taken;
  };
  // The offsets build on each other here too: 50, then 1050 cut to 600, then 500. The viewport
  // ends at 40 + 400 = 440, and that edge still belongs to it, while 441 does not.
  const Step steps[] = {
      {200, -50, 50, true},  // dy < 0 shows what is further down
      {200, -1000, 600, true}, {200, 100, 500, true}, {20, -50, 500, false},  // above the viewport
      {441, 50, 500, false},                                                  // below it
      {440, 1000, 0, true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(s.stage.handle(WheelEvent{160, step.y, step.dy}), step.taken) << step.y << " " << step.dy;
    EXPECT_FLOAT_EQ(s.view.scrollY(), step.scroll) << step.y << " " << step.dy;
  }
}

TEST(ScrollView, ContentThatShrinksOrAViewThatGrowsPullsTheOffsetBack) {
  Scrolling s;
  s.view.scrollTo(550);
  // A viewport 500 high leaves only 1000 - 500 to scroll, so resize itself must pull 550 back to
  // 500 without waiting for the next scroll.
  s.view.resize(320, 500);
  EXPECT_FLOAT_EQ(s.view.scrollY(), 500);
  s.view.content().clear();
  // Without content the furthest offset is 0, so a request for 100 ends there.
  s.view.scrollTo(100);
  EXPECT_FLOAT_EQ(s.view.scrollY(), 0);
}

TEST(ScrollView, ContentBottomReachesTheLowestObject) {
  struct Case {
    const char* name;
    std::function<void(Group&)> fill;
    float bottom;
  };
  // Rectangles and images reach half their height below their y, as in 100 + 40 / 2 = 120, and a
  // line reaches its lower end, 10 + 30. Text depends on its anchor: 0 + 20 when it hangs, 100 +
  // 10 when centred. Groups add their own y, 100 - 60 + 10 = 50, and a result above the top
  // becomes 0.
  const Case cases[] = {
      {"empty", [](Group&) {}, 0},
      {"line", [](Group& g) { g.add<Line>(0.f, 30.f, 5.f, 5.f).y = 10; }, 40},
      {"rectangle", [](Group& g) { g.add<Rect>(10.f, 40.f).y = 100; }, 120},
      {"image", [](Group& g) { g.add<Image>("UI/quaver.png", 10.f, 20.f).y = 50; }, 60},
      {"text hanging from its anchor", [](Group& g) { g.add<Text>("5", 20.f).anchorY = 0; }, 20},
      {"text centred", [](Group& g) { g.add<Text>("5", 20.f).y = 100; }, 110},
      {"invisible rectangle",
       [](Group& g) {
         Rect& r = g.add<Rect>(0.f, 0.f);
         r.y = 300;
         r.visible = false;
       },
       300},
      {"nested group",
       [](Group& g) {
         Group& inner = g.add<Group>();
         inner.y = 100;
         inner.add<Rect>(10.f, 20.f).y = -60;
       },
       50},
      {"the lowest of several",
       [](Group& g) {
         g.add<Rect>(10.f, 10.f).y = 500;
         g.add<Rect>(10.f, 10.f).y = 50;
       },
       505},
      {"everything above the top", [](Group& g) { g.add<Rect>(10.f, 10.f).y = -50; }, 0},
  };
  for (const Case& c : cases) {
    Group g;
    c.fill(g);
    EXPECT_FLOAT_EQ(contentBottom(g), c.bottom) << c.name;
  }
}

TEST(ScrollView, AButtonInsideTakesTapsWhereItShowsAndOnlyInsideTheViewport) {
  Scrolling s;
  Counted b(s.stage, s.view.content(), 160, 700);    // 680..720 in the content
  Counted edge(s.stage, s.view.content(), 60, 390);  // 410..450 on the screen: partly below the viewport
  tap(s.stage, 160, 740);                            // where it would be, but outside the viewport
  EXPECT_EQ(b.releases, 0);
  // On the button, which reaches to 450, but past the viewport's end at 440; the next tap, at 430,
  // is within both.
  tap(s.stage, 60, 445);
  EXPECT_EQ(edge.releases, 0);
  tap(s.stage, 60, 430);
  EXPECT_EQ(edge.releases, 1);
  s.view.scrollTo(600);
  tap(s.stage, 160, 140);  // 40 + 700 - 600
  EXPECT_EQ(b.releases, 1);
}

TEST(ScrollView, DraggingFromAButtonInsideCancelsItsPressAndScrolls) {
  Scrolling s;
  Counted b(s.stage, s.view.content(), 160, 200);  // on the screen at y 240
  // A wiggle within the slop is still a tap.
  send(s.stage, {began(160, 240), moved(162, 243), ended(162, 243)});
  EXPECT_EQ(b.releases, 1);
  EXPECT_FLOAT_EQ(s.view.scrollY(), 0);
  // Past the slop the view takes over, from where the touch began.
  s.stage.handle(began(160, 240));
  // Three units are still within the slop, so the button keeps its press and nothing scrolls yet.
  s.stage.handle(moved(160, 237));
  EXPECT_TRUE(b.button.pressed());
  s.stage.handle(moved(160, 200));
  EXPECT_FALSE(b.button.pressed());
  EXPECT_FLOAT_EQ(s.view.scrollY(), 40);
  s.stage.handle(moved(160, 240));  // back over the button: still a scroll
  EXPECT_FALSE(b.button.pressed());
  s.stage.handle(moved(160, 150));
  s.stage.handle(ended(160, 150));
  // The offset follows the distance from the start of the touch, 240 - 150 = 90, so the trip back
  // to 240 in between leaves no trace. The release adds no tap, since the button lost its press
  // for good.
  EXPECT_FLOAT_EQ(s.view.scrollY(), 90);
  EXPECT_EQ(b.releases, 1);
  // The wheel over the button scrolls the view around it.
  EXPECT_TRUE(s.stage.handle(WheelEvent{160, 200, 50}));
  EXPECT_FLOAT_EQ(s.view.scrollY(), 40);
}

TEST(ScrollView, AButtonOutsideAnyScrollViewKeepsItsPressWhileDragged) {
  Stage stage;
  Counted b(stage, stage.root());
  // Moves 76 across and 18 down, far more than the wiggle allowed inside a scroll view, but there
  // is no view to take the touch over and both ends lie on the button.
  send(stage, {began(62, 100), moved(138, 118), ended(138, 118)});
  EXPECT_EQ(b.releases, 1);
}

TEST(ScrollView, ARendererLearnsTheClipOfItsGroup) {
  Stage stage;
  auto view = std::make_unique<ScrollView>(stage, stage.root(), 10, 40, 300, 400);
  const Group& group = view->view();
  const auto clip = stage.clipOf(group);
  ASSERT_TRUE(clip.has_value());
  // The clip is in the group's own coordinates, so it starts at 0, 0 although the view stands at
  // (10, 40).
  EXPECT_FLOAT_EQ(clip->left, 0);
  EXPECT_FLOAT_EQ(clip->top, 0);
  EXPECT_FLOAT_EQ(clip->width, 300);
  EXPECT_FLOAT_EQ(clip->height, 400);
  EXPECT_FALSE(stage.clipOf(view->content()).has_value());
  EXPECT_FALSE(stage.clipOf(stage.root()).has_value());
  // The group stays in the tree when its view goes, so the reference remains usable, but the stage
  // must forget the clip that belonged to it.
  view.reset();
  EXPECT_FALSE(stage.clipOf(group).has_value());
}

// A slider of width 200 centred on (160, 300): 0 at x 60, 100 at x 260.
struct Sliding {
  Stage stage;
  Slider slider{stage, stage.root(), 160, 300, 50};
  std::vector<int> changes;
  Sliding() {
    slider.onChange = [this](int v) { changes.push_back(v); };
  }
};

TEST(Slider, DraggingSetsWholeValuesClampedToTheEnds) {
  Sliding s;
  struct Step {
    TouchEvent touch;
    int value;
  };
  // The value is (x - 60) / 2, rounded and kept within 0..100: 110 gives 25, and 258.9 gives 99.45
  // and so 99. Once the touch is held, its y no longer matters.
  const Step steps[] = {
      {began(160, 300), 50},   // on the knob: no change
      {moved(110, 300), 25},   //
      {moved(60, 305), 0},     //
      {moved(0, 300), 0},      // past the left end
      {moved(400, 250), 100},  // past the right end, and off the track: the drag goes on
      {moved(258.9f, 300), 99}, {moved(161.5f, 300), 51},  // 50.75 rounds up
      {ended(161.5f, 300), 51},
  };
  for (const Step& step : steps) {
    s.stage.handle(step.touch);
    EXPECT_EQ(s.slider.value(), step.value) << step.touch.x;
    // The knob's x is relative to the slider's centre, so value 0 is at -100 and each whole step
    // moves it by 2.
    EXPECT_FLOAT_EQ(s.slider.knob().x, -100 + 2.f * static_cast<float>(step.value));
    EXPECT_FLOAT_EQ(s.slider.filled().width, 2.f * static_cast<float>(step.value));
  }
  // Reported only when the whole value changes: the touch on the knob, the second 0 and the final
  // end add nothing.
  EXPECT_EQ(s.changes, (std::vector{25, 0, 100, 99, 51}));
}

TEST(Slider, ATouchJumpsTheKnobOnlyWhenItLandsOnTheSlider) {
  Sliding s;
  tap(s.stage, 160, 340);  // below it
  EXPECT_EQ(s.slider.value(), 50);
  tap(s.stage, 50, 300);  // left of the track, on the overhang of the knob at 0
  EXPECT_EQ(s.slider.value(), 0);
  s.slider.enabled = false;
  tap(s.stage, 210, 300);
  EXPECT_EQ(s.slider.value(), 0);
  EXPECT_EQ(s.changes, (std::vector{0}));
}

TEST(Slider, SetValueClampsAndStaysQuiet) {
  Sliding s;
  s.slider.setValue(150);
  EXPECT_EQ(s.slider.value(), 100);
  s.slider.setValue(-3);
  EXPECT_EQ(s.slider.value(), 0);
  EXPECT_FLOAT_EQ(s.slider.knob().x, -100);
  // Values set by code are not reported, so a caller can set one from its own state without being
  // called back. The constructor clamps as well, as the next line shows.
  EXPECT_TRUE(s.changes.empty());
  EXPECT_EQ(Slider(s.stage, s.stage.root(), 0, 0, 101).value(), 100);
}

TEST(Slider, InsideAScrollViewItKeepsItsDrag) {
  Scrolling s;
  Slider slider(s.stage, s.view.content(), 160, 200, 50);  // on the screen at y 240
  // Goes 50 right and 100 up. The slider gains 50 / 2 = 25, and the climb, which would scroll the
  // view if the touch had begun on a button, is ignored.
  drag(s.stage, {160, 240}, {210, 140});
  EXPECT_EQ(slider.value(), 75);
  EXPECT_FLOAT_EQ(s.view.scrollY(), 0);
}

TEST(Checkbox, FlipsOnATapAndShowsItsState) {
  Stage stage;
  // Built with the default values, to compare against the checkbox made without a look of its own;
  // the two must agree for the checks to hold.
  const CheckboxLook look;
  Checkbox box(stage, stage.root(), 100, 100, false);
  std::vector<bool> changes;
  box.onChange = [&](bool on) { changes.push_back(on); };
  EXPECT_EQ(box.track().fill, look.off);
  EXPECT_LT(box.knob().x, 0);
  tap(stage, 100, 100);
  EXPECT_TRUE(box.on());
  EXPECT_EQ(box.track().fill, look.on);
  EXPECT_GT(box.knob().x, 0);
  // When on, the knob's right edge stops knobInset short of the track's right edge, half the width
  // from the centre.
  EXPECT_FLOAT_EQ(box.knob().x + box.knob().width / 2 + look.knobInset, look.width / 2);
  send(stage, {began(100, 100), moved(200, 100), ended(200, 100)});  // slid off: no tap
  EXPECT_TRUE(box.on());
  tap(stage, 120, 110);
  EXPECT_FALSE(box.on());
  box.setOn(true);
  EXPECT_TRUE(box.on());
  EXPECT_EQ(box.track().fill, look.on);
  box.enabled = false;
  tap(stage, 100, 100);
  EXPECT_TRUE(box.on());
  // Two entries for the two taps that took effect; setOn, the touch that slid off and the tap
  // while disabled report nothing.
  EXPECT_EQ(changes, (std::vector{true, false}));
}

TEST(Stage, KeyHandlersAreAskedInOrderUntilOneTakesTheKey) {
  Stage stage;
  std::vector<std::string> asked;
  stage.addKeyHandler([&](const KeyEvent&) {
    asked.emplace_back("first");
    return false;
  });
  stage.addKeyHandler([&](const KeyEvent& k) {
    asked.emplace_back("second");
    return k.keyName == "j";
  });
  // Takes whatever reaches it, so its absence from the log for "j" shows that the second handler
  // ended the round.
  const KeyHandlerId third = stage.addKeyHandler([&](const KeyEvent&) {
    asked.emplace_back("third");
    return true;
  });
  EXPECT_TRUE(stage.handle(KeyEvent{"j"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"first", "second"}));
  asked.clear();
  EXPECT_TRUE(stage.handle(KeyEvent{"back"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"first", "second", "third"}));
  asked.clear();
  stage.removeKeyHandler(third);
  // An id that was never given out is ignored, and the two remaining handlers stay registered.
  stage.removeKeyHandler(12345);
  EXPECT_FALSE(stage.handle(KeyEvent{"back"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"first", "second"}));
}

TEST(Stage, KeyHandlersChangedWhileAKeyIsHandledTakeEffectAsDocumented) {
  Stage stage;
  std::vector<std::string> asked;
  const auto logger = [&](std::string name) {
    // The name is captured by value because this function's parameter is gone by the time a key
    // arrives; the log outlives the handlers' use and can be held by reference.
    return [&asked, name](const KeyEvent&) {
      asked.push_back(name);
      return false;
    };
  };
  KeyHandlerId doomed = 0;
  bool added = false;
  // A removal counts at once, so "doomed" is skipped in the same round, while an added handler
  // waits for the next key. The id is captured by reference, since that handler is registered only
  // afterwards.
  stage.addKeyHandler([&](const KeyEvent&) {
    asked.emplace_back("changer");
    stage.removeKeyHandler(doomed);
    if (!added) stage.addKeyHandler(logger("newcomer"));
    added = true;
    return false;
  });
  doomed = stage.addKeyHandler(logger("doomed"));
  stage.addKeyHandler(logger("kept"));
  EXPECT_FALSE(stage.handle(KeyEvent{"j"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"changer", "kept"}));
  asked.clear();
  // The changer removes the same id again here, which must do no harm, and its flag keeps it from
  // adding a second newcomer.
  EXPECT_FALSE(stage.handle(KeyEvent{"j"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"changer", "kept", "newcomer"}));
}

}  // namespace
}  // namespace riff::engine
