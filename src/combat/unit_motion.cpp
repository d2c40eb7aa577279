#include "combat/unit_motion.h"

#include <cmath>

#include "combat/player.h"
#include "connection/game_manager.h"
#include "navigation/nav_agent.h"
#include "net/net_view.h"
#include "physics/rigidbody.h"

namespace combat {

using progression::UpgradeId;

void UnitMotion::Move(glm::vec2 direction) {
  if (!rb) return;
  engine::Transform& body = unit_.transform();
  if (direction.x != 0 || direction.y != 0) {
    glm::quat heading = engine::eulerDegrees(0, viewYaw, 0) * engine::lookRotation({direction.x, 0, direction.y});
    body.setRotation(heading);
  }
  glm::vec3 step = body.forward() * moveSpeed * unit_.world().time().delta();
  glm::vec3 at = rb->position();
  // A unit that climbed on something is pushed down instead of advancing.
  rb->movePosition(at.y < kMaxStepHeight ? at + step : at + glm::vec3(0, -1, 0));
}

void UnitMotion::MoveEnd() {
  if (!rb) return;
  rb->setVelocity(glm::vec3(0));
  rb->setAngularVelocity(glm::vec3(0));
}

void UnitMotion::RotateTurret(float rot) {
  unit_.netState.turretRotation = static_cast<int16_t>(static_cast<int>(std::trunc(rot)));
  OnTurretRotation();
  unit_.events.turretTurned.raise(unit_.netState.turretRotation);
}

// The turret's heading is world space: it turns independently of the body.
void UnitMotion::OnTurretRotation() {
  if (unit_.turret) unit_.turret->transform().setRotation(engine::eulerDegrees(0, unit_.netState.turretRotation, 0));
}

void UnitMotion::ResetPosition() {
  unit_.events.respawned.raise();
  if (auto* gm = connection::GameManager::GetInstance()) unit_.transform().setPosition(gm->GetSpawnPosition(unit_.team()));
  MoveEnd();
  unit_.transform().setRotation(glm::quat(1, 0, 0, 0));
}

// A body that the navigation walks is carried by it, like one that follows
// its owner's stream; only a body driven by forces and the stick is simulated.
void UnitMotion::matchBodyToOwner() {
  auto* agent = unit_.sceneObject().component<navigation::NavAgent>();
  bool simulated = unit_.GetView().isMine() && !(agent && agent->enabled());
  if (rb && rb->isKinematic() == simulated) rb->setIsKinematic(!simulated);
}

float UnitMotion::acceleration() const {
  if (unit_.hasUpgrade(UpgradeId::Edgy) && unit_.netState.health() < unit_.savedMaxHP / 2) return kEdgyAcceleration;
  return kBaseAcceleration;
}

float UnitMotion::speedCap() const {
  float cap = kBaseSpeedCap;
  if (unit_.hasUpgrade(UpgradeId::Overclocked) && unit_.netState.shield() >= 1) cap = kOverclockedSpeedCap;
  if (unit_.hasUpgrade(UpgradeId::Goblin)) cap += kGoblinCapBonus;
  if (unit_.hasUpgrade(UpgradeId::Ogre)) cap -= kOgreCapPenalty;
  return cap;
}

void UnitMotion::recoverSpeed(float dt) {
  showSpeedUpgrades();
  // No clamp: the last step may end slightly above the cap.
  if (moveSpeed < speedCap()) moveSpeed += acceleration() * dt;
}

// The local player's own indicators light while "Edgy" and "Overclocked" act.
void UnitMotion::showSpeedUpgrades() {
  if (unit_.isAi || !unit_.GetView().isMine()) return;
  if (unit_.hasUpgrade(UpgradeId::Edgy))
    unit_.events.upgradeShown.raise({UpgradeId::Edgy, acceleration() == kEdgyAcceleration ? 1.0f : 0.0f});
  if (unit_.hasUpgrade(UpgradeId::Overclocked))
    unit_.events.upgradeShown.raise({UpgradeId::Overclocked, unit_.netState.shield() >= 1 ? 1.0f : 0.0f});
}

}  // namespace combat
