#pragma once
// Interface widgets as data: what they show and the events they raise. The
// window client draws them and feeds pointer input; headless runs and tests
// press the same buttons and drag the same sticks.

#include <string>

#include "engine/event.h"
#include "engine/object.h"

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

}  // namespace engine
