#pragma once
// The combat unit of every participant, human or bot: one network-made
// object per seat, present on every peer and owned by one. Only the owner
// moves it, turns its turret and streams the turret's heading; the other
// peers apply.
//
// Player is the unit's face: the state the unit's concerns share, and its
// parts, one concern each in a file of its own. What travels between peers
// is kept apart in netState; every other field is this peer's own.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_clip.h"
#include "combat/shared_value_handlers.h"
#include "combat/unit_assembly.h"
#include "combat/unit_death.h"
#include "combat/unit_display.h"
#include "combat/unit_events.h"
#include "combat/unit_motion.h"
#include "combat/unit_net_state.h"
#include "connection/master_watchdog.h"
#include "engine/world.h"
#include "progression/upgrade_catalogue.h"

namespace net {
class NetView;
}

namespace combat {

class Player : public engine::Behaviour {
 public:
  static constexpr int kStartShield = 10;

  // ---- what travels: the turret stream, and the shared values through the view ----
  UnitNetState netState{*this};

  // ---- this peer's own ----
  int maxHealth = 10;
  int savedMaxHP = 10;  // taken at wake: the reference for half health and healing caps
  float fireRate = 0.32f;
  engine::Ref<engine::SceneObject> turret;  // set by assembly
  std::vector<engine::Ref<engine::SceneObject>> shotPos = std::vector<engine::Ref<engine::SceneObject>>(3);
  int shotPosTurn = 0;
  // Held upgrade names, by exact name. Never sent: each peer holds its own list.
  std::vector<std::string> upgrades;
  engine::Ref<engine::SceneObject> killedBy;
  bool isAlive = true;
  float nextFire = 0;
  // Orb templates; entry k stands for the level component 2^(k+3).
  std::vector<engine::Ref<engine::SceneObject>> powerupDrops;
  engine::Ref<engine::SceneObject> explosionFX;  // where the unit dies
  audio::SoundClip explosionClip;
  int timedContractHitCount = 0;
  bool isAi = false;
  bool assembled = false;

  // What happens to the unit, for whoever watches it.
  UnitEvents events;

  // ---- the unit's parts ----
  UnitMotion motion{*this};
  UnitDisplay display{*this};
  UnitAssembly assembly{*this};
  SharedValueHandlers sharedValues{*this};
  UnitDeath death{*this};
  connection::MasterWatchdog watchdog;
  // Shooting sits beside Player on the unit, a behaviour of its own (combat/shooting.h).

  net::NetView& GetView() const { return netState.view(); }
  // The unit's team index and level, from the shared state.
  int team() const { return netState.team(); }
  int level() const { return netState.level(); }
  bool hasUpgrade(progression::UpgradeId id) const;

  void Move(glm::vec2 direction) { motion.Move(direction); }
  void MoveEnd() { motion.MoveEnd(); }
  void RotateTurret(float rot) { motion.RotateTurret(rot); }
  void ResetPosition() { motion.ResetPosition(); }
  // The owner's second death call: every peer hears "RpcPlayerDead" with no killer.
  void CmdPlayerDead();
  // "RpcPlayerDead" on this peer: the killer's view number, 0 or below for none.
  // A unit class with a life of its own after death answers it itself.
  virtual void RpcPlayerDead(int16_t senderId) { death.RpcPlayerDead(senderId); }

  void onWake() override;
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  void startAsOwner();
  void traceArrival();
};

}  // namespace combat
