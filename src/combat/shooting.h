#pragma once
// Firing a unit. Only the owner decides a shot: whether one is due, its kind
// (a normal shot from alternating barrels, or a special one that a held
// upgrade has charged), the charge counters and bursts, and the upgrades that
// act on every shot. It announces the shot with "CmdShoot"; every peer, the
// sender included, spawns the projectiles when the call comes back through
// the server, so all peers fly the same shots in the same order.
//
// Sits on every unit template beside its Player, whose shared fields
// (fire rate, speed, muzzles, turret, upgrades) it reads and writes.

#include <glm/vec3.hpp>
#include <vector>

#include "combat/bullet_properties.h"
#include "combat/shot_table.h"
#include "combat/shot_judge.h"
#include "combat/upgrade_shot.h"
#include "engine/world.h"
#include "net/ids.h"

namespace combat {

class Player;

class Shooting : public engine::Behaviour {
 public:
  std::vector<bulletProperties> bullets = std::vector<bulletProperties>(kProjectileKinds);
  UpgradeShot UpgradeShotTurn;
  int currentAmmo = 0;  // shots left in the burst in progress

  // Called every frame while firing (fire control, bot brains); fires when due.
  void Shoot();
  // Called when the fire control is pressed anew.
  void ShootBegin();
  // Muzzle flash and shot sound of a spawned shot, on this peer only.
  void RpcOnShot(int currentBullet, int spos);

  void onWake() override;

 private:
  Player& unit() const;
  void applyShootingSpeed();
  bool chooseShot();
  void burstStep();
  void applyShotUpgrades();
  void sendShot();
  void showCounters();
  bool isLocalHuman() const;
  void CmdShoot(net::PeerNumber sender, const std::vector<int16_t>& position, int16_t angle, int32_t shotTurn);
  bool acceptShot(net::PeerNumber sender, const std::vector<int16_t>& position, int32_t shotTurn) const;
  glm::vec3 muzzlePosition(int muzzle) const;

  // A human's shots, as the master judges them (shot_judge.h).
  bool judgeShot(net::PeerNumber sender, const std::vector<int16_t>& position, int muzzle);

  mutable engine::Ref<Player> unit_;
  ShotJudge judge_;
};

}  // namespace combat
