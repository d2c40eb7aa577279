#pragma once
// Plays the game in headless runs through the same controls a player uses:
// on the menu it leaves the experience screen once it has banked, carries out
// the run's menu plan and presses Play (and goes on past the tutorial); in a
// match it drives the local unit with the movement stick between spawn areas,
// aims its turret with the aim area at the nearest unit in sight and holds the
// fire control while one is. With nobody in sight the turret keeps turning,
// looking for someone, and the unit drives over the nearest orb it sees. Like
// a player it goes back for what its kills scattered: while no enemy is near
// it drives over the orbs lying round its recent wrecks, still firing at
// whoever it sees farther off. When
// its unit dies it lets go of everything while the match shows the killer,
// and once back on the menu it presses Play again, so one run holds several
// lives.

#include <vector>

#include "app/menu_pilot.h"
#include "engine/event.h"
#include "engine/world.h"
#include "frontend/ui_aim_area.h"

namespace combat {
class Player;
struct Death;
}  // namespace combat

namespace app {

class Autopilot : public engine::Behaviour {
 public:
  static constexpr float kSightRange = 28;     // about as far as a plain shot flies
  static constexpr float kScanInterval = 0.2f;  // seconds between looks round for the nearest unit
  static constexpr float kOrbSightRange = 20;   // orbs farther away are not worth the detour
  // It fires while it drives, wherever it drives; only an enemy right on top
  // of it, closer than this, keeps it from turning for the orbs.
  static constexpr float kEnemyNear = 2;
  static constexpr float kWreckReach = 6;       // a death's blast throws its orbs no farther
  static constexpr double kLootPatience = 20;   // seconds after a kill before its orbs are given up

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
  void onEnabled() override;
  // A pilot that stops lets go of the stick and the fire control.
  void onDisabled() override;

 private:
  void onMenu();
  void pressPlay();
  void inMatch();
  void leaveMatch();
  MenuPilot menu_;
  bool planDone_ = false;
  void drive(combat::Player& unit);
  glm::vec3 destination(const combat::Player& unit);
  void aimAndFire(combat::Player& unit);
  void letGo();
  void lookRound(const combat::Player& unit);
  combat::Player* nearestInSight(const combat::Player& unit) const;
  engine::SceneObject* nearestOrbInSight(const combat::Player& unit) const;
  // The orb, while it still lies where it fell for whoever drives over it first.
  static engine::SceneObject* stillLying(const engine::Ref<engine::SceneObject>& orb);
  // ---- the orbs of its own kills ----
  void rememberKill(const combat::Death& death);
  engine::SceneObject* nearestOrbOfItsKills(const combat::Player& unit);
  struct Wreck {
    glm::vec3 at;
    double since;
  };
  std::vector<Wreck> wrecks_;  // where its victims fell, this match
  engine::Subscription deaths_;
  engine::Ref<engine::SceneObject> loot_;
  bool pressedPlay_ = false;
  bool finishing_ = false;
  bool finished_ = false;
  int menuFrames_ = 0;
  int goal_ = 0;
  float searchHeading_ = 0;
  engine::Ref<combat::Player> enemy_;
  engine::Ref<engine::SceneObject> orb_;
  double nextScan_ = 0;
  engine::Ref<frontend::UIAimArea> aimArea_;  // the match screen's, found once per match
};

}  // namespace app
