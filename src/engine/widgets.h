#pragma once
// Interface widgets as data: what they show and the events they raise. The
// window client draws them and feeds pointer input; headless runs and tests
// press the same buttons and drag the same sticks.

#include <algorithm>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ref.h"

namespace engine {

// The screen the interface is designed on. Other screens scale it by the
// smaller of their width and height ratios, so every rectangle that fits the
// reference screen fits any screen of its shape. A screen taller than wide
// is measured against the reference turned upright (720 x 1280), so a phone
// held upright gets controls of the size it would get held flat; widgets
// that would not fit there carry a portrait rectangle of their own.
inline constexpr glm::vec2 kReferenceResolution{1280, 720};

inline bool isPortrait(glm::vec2 screen) { return screen.y > screen.x; }

// Fractions of the screen, from its bottom-left corner, that a rectangle's
// offset is measured from.
namespace anchor {
inline constexpr glm::vec2 kCentre{0.5f, 0.5f};
inline constexpr glm::vec2 kBottomLeft{0, 0};
inline constexpr glm::vec2 kBottom{0.5f, 0};
inline constexpr glm::vec2 kBottomRight{1, 0};
inline constexpr glm::vec2 kLeft{0, 0.5f};
inline constexpr glm::vec2 kRight{1, 0.5f};
inline constexpr glm::vec2 kTopLeft{0, 1};
inline constexpr glm::vec2 kTop{0.5f, 1};
inline constexpr glm::vec2 kTopRight{1, 1};
}  // namespace anchor

// A rectangle in interface units (y up), anchored at its centre: the centre
// sits (x, y) from the anchor point of the screen.
struct Rect {
  float x = 0, y = 0, width = 100, height = 30;
  glm::vec2 anchor = anchor::kCentre;
  // Covers the whole screen whatever its shape (loading covers, dimmers);
  // position and size are then ignored.
  bool fillsScreen = false;
  // Covers what the screen's safe area leaves (the holder of a screen's
  // controls, which must keep clear of a notch); position and size are ignored.
  bool fillsSafeArea = false;
  // Shares of the holder's width and height that the rectangle spans in
  // place of its own width and height (0: its own), so half of a screen
  // stays half of it on any shape.
  glm::vec2 share{0, 0};
};

// A rectangle on the screen in pixels, from the top-left corner, y down.
struct ScreenRect {
  float left = 0, top = 0, width = 0, height = 0;
  bool contains(glm::vec2 pixel) const {
    return pixel.x >= left && pixel.x < left + width && pixel.y >= top && pixel.y < top + height;
  }
  glm::vec2 centre() const { return {left + width / 2, top + height / 2}; }
};

// Pixels taken from each edge of a screen.
struct ScreenInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Pixels per interface unit on a screen of this size.
inline float interfaceScale(glm::vec2 screen) {
  glm::vec2 reference = isPortrait(screen) ? glm::vec2(kReferenceResolution.y, kReferenceResolution.x)
                                           : kReferenceResolution;
  return std::min(screen.x / reference.x, screen.y / reference.y);
}

// A sign drawn on a control that carries no words: the toggle of a board of
// names (rows of lines), the movement stick (a ring round its knob).
enum class Icon { none, board, stick };

// World units per interface unit, for widgets that hang in the scene.
inline constexpr float kWorldUnitsPerInterfaceUnit = 0.01f;

class Widget : public Component {
 public:
  Rect rect;
  // Hangs in the scene at its object's position (labels and bars over units),
  // facing the camera; only the rectangle's size counts then.
  bool inWorld = false;
  // Whether a pointer stops here; widgets that only show something let it
  // through to what lies below.
  bool receivesPointer = true;
  // Multiplies the widget's look; a clear tint leaves a widget that only
  // catches pointers (an aim area) unseen.
  glm::vec4 tint{1, 1, 1, 1};
  // Where the widget lies on a screen taller than wide, when not as `rect`.
  std::optional<Rect> portrait;
  Icon icon = Icon::none;

  // The rectangle that places the widget on a screen of this shape.
  const Rect& placement(glm::vec2 screen) const { return portrait && isPortrait(screen) ? *portrait : rect; }

  // A pointer went down on the widget, moved while holding it, and let go.
  // Each carries the pointer's offset from the rectangle's centre in
  // interface units, so a press is also the start of a drag.
  Event<glm::vec2> pressed, dragged, released;

  bool held() const { return holders_ > 0; }
  glm::vec2 heldAt() const { return heldAt_; }

  // Called by the pointer router, one call per pointer event.
  void pointerPressed(glm::vec2 at) {
    ++holders_;
    heldAt_ = at;
    onPointerPressed(at);
    pressed.raise(at);
  }
  void pointerDragged(glm::vec2 at) {
    glm::vec2 moved = at - heldAt_;
    heldAt_ = at;
    onPointerDragged(at, moved);
    dragged.raise(at);
  }
  void pointerReleased(glm::vec2 at, bool inside) {
    if (holders_ > 0) --holders_;
    onPointerReleased(at, inside);
    released.raise(at);
  }

 protected:
  virtual void onPointerPressed(glm::vec2) {}
  // moved: since the press or the last drag, for widgets that scroll by it.
  virtual void onPointerDragged(glm::vec2 /*at*/, glm::vec2 /*moved*/) {}
  virtual void onPointerReleased(glm::vec2, bool /*inside*/) {}

