// Widgets: buttons, a scrolling view, a slider and an on/off switch, each a group of plain
// display objects (so a renderer draws them without knowing them), and the Stage that routes
// touches, the wheel and keys to them.
//
// A widget adds its own group to a parent group when it is made and keeps pointers to the
// objects in it: those objects must outlive the widget (destroy the widget before clearing or
// removing its group). A widget registers with its Stage for as long as it lives; destroying
// it leaves its group in the tree, drawn but taking no input.
//
// Only widgets take input: other display objects (backgrounds, text, images) let touches
// through to whatever is under them, and so do disabled widgets and hidden ones (a widget is
// hidden when its group or any group above it is invisible). Opacity does not matter: a nearly
// transparent full-screen button on top takes every touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/scene.h"

namespace riff::engine {

class Stage;

// A point in content units.
struct Point {
  float x = 0, y = 0;
};

// An upright rectangle by its top-left corner and size; the edges belong to it.
struct Box {
  float left = 0, top = 0, width = 0, height = 0;

  bool contains(float x, float y) const {
    return x >= left && x <= left + width && y >= top && y <= top + height;
  }
};

// Where an object's own origin lies in the coordinates of the top of its tree: its x, y plus
// those of every group above it.
Point positionInRoot(const DisplayObject& object);

// Whether an object and every group above it are visible.
bool shownInTree(const DisplayObject& object);

// The lowest point reached by the objects of a group, in the group's coordinates: lines by
// their end points, rectangles and images by their lower edge, text by its anchor and font
// size (taken as its height), nested groups by their own content. Invisible objects count.
// 0 for an empty group; objects reaching no lower than 0 give 0.
float contentBottom(const Group& group);

// What every widget has: its group in the display tree, a touch area and the handling of one
// touch at a time. The Stage calls the touch functions with points in root coordinates.
class Widget {
 public:
  // Registers with the stage and adds the widget's group to `parent` at (x, y).
  Widget(Stage& stage, Group& parent, float x, float y);
  // Unregisters; a touch the widget held goes nowhere afterwards.
  virtual ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  // The widget's group: move it with x and y, hide it with visible, add decorations to it.
  Group& view() { return *view_; }
  const Group& view() const { return *view_; }

  // The touch area in the coordinates of the widget's group.
  virtual Box area() const = 0;
  // Whether a point in root coordinates falls in the touch area (visibility aside).
  bool contains(float x, float y) const;
  // Whether the widget's group and all groups above it are visible.
  bool shown() const { return shownInTree(*view_); }

  // A disabled widget still draws but takes no touches or wheel turns.
  bool enabled = true;

  // Handling of a touch the Stage gave to this widget.
  virtual void touchBegan(Point) {}
  virtual void touchMoved(Point) {}
  virtual void touchEnded(Point) {}
  virtual void touchCancelled() {}
  // Handles a wheel turn over the widget; false passes it to the enclosing scroll view.
  virtual bool wheel(const WheelEvent&) { return false; }
  // Whether a touch that began on this widget and then drags is handed to the enclosing
  // scroll view (taps do; a slider keeps its drags).
  virtual bool yieldsToScroll() const { return false; }
  // Whether the widget scrolls when dragged (and so takes drags handed over by taps).
  virtual bool scrolls() const { return false; }
  // Whether drawing and touches of the objects inside the widget's group are limited to its
  // area.
  virtual bool clipsContent() const { return false; }

 private:
  friend class Stage;
  Stage* stage_;
  Group* view_;
};

// A tap area: a touch that begins on it shows it pressed while the touch stays inside, and acts
// when the touch ends inside. Moving off un-presses it, moving back presses it again.
class TapWidget : public Widget {
 public:
  // A touch area of width x height centred on (x, y); a negative size counts as 0.
  TapWidget(Stage& stage, Group& parent, float x, float y, float width, float height);

  bool pressed() const { return pressed_; }
  Box area() const override { return {-width_ / 2, -height_ / 2, width_, height_}; }

  void touchBegan(Point p) override;
  void touchMoved(Point p) override;
  void touchEnded(Point p) override;
  void touchCancelled() override { setPressed(false); }
  bool yieldsToScroll() const override { return true; }

 protected:
  // Shows the pressed state or the normal one.
  virtual void showPressed(bool) {}
  // Acts on a tap. It may destroy the widget: nothing of the widget is used after it.
  virtual void tapped() = 0;

