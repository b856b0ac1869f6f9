/*
 * Moves objects within and between groups of the display tree by handing over their ownership.
 * release unlinks an object and clears its parent; adopt links it at the front. Moving to the back
 * bypasses adopt to take index 0.
 */
#include "engine/scene.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace riff::engine {

void Group::adopt(std::unique_ptr<DisplayObject> object) {
  object->parent_ = this;
  // In front of everything, or behind the trailing run of children that keep in front.
  auto at = children_.end();
  // Given A, B, K with only K keeping in front, a plain C goes in before K.
  if (!object->keepsInFront) {
    while (at != children_.begin() && (*std::prev(at))->keepsInFront) --at;
  }
  children_.insert(at, std::move(object));
}

std::unique_ptr<DisplayObject> Group::release(DisplayObject& object) {
  const auto it =
      std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &object; });
  assert(it != children_.end());
  std::unique_ptr<DisplayObject> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

void Group::insert(DisplayObject& object) {
  assert(&object != this);
  if (object.parent_ == nullptr) return;  // only objects owned by a group can move
  adopt(object.parent_->release(object));
}

void Group::remove(DisplayObject& object) {
  // Dropping the returned pointer destroys the object.
  if (object.parent_ == this) release(object);
}

void DisplayObject::toBack() {
  if (parent_ == nullptr) return;
  // Kept because release sets parent_ to null.
  Group* group = parent_;
  std::unique_ptr<DisplayObject> owned = group->release(*this);
  owned->parent_ = group;
  group->children_.insert(group->children_.begin(), std::move(owned));
}

void DisplayObject::toFront() {
  if (parent_ == nullptr) return;
  Group* group = parent_;
  group->adopt(group->release(*this));
}

}  // namespace riff::engine