 private:
  int holders_ = 0;
  glm::vec2 heldAt_{0};
};

class Text : public Widget {
 public:
  Text() { receivesPointer = false; }
  std::string text;
};

// A small picture of something the window can draw on its own (a garage
// part): the window makes it once from its subject's maker and keeps it.
class Picture : public Widget {
 public:
  Picture() { receivesPointer = false; }
  std::string subject;
};

class Slider : public Widget {
 public:
  float minValue = 0, maxValue = 1;
  float value() const { return value_; }
  void setValue(float v) {
    v = v < minValue ? minValue : (v > maxValue ? maxValue : v);
    if (v == value_) return;
    value_ = v;
    valueChanged.raise(v);
  }
  Event<float> valueChanged;

 protected:
  // A held slider follows the pointer along its width.
  void onPointerPressed(glm::vec2 at) override { followPointer(at); }
  void onPointerDragged(glm::vec2 at, glm::vec2) override { followPointer(at); }

 private:
  void followPointer(glm::vec2 at) {
    if (rect.width <= 0) return;
    float along = std::clamp(at.x / rect.width + 0.5f, 0.0f, 1.0f);
    setValue(minValue + along * (maxValue - minValue));
  }
  float value_ = 0;
};

class Button : public Widget {
 public:
  std::string label;
  Event<> clicked;
  // Presses the button as a player would: only a shown, enabled button reacts.
  bool click() {
    if (!isLive()) return false;
    clicked.raise();
    return true;
  }

 protected:
  // A press counts where it is let go, so a player can slide off to cancel.
  void onPointerReleased(glm::vec2, bool inside) override {
    if (inside) click();
  }
};

// A control that is held rather than clicked (the fire control): it looks
// like a button, and the game reads whether a pointer holds it.
class HoldControl : public Widget {
 public:
  std::string label;
};

class Toggle;

// Toggles of which at most one is on: switching one on switches the others off.
class ChoiceGroup : public Component {
 public:
  // Whether a click may switch the one that is on off again.
  bool allowSwitchOff = false;
  const std::vector<Ref<Toggle>>& members() const { return members_; }

 private:
  friend class Toggle;
  void join(Toggle& toggle) { members_.emplace_back(&toggle); }
  void leave(Toggle& toggle) {
    std::erase_if(members_, [&](const Ref<Toggle>& m) { return m.raw() == &toggle; });
  }
  void switchedOn(Toggle& toggle);
  std::vector<Ref<Toggle>> members_;
};

class Toggle : public Widget {
 public:
  // A toggle that cannot be used shows its state but ignores clicks.
  bool usable = true;
  Event<bool> valueChanged;

  bool isOn() const { return on_; }
  void setIsOn(bool on) {
    if (on == on_) return;
    on_ = on;
    if (on && group_) group_->switchedOn(*this);
    valueChanged.raise(on);
  }
  // Clicks the toggle as a player would: only a shown, enabled, usable one reacts.
  bool click() {
    if (!isLive() || !usable) return false;
    if (on_ && group_ && !group_->allowSwitchOff) return true;  // the group keeps one on
    setIsOn(!on_);
    return true;
  }
  ChoiceGroup* group() const { return group_.get(); }
  void setGroup(ChoiceGroup* group) {
    if (group_) group_->leave(*this);
    group_ = Ref<ChoiceGroup>(group);
    if (group) group->join(*this);
  }
  void onDestroyed() override { setGroup(nullptr); }

 protected:
  // Like a button, a toggle switches where the pointer is let go.
  void onPointerReleased(glm::vec2, bool inside) override {
    if (inside) click();
  }

 private:
  bool on_ = false;
  Ref<ChoiceGroup> group_;
};

inline void ChoiceGroup::switchedOn(Toggle& toggle) {
  auto members = members_;  // a handler may change the group
  for (const Ref<Toggle>& m : members)
    if (Toggle* other = m.get(); other && other != &toggle) other->setIsOn(false);
}

// A single line of text the player types.
class TextField : public Widget {
 public:
  // The longest text a player may type.
  static constexpr size_t kMaxTyped = 24;
  // The player is typing into it: the window shows a caret.
  bool editing = false;
  Event<const std::string&> valueChanged;
  const std::string& text() const { return text_; }
  void setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    valueChanged.raise(text_);
  }

 private:
  std::string text_;
};

// A window onto a larger content object, which a drag moves inside it.
class ScrollPanel : public Widget {
 public:
  Ref<SceneObject> content;
  bool horizontal = true, vertical = true;
  Event<glm::vec2> valueChanged;  // the content's new offset

  glm::vec2 offset() const {
    if (!content) return glm::vec2(0);
    glm::vec3 p = content->transform().localPosition();
    return {p.x, p.y};
  }
  // Moves the content by a drag of `delta` interface units, along the axes it scrolls on.
  void scrollBy(glm::vec2 delta) {
    if (!content) return;
    glm::vec3 p = content->transform().localPosition();
    if (horizontal) p.x += delta.x;
    if (vertical) p.y += delta.y;
    content->transform().setLocalPosition(p);
    valueChanged.raise({p.x, p.y});
  }

 protected:
  // A pointer held on the panel drags its content along.
  void onPointerDragged(glm::vec2, glm::vec2 moved) override { scrollBy(moved); }
};

}  // namespace engine