 private:
  void setPressed(bool pressed);
  float width_, height_;
  bool pressed_ = false;
};

// The looks of a button drawn as a rectangle.
struct ShapeLook {
  float width = 0, height = 0;
  Colour fill = Colour::grey(1, 0.01f);
  Colour pressedFill = Colour::grey(0.8f, 0.3f);
  float cornerRadius = 0;  // rounds the rectangle's corners (Rect::cornerRadius)
};

// A line of text on a shape button, in one colour at rest and another while pressed. anchorX
// places it across the button: 0 puts its left edge `inset` right of the button's left edge, 1
// its right edge `inset` left of the right edge, 0.5 its centre on the button's centre. It
// stands centred on the button's height.
struct LabelLook {
  std::string text;
  float size = 14;
  Colour colour = kWhite;
  Colour pressedColour = Colour::grey(0.6f);
  float anchorX = 0.5f;
  float inset = 0;
};

// The looks of a button drawn as an image, with an optional other image while pressed.
struct ImageLook {
  std::string image;
  float width = 0, height = 0;
  std::string pressedImage;  // empty: the image stays as it is while pressed
};

// A button: a rectangle or an image centred on (x, y) that calls onRelease on a tap.
class Button final : public TapWidget {
 public:
  Button(Stage& stage, Group& parent, float x, float y, const ShapeLook& look);
  // A shape button with a text label drawn over the rectangle.
  Button(Stage& stage, Group& parent, float x, float y, const ShapeLook& look, const LabelLook& label);
  Button(Stage& stage, Group& parent, float x, float y, const ImageLook& look);

  // Called when a touch that began on the button ends on it.
  std::function<void()> onRelease;

  // The drawn rectangle of a shape button; null for an image button.
  Rect* shape() const { return shape_; }
  // The image and the pressed image (null when there is none) of an image button.
  Image* image() const { return image_; }
  Image* pressedImage() const { return pressedImage_; }
  // The label of a shape button made with one; null otherwise.
  Text* label() const { return label_; }

 protected:
  void showPressed(bool pressed) override;
  void tapped() override;

 private:
  Rect* shape_ = nullptr;
  Colour fill_, pressedFill_;
  Image* image_ = nullptr;
  Image* pressedImage_ = nullptr;
  Text* label_ = nullptr;
  Colour labelColour_, labelPressedColour_;
};

// The looks of an on/off switch: a track in the on or off colour and a knob at its right or
// left end.
struct CheckboxLook {
  float width = 50, height = 28;
  Colour on{0.2f, 0.55f, 1, 1};
  Colour off = Colour::grey(0.8f);
  Colour knob = kWhite;
  float knobInset = 2;  // gap around the knob inside the track
};

// An on/off switch centred on (x, y) that flips on a tap.
class Checkbox final : public TapWidget {
 public:
  Checkbox(Stage& stage, Group& parent, float x, float y, bool on, const CheckboxLook& look = {});

  bool on() const { return on_; }
  // Sets the state without calling onChange.
  void setOn(bool on);
  // Called with the new state after a tap flips it.
  std::function<void(bool)> onChange;

  Rect& track() const { return *track_; }
  Rect& knob() const { return *knob_; }

 protected:
  void tapped() override;

 private:
  CheckboxLook look_;
  bool on_ = false;
  Rect* track_;
  Rect* knob_;
};

// The looks of a slider: a horizontal track, its filled part left of the knob, and the knob.
struct SliderLook {
  float width = 200;  // from value 0 at the left end to 100 at the right; at least 1
  float trackHeight = 4;
  float knobSize = 24;
  Colour track = Colour::grey(0.8f);
  Colour filled{0.2f, 0.55f, 1, 1};
  Colour knob = kWhite;
  Colour knobStroke = Colour::grey(0.5f);
};

// A slider of whole numbers 0 to 100 with its track centred on (x, y). A touch on it moves the
// knob under the finger and dragging keeps it there, clamped to the ends.
class Slider final : public Widget {
 public:
  // A value outside 0..100 is clamped.
  Slider(Stage& stage, Group& parent, float x, float y, int value, const SliderLook& look = {});

  int value() const { return value_; }
  // Sets the value, clamped to 0..100, without calling onChange.
  void setValue(int value);
  // Called with the new value whenever a touch changes it.
  std::function<void(int)> onChange;

  Box area() const override;
  void touchBegan(Point p) override { follow(p); }
  void touchMoved(Point p) override { follow(p); }

  Rect& track() const { return *track_; }
  Rect& filled() const { return *filled_; }
  Rect& knob() const { return *knob_; }

