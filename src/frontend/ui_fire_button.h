#pragma once
// The fire control: a control that is held rather than clicked. The window
// client presses it on pointer down and releases it on pointer up (or on a
// key); headless runs and tests do the same.

#include "engine/event.h"
#include "engine/widgets.h"

namespace frontend {

class UIFireButton : public engine::HoldControl {
 public:
  engine::Event<> pressed;
  engine::Event<> released;

  // Only a shown control reacts, as a player could not touch a hidden one.
  bool press() {
    if (!isLive() || held_) return false;
    held_ = true;
    pressed.raise();
    return true;
  }
  // A release always lands, so a control hidden while held lets go.
  bool release() {
    if (!held_) return false;
    held_ = false;
    released.raise();
    return true;
  }
  bool held() const { return held_; }

 protected:
  // A pointer on the control holds it as a finger would; with two fingers on
  // it, it lets go only with the last.
  void onPointerPressed(glm::vec2) override { press(); }
  void onPointerReleased(glm::vec2, bool) override {
    if (!engine::Widget::held()) release();
  }

 private:
  bool held_ = false;
};

}  // namespace frontend
