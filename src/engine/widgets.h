#pragma once
// Interface widgets as data: what they show and the events they raise. The
// window client draws them and feeds pointer input; headless runs and tests
// press the same buttons and drag the same sticks.

#include <algorithm>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ref.h"

namespace engine {

// A rectangle in interface units, anchored at its centre.
struct Rect {
  float x = 0, y = 0, width = 100, height = 30;
};

class Widget : public Component {
 public:
  Rect rect;
};

class Text : public Widget {
 public:
  std::string text;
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

 private:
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
};

}  // namespace engine
