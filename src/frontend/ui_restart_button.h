#pragma once
// Carries a request to play again across the return to the menu: made by the
// in-match display, it presses Play on the menu shortly after the menu has
// loaded, then removes itself.

#include "engine/world.h"

namespace frontend {

class UIRestartButton : public engine::Behaviour {
 public:
  static constexpr float kPlayDelay = 0.5f;  // seconds after the load, so the menu has started

  void EnterPlay();

  void onWake() override;

 private:
  engine::Subscription loaded_;
};

}  // namespace frontend
