#pragma once
// Driving a unit: the owner's stick moves the body relative to the follow
// camera, the speed recovers every frame (faster, or towards another cap,
// with the speed upgrades), and the turret turns on its own, independently
// of the body's heading.

#include <glm/vec2.hpp>
#include <vector>

#include "engine/event.h"
#include "engine/ref.h"

namespace physics {
class Rigidbody;
}

namespace combat {

class Player;

class UnitMotion {
 public:
  static constexpr float kBaseSpeedCap = 9.0f;
  static constexpr float kBaseAcceleration = 3.0f;
  // "Edgy" below half health.
  static constexpr float kEdgyAcceleration = 30.0f;
  // "Overclocked" while any shield is left.
  static constexpr float kOverclockedSpeedCap = 9.5f;
  static constexpr float kGoblinCapBonus = 0.5f;
  static constexpr float kOgreCapPenalty = 1.25f;
  // A body at this height or above has climbed on something.
  static constexpr float kMaxStepHeight = 1.25f;

  explicit UnitMotion(Player& unit) : unit_(unit) {}

  // Current forward speed, units per second; shooting lowers it.
  float moveSpeed = 9;
  engine::Ref<physics::Rigidbody> rb;
  // Degrees of yaw that the owner's stick is relative to: the follow camera's,
  // which the camera writes for the local unit; 0 for every other.
  float viewYaw = 0;

  // The owner's stick: a direction relative to viewYaw.
  void Move(glm::vec2 direction);
  void MoveEnd();
  // Whole degrees, truncated toward zero and kept in 16 bits.
  void RotateTurret(float rot);
  // Applies the heading in the unit's net state to the turret.
  void OnTurretRotation();
  // Back to the seat's spawn point, at rest; watchers hear that it respawned.
  void ResetPosition();

  // Only the owner simulates the body, and only while no navigation agent
  // walks it; elsewhere it follows the owner's stream.
  void matchBodyToOwner();
  void recoverSpeed(float dt);

 private:
  float acceleration() const;
  float speedCap() const;
  void showSpeedUpgrades();

  Player& unit_;
};

}  // namespace combat
