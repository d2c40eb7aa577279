#pragma once
// The combat unit of every participant, human or bot: one network-made
// object per seat, present on every peer and owned by one. Only the owner
// moves it, turns its turret and streams the turret's heading; the other
// peers apply. Shared values (team, health, shield, level) are read through
// the unit's view, never kept here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"
#include "garage/part.h"
#include "net/room_client.h"

namespace net {
class NetView;
}
namespace physics {
class Rigidbody;
}
namespace frontend {
class FollowTarget;
class UIGame;
}  // namespace frontend

namespace combat {

class Player : public engine::Behaviour {
 public:
  static constexpr int kStartShield = 10;
  static constexpr float kBaseSpeedCap = 9.0f;
  static constexpr float kBaseAcceleration = 3.0f;
  static constexpr float kMasterPingInterval = 0.5f;
  static constexpr float kMasterSilenceLimit = 1.0f;
  static constexpr float kMaxStepHeight = 1.25f;

  engine::Ref<engine::Text> label;
  int maxHealth = 10;
  int savedMaxHP = 10;
  int16_t turretRotation = 0;
  float fireRate = 0.32f;
  float moveSpeed = 9;
  engine::Ref<engine::Slider> healthSlider;
  engine::Ref<engine::Slider> shieldSlider;
  engine::Ref<engine::SceneObject> turret;
  engine::Ref<engine::SceneObject> shieldFrefab;
  std::vector<engine::Ref<engine::SceneObject>> shotPos = std::vector<engine::Ref<engine::SceneObject>>(3);
  int shotPosTurn = 0;
  std::vector<std::string> upgrades;
  engine::Ref<engine::SceneObject> killedBy;
  engine::Ref<frontend::FollowTarget> camFollow;
  bool isAlive = true;
  float nextFire = 0;
  engine::Ref<physics::Rigidbody> rb;
  int timedContractHitCount = 0;
  float lagTimer = -3;
  bool isAi = false;
  bool assembled = false;
  engine::Ref<frontend::UIGame> ui;

  net::NetView& GetView() const;
  void Move(glm::vec2 direction);
  void MoveEnd();
  void RotateTurret(float rot);
  void OnTurretRotation();
  void AssembleTorvane(int leg, int shoulder, int cockpit, int weapon, int back);
  void CheckNetworkLag() { lagTimer = 0; }
  void ResetPosition();
  // The owner's second death call: every peer hears "RpcPlayerDead" with no killer.
  void CmdPlayerDead();
  // Shows the shared health and shield on the bars.
  void OnHealthChange();
  void OnShieldChange();
  // The unit's team index and level, from the shared state.
  int team() const;
  int level() const;
  bool hasUpgrade(const std::string& name) const;

  void onWake() override;
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  void registerCalls();
  void subscribeToRoom();
  void writeLabel();
  void startAsOwner();
  void recoverSpeed(float dt);
  void watchMaster(float dt);
  void onRoomPropertiesChanged(const net::Properties& changes);
  void onPeerPropertiesChanged(net::PeerNumber peer, const net::Properties& changes);
  void onMasterChanged(net::PeerNumber master);

  std::vector<engine::Subscription> subscriptions_;
  mutable engine::Ref<net::NetView> view_;
};

// The peer that takes over when the master falls silent: the next higher
// number after the master, wrapping to the lowest; none (0) when alone.
net::PeerNumber nextPeerAfterMaster(const std::vector<net::PeerNumber>& peers, net::PeerNumber master);
net::PeerNumber nextPeerAfterMaster(const net::RoomClient& room);

}  // namespace combat
