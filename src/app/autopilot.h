#pragma once
// Plays the game in headless runs through the same controls a player uses:
// on the menu it leaves the experience screen once it has banked, carries out
// the run's menu plan and presses Play (and goes on past the tutorial); in a
// match it drives the local unit with the movement stick between spawn areas
// and keeps its turret turning.

#include "app/menu_pilot.h"
#include "engine/world.h"

namespace app {

class Autopilot : public engine::Behaviour {
 public:
  // Frames to wait on the menu before pressing Play, as a player would look first.
  int menuDelayFrames = 3;
  // Whether Play may be pressed yet (multi-peer runs let peers in one after another).
  bool allowedToPlay = true;
  bool pressedPlay() const { return pressedPlay_; }

  void setPlan(MenuPlan plan) { menu_.setPlan(std::move(plan)); }
  // Why the menu plan cannot be carried out; "" while it can.
  const std::string& refusal() const { return menu_.refusal(); }
  // Ends the run as a banking player would: leaves a match for the menu, lets
  // the experience screen bank, leaves it, and presses nothing more.
  void finishByBanking();
  bool finished() const { return finished_; }

  void onFrame() override;
  // A pilot that stops lets go of the stick.
  void onDisabled() override;

 private:
  void onMenu();
  void pressPlay();
  void inMatch();
  void leaveMatch();
  MenuPilot menu_;
  bool planDone_ = false;
  bool pressedPlay_ = false;
  bool finishing_ = false;
  bool finished_ = false;
  int menuFrames_ = 0;
  int goal_ = 0;
  float turret_ = 0;
};

}  // namespace app
