// The display: a tree of groups and the objects they hold, drawn back to front. Backends (SDL,
// the headless renderer) walk the tree every frame; the app and the tablature only build it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace riff::engine {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;

  static constexpr Colour grey(float level, float alpha = 1) { return {level, level, level, alpha}; }
  bool operator==(const Colour&) const = default;
};

inline constexpr Colour kBlack{0, 0, 0, 1};
inline constexpr Colour kWhite{1, 1, 1, 1};
inline constexpr Colour kRed{1, 0, 0, 1};

enum class ObjectKind { group, line, rect, image, text };

class Group;

// What every object has: a position in its group's coordinates, visibility and opacity.
class DisplayObject {
 public:
  explicit DisplayObject(ObjectKind kind) : kind_(kind) {}
  virtual ~DisplayObject() = default;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  ObjectKind kind() const { return kind_; }
  Group* parent() const { return parent_; }

  // Moves the object to the back (drawn first) or the front (drawn last) of its group; the front
  // is behind the siblings that keep in front, unless the object keeps in front itself.
  void toBack();
  void toFront();

  float x = 0, y = 0;
  bool visible = true;
  float alpha = 1;
  std::string name;  // for lookups and tests; not drawn
  // Whether the object stays in front of its siblings that do not: objects added to its group
  // or moved to the front later go behind it (an overlay over whatever the screens add).
  bool keepsInFront = false;

 private:
  friend class Group;
  ObjectKind kind_;
  Group* parent_ = nullptr;
};

// Holds objects in drawing order; hiding a group hides everything in it.
class Group final : public DisplayObject {
 public:
  Group() : DisplayObject(ObjectKind::group) {}

  // Creates an object at the front of the group and returns it; the group owns it.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *object;
    adopt(std::move(object));
    return ref;
  }
  // Moves an object of another group into this one, at the front.
  void insert(DisplayObject& object);
  // Destroys an object of this group.
  void remove(DisplayObject& object);
  void clear() { children_.clear(); }

  const std::vector<std::unique_ptr<DisplayObject>>& children() const { return children_; }

 private:
  friend class DisplayObject;
  void adopt(std::unique_ptr<DisplayObject> object);
  std::unique_ptr<DisplayObject> release(DisplayObject& object);
  std::vector<std::unique_ptr<DisplayObject>> children_;
};

// A straight line between two points, relative to x and y.
class Line final : public DisplayObject {
 public:
  Line(float fromX, float fromY, float toX, float toY)
      : DisplayObject(ObjectKind::line), x1(fromX), y1(fromY), x2(toX), y2(toY) {}
  float x1, y1, x2, y2;
  float strokeWidth = 1;
  Colour stroke = kBlack;
};

// A rectangle centred on x and y. A corner radius above 0 rounds its corners, fill and stroke
// alike, with quarter circles of that radius (at most half the shorter side).
class Rect final : public DisplayObject {
 public:
  Rect(float w, float h) : DisplayObject(ObjectKind::rect), width(w), height(h) {}
  float width, height;
  Colour fill = kWhite;
  Colour stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  float cornerRadius = 0;
};

// An image file of the resource folder drawn at a given size, centred on x and y; the
// backend picks the "@2x", "@3x" or "@4x" variant for the screen's scale.
class Image final : public DisplayObject {
 public:
  Image(std::string file, float w, float h)
      : DisplayObject(ObjectKind::image), path(std::move(file)), width(w), height(h) {}
  std::string path;
  float width, height;
};

// Text in the system font. (x, y) is the anchor point: anchorX 0 puts the text's left edge
// there, 1 its right edge, 0.5 its centre; anchorY likewise from top to bottom.
class Text final : public DisplayObject {
 public:
  Text(std::string value, float fontSize)
      : DisplayObject(ObjectKind::text), text(std::move(value)), size(fontSize) {}
  std::string text;
  float size;
  Colour colour = kBlack;
  float anchorX = 0.5f, anchorY = 0.5f;
};

}  // namespace riff::engine