 private:
  void follow(Point p);
  void place();
  SliderLook look_;
  int value_ = 0;
  Rect* track_;
  Rect* filled_;
  Rect* knob_;
};

// A vertically scrolling view: its group sits at (left, top) and shows a viewport of the given
// size onto `content`, a group scrolled up by scrollY(). Drags and the wheel over it scroll,
// clamped between 0 and the content's bottom (see contentBottom) less the viewport height.
// Touches outside the viewport do not reach what is inside, and a renderer clips drawing to it
// (Stage::clipOf).
class ScrollView final : public Widget {
 public:
  // A negative size counts as 0.
  ScrollView(Stage& stage, Group& parent, float left, float top, float width, float height);

  Group& content() const { return *content_; }
  float scrollY() const { return scrollY_; }
  // The largest scroll offset the content allows now.
  float maxScroll() const;
  // Scrolls to an offset, clamped to 0..maxScroll(); NaN counts as 0.
  void scrollTo(float y);
  // Changes the viewport size (and re-clamps the offset).
  void resize(float width, float height);

  Box area() const override { return {0, 0, width_, height_}; }
  void touchBegan(Point p) override;
  void touchMoved(Point p) override;
  bool wheel(const WheelEvent& event) override;
  bool scrolls() const override { return true; }
  bool clipsContent() const override { return true; }

 private:
  float width_, height_;
  float scrollY_ = 0;
  float dragStartY_ = 0, dragStartScroll_ = 0;
  Group* content_;
};

// Names a key handler of a Stage; 0 is never handed out.
using KeyHandlerId = std::uint64_t;

// Holds the root of the display tree and routes input to the widgets in it. One touch at a time
// (the mouse on the desktop): it belongs to the widget it began on until it ends.
class Stage {
 public:
  Stage() = default;
  // Widgets still alive stop using the stage.
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // The top of the display tree the renderer draws.
  Group& root() { return root_; }
  const Group& root() const { return root_; }

  // Routes a touch. A touch begins on the front-most enabled, shown widget under it (objects
  // later in a group are in front, a widget inside another widget's group is in front of it)
  // and stays with it; a tap widget inside a scroll view hands the touch to the scroll view
  // once it has moved more than dragSlop from where it began. A new touch that begins while
  // one is held cancels the held one. Returns whether a widget took the event.
  bool handle(const TouchEvent& event);
  // Gives a wheel turn to the front-most enabled, shown widget under it and then to the widgets
  // whose groups hold that one (its scroll views), nearest first, until one takes it. Returns
  // whether one did.
  bool handle(const WheelEvent& event);
  // Asks the key handlers in the order they were added until one returns true; returns
  // whether one did. A handler removed by an earlier one is not asked; one added while the key
  // is handled is asked from the next key on.
  bool handle(const KeyEvent& event);

  // Adds a key handler after the others; an empty handler is never asked.
  KeyHandlerId addKeyHandler(std::function<bool(const KeyEvent&)> handler);
  // Removes a key handler; an unknown id is left alone.
  void removeKeyHandler(KeyHandlerId id);

  // Makes the stage modal to a layer, as an alert over everything is: while it is, touches and
  // wheel turns reach only the widgets inside `layer` (a touch held by a widget outside it is
  // cancelled at once), and every key goes to `keys` alone and counts as taken, no key handler
  // being asked. Another call replaces the layer; null ends it. The layer must stay in the tree
  // while it is set.
  void setModal(const Group* layer, std::function<void(const KeyEvent&)> keys);
  // The modal layer; null when there is none.
  const Group* modal() const { return modal_; }

  // The rectangle, in the group's own coordinates (those of its children), outside which
  // nothing of the group is to be drawn; none for a group no widget clips.
  std::optional<Box> clipOf(const Group& group) const;

  // How far a touch may move before a tap inside a scroll view becomes a scroll.
  float dragSlop = 6;

 private:
  friend class Widget;
  struct Hit {
    Widget* widget;
    std::vector<std::size_t> path;  // child indexes from the root: greater is further in front
  };
  void add(Widget& widget) { widgets_.push_back(&widget); }
  void forget(Widget& widget);
  std::optional<std::vector<std::size_t>> reachable(const Widget& widget, Point p) const;
  std::vector<Hit> hitsAt(Point p) const;  // front-most first
  void releaseTouch();

  Group root_;
  std::vector<Widget*> widgets_;
  Widget* touchOwner_ = nullptr;
  Widget* scrollParent_ = nullptr;  // where the touch goes when its tap turns into a drag
  Point touchStart_;

  struct KeyHandler {
    KeyHandlerId id;
    std::function<bool(const KeyEvent&)> handler;
  };
  std::vector<KeyHandler> keyHandlers_;
  KeyHandlerId lastKeyHandler_ = 0;
  const Group* modal_ = nullptr;
  std::function<void(const KeyEvent&)> modalKeys_;
};

}  // namespace riff::engine
