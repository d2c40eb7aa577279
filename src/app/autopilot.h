#pragma once
// Plays the game in headless runs through the same controls a player uses:
// presses Play (and goes on past the tutorial), then drives the local unit
// with the movement stick between spawn areas and keeps its turret turning.

#include "engine/world.h"

namespace app {

class Autopilot : public engine::Behaviour {
 public:
  // Frames to wait on the menu before pressing Play, as a player would look first.
  int menuDelayFrames = 3;
  // Whether Play may be pressed yet (multi-peer runs let peers in one after another).
  bool allowedToPlay = true;
  bool pressedPlay() const { return pressedPlay_; }

  void onFrame() override;
  // A pilot that stops lets go of the stick.
  void onDisabled() override;

 private:
  void onMenu();
  void inMatch();
  bool pressedPlay_ = false;
  int menuFrames_ = 0;
  int goal_ = 0;
  float turret_ = 0;
};

}  // namespace app
