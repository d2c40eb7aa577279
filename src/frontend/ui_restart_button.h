#pragma once
// Carries "play again" across the return to the menu: the match display
// puts it on a "RestartNow" object kept across loads, and half a second
// after the menu has loaded it presses Play and removes itself.

#include "engine/world.h"

namespace frontend {

class UIRestartButton : public engine::Behaviour {
 public:
  static constexpr double kPlayDelay = 0.5;

  void EnterPlay();

  void onWake() override;
  void onDestroyed() override { sceneLoaded_.reset(); }

 private:
  engine::Routine enterPlayShortly();
  engine::Subscription sceneLoaded_;
};

}  // namespace frontend
