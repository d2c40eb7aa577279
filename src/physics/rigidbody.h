#pragma once
// A rigid body: makes its object's colliders (and those of its children) move
// as one body under gravity, forces and contacts. The physics step writes the
// body's pose back to the object's transform; a transform moved by code
// teleports the body there.
//
// Dynamic bodies are simulated. Kinematic bodies ignore forces, gravity and
// contacts and travel by their velocity (and angular velocity) every physics
// step, or to the pose given to movePosition / moveRotation; they push
// dynamic bodies aside and carry their triggers along.
//
// A rigid body whose component is disabled takes its colliders out of the
// simulation and the queries until it is enabled again.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "engine/object.h"

namespace physics {

namespace detail {
struct BodyProxy;
struct State;
}  // namespace detail

enum class ForceMode {
  Force,          // newtons, acting for one physics step
  Acceleration,   // like Force, whatever the mass
  Impulse,        // newton seconds, changes the velocity at once
  VelocityChange  // changes the velocity at once, whatever the mass
};

// Axes a body may not move along or turn about.
enum Constraint : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 0,
  kFreezePositionY = 1u << 1,
  kFreezePositionZ = 1u << 2,
  kFreezeRotationX = 1u << 3,
  kFreezeRotationY = 1u << 4,
  kFreezeRotationZ = 1u << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
};

class Rigidbody : public engine::Component {
 public:
  float mass() const { return mass_; }
  void setMass(float mass);
  // Linear drag: the velocity shrinks by the factor 1 / (1 + drag * dt) every step.
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  bool isKinematic() const { return kinematic_; }
  void setIsKinematic(bool kinematic);
  uint32_t constraints() const { return constraints_; }
  void setConstraints(uint32_t constraints);
  bool freezeRotation() const { return (constraints_ & kFreezeRotation) == kFreezeRotation; }
  void setFreezeRotation(bool freeze);

  // World-space velocity, units per second; as of the last physics step.
  glm::vec3 velocity() const { return velocity_; }
  void setVelocity(glm::vec3 velocity);
  // World-space angular velocity, radians per second.
  glm::vec3 angularVelocity() const { return angularVelocity_; }
  void setAngularVelocity(glm::vec3 velocity);

  // The body's pose (its object's world pose).
  glm::vec3 position() const;
  glm::quat rotation() const;
  // Moves the body to this pose in the next physics step. A kinematic body
  // sweeps there, pushing what is in its way; a dynamic one is placed there.
  void movePosition(glm::vec3 position);
  void moveRotation(glm::quat rotation);

  void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
  // A push away from origin: strength × (1 − distance / radius) along the
  // line from origin to the body's position, nothing at radius or beyond.
  // With the default mode it is a force acting for the next physics step, so
  // the body gains strength × falloff × step / mass of speed. A body exactly
  // at the origin is pushed straight up.
  void addExplosionForce(float strength, glm::vec3 origin, float radius, ForceMode mode = ForceMode::Force);

  // A sleeping body stays where it is until woken: by wakeUp, a force, a new
  // velocity, a teleport or a touch from an awake body.
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  friend struct detail::State;
  void settingsChanged() { settingsChanged_ = true; }

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  uint32_t constraints_ = kFreezeNone;
  glm::vec3 velocity_{0};
  glm::vec3 angularVelocity_{0};

  // Waiting for the next physics step.
  std::optional<glm::vec3> movePosition_;
  std::optional<glm::quat> moveRotation_;
  glm::vec3 force_{0};   // newtons
  glm::vec3 torque_{0};  // newton metres
  bool velocityChanged_ = false;
  bool settingsChanged_ = true;
  enum class SleepRequest : uint8_t { None, Sleep, Wake };
  SleepRequest sleepRequest_ = SleepRequest::None;  // the last call wins

  detail::BodyProxy* proxy_ = nullptr;
};

}  // namespace physics
