/*
 * Turns touches, wheel turns and keys into widget behaviour. Widgets and their stage hold raw
 * pointers to each other, and construction and destruction on either side keep these in step. For
 * a new touch the stage gathers the widgets under the point, sorts them by their place in the tree
 * and gives the touch to the front-most; later phases go to that owner without a new search,
 * unless a drag hands it to a scroll view. Button, checkbox and slider update their shapes first
 * and call their callback last, from a local copy.
 */
#include "engine/widgets.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace riff::engine {

namespace {

// The lowest point of a group's objects in its coordinates; none for an empty group.
std::optional<float> lowestPoint(const Group& group) {
  std::optional<float> lowest;
  for (const auto& child : group.children()) {
    std::optional<float> bottom;
    switch (child->kind()) {
      case ObjectKind::line: {
        const auto& line = static_cast<const Line&>(*child);
        bottom = line.y + std::max(line.y1, line.y2);
        break;
      }
      case ObjectKind::rect: bottom = child->y + static_cast<const Rect&>(*child).height / 2; break;
      case ObjectKind::image: bottom = child->y + static_cast<const Image&>(*child).height / 2; break;
      case ObjectKind::text: {
        const auto& text = static_cast<const Text&>(*child);
        // With y 100, size 20 and anchorY 0.5 the bottom is 100 + 0.5 * 20 = 110; an anchorY of 1
        // puts it at y itself.
        bottom = text.y + (1 - text.anchorY) * text.size;
        break;
      }
      case ObjectKind::group:
        // A nested group with nothing in it gives no bottom, so its own y does not count.
        if (const auto inner = lowestPoint(static_cast<const Group&>(*child))) bottom = child->y + *inner;
        break;
    }
    if (bottom && (!lowest || *bottom > *lowest)) lowest = bottom;
  }
  return lowest;
}

// Whether an object is `group` or lies inside it.
bool inside(const DisplayObject& object, const Group& group) {
  for (const DisplayObject* o = &object; o != nullptr; o = o->parent())
    if (o == &group) return true;
  return false;
}

bool isPrefix(const std::vector<std::size_t>& prefix, const std::vector<std::size_t>& path) {
  // Strictly shorter, so a path is no prefix of itself: {0, 2} is one of {0, 2, 1} but not of {0,
  // 2}. Between widget paths, a prefix means the first widget's group holds the second's.
  return prefix.size() < path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

Point positionInRoot(const DisplayObject& object) {
  Point p;
  for (const DisplayObject* o = &object; o != nullptr; o = o->parent()) {
    p.x += o->x;
    p.y += o->y;
  }
  return p;
}

bool shownInTree(const DisplayObject& object) {
  for (const DisplayObject* o = &object; o != nullptr; o = o->parent())
    if (!o->visible) return false;
  return true;
}

float contentBottom(const Group& group) { return std::max(0.f, lowestPoint(group).value_or(0)); }

// ---- Widget

Widget::Widget(Stage& stage, Group& parent, float x, float y) : stage_(&stage), view_(&parent.add<Group>()) {
  view_->x = x;
  view_->y = y;
  // The widget is still under construction here: the stage only stores its address and calls
  // nothing on it.
  stage.add(*this);
}

Widget::~Widget() {
  // Null when the stage was destroyed first.
  if (stage_ != nullptr) stage_->forget(*this);
}

bool Widget::contains(float x, float y) const {
  const Point origin = positionInRoot(*view_);
  return area().contains(x - origin.x, y - origin.y);
}

// ---- TapWidget

TapWidget::TapWidget(Stage& stage, Group& parent, float x, float y, float width, float height)
    : Widget(stage, parent, x, y), width_(std::max(0.f, width)), height_(std::max(0.f, height)) {}

void TapWidget::touchBegan(Point) { setPressed(true); }

void TapWidget::touchMoved(Point p) { setPressed(contains(p.x, p.y)); }

void TapWidget::touchEnded(Point p) {
  // Decided before the pressed look is cleared, and again on enabled and shown, since either may
  // have changed while the finger was down. The tap itself comes last because it may destroy the
  // widget.
  const bool tap = contains(p.x, p.y) && enabled && shown();
  setPressed(false);
  if (tap) tapped();
}

void TapWidget::setPressed(bool pressed) {
  // Moves arrive in numbers with the same answer; showPressed runs only when the state really
  // changes.
  if (pressed == pressed_) return;
  pressed_ = pressed;
  showPressed(pressed);
}

// ---- Button

Button::Button(Stage& stage, Group& parent, float x, float y, const ShapeLook& look)
    : TapWidget(stage, parent, x, y, look.width, look.height),
      fill_(look.fill),
      pressedFill_(look.pressedFill) {
  shape_ = &view().add<Rect>(std::max(0.f, look.width), std::max(0.f, look.height));
  shape_->fill = fill_;
  shape_->cornerRadius = look.cornerRadius;
}

Button::Button(Stage& stage, Group& parent, float x, float y, const ShapeLook& look, const LabelLook& label)
    : Button(stage, parent, x, y, look) {
  labelColour_ = label.colour;
  labelPressedColour_ = label.pressedColour;
  label_ = &view().add<Text>(label.text, label.size);
  const float width = shape_->width, anchorX = std::clamp(label.anchorX, 0.f, 1.f);
  // For a width of 100 and an inset of 10, anchorX 0 gives x -40, 0.5 gives 0 and 1 gives 40. The
  // text's own anchor takes the same value, so it grows away from the edge it is set against.
  label_->x = -width / 2 + label.inset + anchorX * (width - 2 * label.inset);
  label_->anchorX = anchorX;
  label_->colour = labelColour_;
}

Button::Button(Stage& stage, Group& parent, float x, float y, const ImageLook& look)
    : TapWidget(stage, parent, x, y, look.width, look.height) {
  image_ = &view().add<Image>(look.image, look.width, look.height);
  if (!look.pressedImage.empty()) {
    pressedImage_ = &view().add<Image>(look.pressedImage, look.width, look.height);
    pressedImage_->visible = false;
  }
}

void Button::showPressed(bool pressed) {
  if (shape_ != nullptr) shape_->fill = pressed ? pressedFill_ : fill_;
  if (label_ != nullptr) label_->colour = pressed ? labelPressedColour_ : labelColour_;
  if (pressedImage_ != nullptr) {
    // The two images swap visibility, so just one of them shows at a time.
    image_->visible = !pressed;
    pressedImage_->visible = pressed;
  }
}

void Button::tapped() {
  // A copy: the action may destroy the button and with it onRelease.
  const std::function<void()> action = onRelease;
  if (action) action();
}

// ---- Checkbox

Checkbox::Checkbox(Stage& stage, Group& parent, float x, float y, bool on, const CheckboxLook& look)
    : TapWidget(stage, parent, x, y, look.width, look.height), look_(look) {
  look_.width = std::max(0.f, look_.width);
  look_.height = std::max(0.f, look_.height);
  const float knob = std::max(0.f, look_.height - 2 * look_.knobInset);
  track_ = &view().add<Rect>(look_.width, look_.height);
  knob_ = &view().add<Rect>(knob, knob);
  knob_->fill = look_.knob;
  // Needs look_, track_ and knob_ in place, as it colours the one and moves the other.
  setOn(on);
}

void Checkbox::setOn(bool on) {
  on_ = on;
  track_->fill = on ? look_.on : look_.off;
  // With the default look the knob is 28 - 2 * 2 = 24 wide and the reach is 25 - 2 - 12 = 11,
  // leaving the inset free at either end. A track too narrow for any travel gives 0, and the knob
  // stays centred.
  const float reach = std::max(0.f, look_.width / 2 - look_.knobInset - knob_->width / 2);
  knob_->x = on ? reach : -reach;
}

void Checkbox::tapped() {
  setOn(!on_);
  // State and callback are both copied, as the callback may destroy the checkbox or set it again.
  const bool now = on_;
  const std::function<void(bool)> changed = onChange;
  if (changed) changed(now);
}

// ---- Slider

Slider::Slider(Stage& stage, Group& parent, float x, float y, int value, const SliderLook& look)
    : Widget(stage, parent, x, y), look_(look) {
  // Written as a negation so that NaN also becomes 1; follow() divides by this width.
  if (!(look_.width >= 1)) look_.width = 1;
  track_ = &view().add<Rect>(look_.width, look_.trackHeight);
  track_->fill = look_.track;
  filled_ = &view().add<Rect>(0, look_.trackHeight);
  filled_->fill = look_.filled;
  knob_ = &view().add<Rect>(look_.knobSize, look_.knobSize);
  knob_->fill = look_.knob;
  knob_->stroke = look_.knobStroke;
  knob_->strokeWidth = 1;
  setValue(value);
}

void Slider::setValue(int value) {
  value_ = std::clamp(value, 0, 100);
  place();
}

Box Slider::area() const {
  const float height = std::max(look_.knobSize, look_.trackHeight);
  // Half a knob wider than the track at each end, so the knob can be taken hold of fully at 0 and
  // 100: the default look covers -112 to 112 across.
  return {-look_.width / 2 - look_.knobSize / 2, -height / 2, look_.width + look_.knobSize, height};
}

void Slider::follow(Point p) {
  if (std::isnan(p.x)) return;
  const float fromLeft = p.x - positionInRoot(view()).x + look_.width / 2;
  // For a 200 wide slider centred at root x 300, a touch at 250 lies 50 from the left end, which
  // gives 25. Touches beyond an end clamp to 0 or 100.
  const int value = static_cast<int>(std::clamp(std::lround(fromLeft / look_.width * 100), 0L, 100L));
  // Small moves often round to the same whole number; these do not reach onChange.
  if (value == value_) return;
  value_ = value;
  place();
  const std::function<void(int)> changed = onChange;
  if (changed) changed(value);
}

void Slider::place() {
  const float left = -look_.width / 2;
  // At value 25 on a 200 wide track the knob stands at -100 + 50 = -50. The filled part is then 50
  // wide, and as rectangles are placed by their centre its x is -75.
  knob_->x = left + static_cast<float>(value_) / 100 * look_.width;
  filled_->width = knob_->x - left;
  filled_->x = left + filled_->width / 2;
}

// ---- ScrollView

ScrollView::ScrollView(Stage& stage, Group& parent, float left, float top, float width, float height)
    : Widget(stage, parent, left, top),
      width_(std::max(0.f, width)),
      height_(std::max(0.f, height)),
      content_(&view().add<Group>()) {}

// Worked out afresh on each call, so objects added to the content count at once. The offset itself
// is clamped again only at the next scrollTo().
float ScrollView::maxScroll() const { return std::max(0.f, contentBottom(*content_) - height_); }

void ScrollView::scrollTo(float y) {
  if (std::isnan(y)) y = 0;
  scrollY_ = std::clamp(y, 0.f, maxScroll());
  content_->y = -scrollY_;
}

void ScrollView::resize(float width, float height) {
  width_ = std::max(0.f, width);
  height_ = std::max(0.f, height);
  // A taller viewport lowers maxScroll(), so the old offset may now be too large.
  scrollTo(scrollY_);
}

void ScrollView::touchBegan(Point p) {
  dragStartY_ = p.y;
  dragStartScroll_ = scrollY_;
}

// Measured from the start of the drag, not from the last move: from offset 40, a finger going from
// y 200 to 170 gives 40 + 30 = 70. After a pull past an end, the content stays there until the
// finger has come back as far.
void ScrollView::touchMoved(Point p) { scrollTo(dragStartScroll_ - (p.y - dragStartY_)); }

bool ScrollView::wheel(const WheelEvent& event) {
  scrollTo(scrollY_ - event.dy);
  // Taken even when the offset is already at its end, so the turn does not go on to an outer
  // scroll view.
  return true;
}

// ---- Stage

Stage::~Stage() {
  // Tells widgets that outlive the stage not to call forget() on it.
  for (Widget* widget : widgets_) widget->stage_ = nullptr;
}

void Stage::forget(Widget& widget) {
  std::erase(widgets_, &widget);
  // Touch handling relies on this: after calling into a widget it can test touchOwner_ to learn
  // whether the owner is still alive.
  if (touchOwner_ == &widget) touchOwner_ = nullptr;
  if (scrollParent_ == &widget) scrollParent_ = nullptr;
}

// Climbs from the widget's group to the root, noting its child index at each level. Gives none
// when the widget is disabled, hidden, not under the point, clipped away at the point, or in a
// tree that does not end at this stage's root.
std::optional<std::vector<std::size_t>> Stage::reachable(const Widget& widget, Point p) const {
  if (!widget.enabled || !widget.contains(p.x, p.y)) return std::nullopt;
  std::vector<std::size_t> path;
  const DisplayObject* object = widget.view_;
  for (; object->parent() != nullptr; object = object->parent()) {
    if (!object->visible) return std::nullopt;
    const Group& group = *object->parent();
    const auto& children = group.children();
    const auto at = std::ranges::find_if(children, [&](const auto& c) { return c.get() == object; });
    path.push_back(static_cast<std::size_t>(at - children.begin()));
    // A group above that belongs to a clipping widget must have the point within its viewport too;
    // content scrolled out of view is thereby out of reach.
    for (const Widget* clipper : widgets_)
      if (clipper->view_ == &group && clipper->clipsContent() && !clipper->contains(p.x, p.y))
        return std::nullopt;
  }
  // The loop stops before testing the top object, so the root's visibility is checked here. The
  // indexes were gathered from the bottom up and need turning round.
  if (object != &root_ || !root_.visible) return std::nullopt;
  std::ranges::reverse(path);
  return path;
}

std::vector<Stage::Hit> Stage::hitsAt(Point p) const {
  std::vector<Hit> hits;
  for (Widget* widget : widgets_) {
    if (modal_ != nullptr && !inside(*widget->view_, *modal_)) continue;
    if (auto path = reachable(*widget, p)) hits.push_back({widget, std::move(*path)});
  }
  // Paths compare index by index, and a longer path beats its own prefix: {1} comes before {0, 5},
  // and {0, 2, 1} before {0, 2}. Later siblings and inner widgets thus come first.
  std::ranges::sort(hits, [](const Hit& a, const Hit& b) { return a.path > b.path; });
  return hits;
}

void Stage::releaseTouch() {
  touchOwner_ = nullptr;
  scrollParent_ = nullptr;
}

bool Stage::handle(const TouchEvent& event) {
  const Point p{event.x, event.y};
  if (event.phase == Phase::began) {
    if (Widget* held = touchOwner_) {
      // Let go before the cancel call, and search for the new owner only after it, so the search
      // sees whatever the cancel changed.
      releaseTouch();
      held->touchCancelled();
    }
    const std::vector<Hit> hits = hitsAt(p);
    if (hits.empty()) return false;
    touchOwner_ = hits.front().widget;
    touchStart_ = p;
    if (touchOwner_->yieldsToScroll()) {
      for (const Hit& outer : hits | std::views::drop(1))
        if (outer.widget->scrolls() && isPrefix(outer.path, hits.front().path)) {
          scrollParent_ = outer.widget;
          break;
        }
    }
    touchOwner_->touchBegan(p);
    return true;
  }
  if (touchOwner_ == nullptr) return false;
  switch (event.phase) {
    case Phase::moved:
      // The straight distance must exceed the slop: with the default 6, a move of (3, 4) is 5 and
      // stays a tap, while (6, 8) is 10 and scrolls.
      if (scrollParent_ != nullptr && std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) > dragSlop) {
        Widget* tap = touchOwner_;
        // Ownership passes on before the tap widget hears of it, and scrollParent_ is cleared so
        // this happens once per touch. The owner is tested again afterwards because the cancel
        // call may have led to its destruction.
        touchOwner_ = scrollParent_;
        scrollParent_ = nullptr;
        tap->touchCancelled();
        // Replays the original starting point, so the scroll covers the whole distance: a 10 unit
        // drag scrolls by 10, not by the 4 beyond the slop.
        if (touchOwner_ != nullptr) touchOwner_->touchBegan(touchStart_);
      }
      if (touchOwner_ != nullptr) touchOwner_->touchMoved(p);
      break;
    case Phase::ended: {
      Widget* owner = touchOwner_;
      // Let go first, because the widget's action may destroy it or set a modal layer; neither
      // then finds a touch still held.
      releaseTouch();
      owner->touchEnded(p);
      break;
    }
    case Phase::cancelled: {
      Widget* owner = touchOwner_;
      releaseTouch();
      owner->touchCancelled();
      break;
    }
    case Phase::began: break;
  }
  return true;
}

bool Stage::handle(const WheelEvent& event) {
  const std::vector<Hit> hits = hitsAt({event.x, event.y});
  if (hits.empty()) return false;
  if (hits.front().widget->wheel(event)) return true;
  for (const Hit& outer : hits | std::views::drop(1))
    if (isPrefix(outer.path, hits.front().path) && outer.widget->wheel(event)) return true;
  return false;
}

KeyHandlerId Stage::addKeyHandler(std::function<bool(const KeyEvent&)> handler) {
  keyHandlers_.push_back({++lastKeyHandler_, std::move(handler)});
  return lastKeyHandler_;
}

void Stage::removeKeyHandler(KeyHandlerId id) {
  std::erase_if(keyHandlers_, [id](const KeyHandler& k) { return k.id == id; });
}

void Stage::setModal(const Group* layer, std::function<void(const KeyEvent&)> keys) {
  modal_ = layer;
  modalKeys_ = layer != nullptr ? std::move(keys) : nullptr;
  // A touch held inside the new layer carries on, and ending the modal state cancels nothing.
  if (Widget* held = touchOwner_; held != nullptr && layer != nullptr && !inside(*held->view_, *layer)) {
    releaseTouch();
    held->touchCancelled();
  }
}

bool Stage::handle(const KeyEvent& event) {
  if (modal_ != nullptr) {
    // A copy: answering the key may end the modal layer and with it the handler.
    const std::function<void(const KeyEvent&)> keys = modalKeys_;
    if (keys) keys(event);
    return true;
  }
  // Handlers may add or remove handlers while they run, so the loop walks a list of ids taken
  // beforehand and looks each one up again.
  std::vector<KeyHandlerId> order;
  for (const KeyHandler& k : keyHandlers_) order.push_back(k.id);
  for (const KeyHandlerId id : order) {
    const auto it = std::ranges::find(keyHandlers_, id, &KeyHandler::id);
    if (it == keyHandlers_.end() || !it->handler) continue;  // removed by an earlier handler
    // A copy, since a handler that removes itself would otherwise be destroyed while running.
    const std::function<bool(const KeyEvent&)> handler = it->handler;
    if (handler(event)) return true;
  }
  return false;
}

std::optional<Box> Stage::clipOf(const Group& group) const {
  for (const Widget* widget : widgets_)
    if (widget->view_ == &group && widget->clipsContent()) return widget->area();
  return std::nullopt;
}

}  // namespace riff::engine
