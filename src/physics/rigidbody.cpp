/*
 * Records what game code asks of a body and leaves Bullet untouched until the physics step.
 * Setters store the value and raise a flag, forces and torques add up in force_ and torque_, and
 * poses wait in movePosition_ and moveRotation_; State, a friend of the class, has access to all
 * of these. Velocity changes show in velocity() at once, before the step has run.
 */
#include "physics/rigidbody.h"

#include <algorithm>

#include "engine/world.h"
#include "physics/physics_world.h"
#include "physics/world_state.h"

namespace physics {

namespace {
// Keeps mass_ above zero, so the division in addForce stays finite.
constexpr float kMinMass = 1e-4f;
}

void Rigidbody::setMass(float mass) {
  mass_ = std::max(mass, kMinMass);
  settingsChanged();
}

void Rigidbody::setDrag(float drag) {
  // A negative drag would make the factor 1 / (1 + drag * dt) larger than 1 and speed the body up.
  drag_ = std::max(drag, 0.0f);
  settingsChanged();
}

void Rigidbody::setAngularDrag(float drag) {
  angularDrag_ = std::max(drag, 0.0f);
  settingsChanged();
}

void Rigidbody::setUseGravity(bool use) {
  useGravity_ = use;
  settingsChanged();
}

// The body is rebuilt at the next step: a kinematic body sits in other broadphase pairs.
void Rigidbody::setIsKinematic(bool kinematic) { kinematic_ = kinematic; }

void Rigidbody::setConstraints(uint32_t constraints) {
  constraints_ = constraints;
  settingsChanged();
}

void Rigidbody::setFreezeRotation(bool freeze) {
  // Touches just the three rotation bits. With kFreezePositionY (2) set, freezing gives 2 | 56 =
  // 58 and unfreezing returns to 2.
  setConstraints(freeze ? (constraints_ | kFreezeRotation) : (constraints_ & ~uint32_t{kFreezeRotation}));
}

void Rigidbody::setVelocity(glm::vec3 velocity) {
  velocity_ = velocity;
  velocityChanged_ = true;
  // Replaces an earlier sleep() request, so the new velocity is not lost on a sleeping body.
  sleepRequest_ = SleepRequest::Wake;
}

void Rigidbody::setAngularVelocity(glm::vec3 velocity) {
  angularVelocity_ = velocity;
  velocityChanged_ = true;
  sleepRequest_ = SleepRequest::Wake;
}

glm::vec3 Rigidbody::position() const { return detail::relativePose(transform()).position; }
glm::quat Rigidbody::rotation() const { return detail::relativePose(transform()).rotation; }

void Rigidbody::movePosition(glm::vec3 position) { movePosition_ = position; }
void Rigidbody::moveRotation(glm::quat rotation) { moveRotation_ = glm::normalize(rotation); }

void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
  // Dropped, not stored: a force given while kinematic does not come out when the body turns
  // dynamic later.
  if (kinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      force_ += force;
      break;
    case ForceMode::Acceleration:
      // Multiplied by the mass so that the later division by it cancels out: 10 on a mass of 2 is
      // stored as 20 newtons.
      force_ += force * mass_;
      break;
    case ForceMode::Impulse:
      // Takes effect on velocity_ now: an impulse of 10 on a mass of 2 adds 5 units per second.
      velocity_ += force / mass_;
      velocityChanged_ = true;
      break;
    case ForceMode::VelocityChange:
      velocity_ += force;
      velocityChanged_ = true;
      break;
  }
  sleepRequest_ = SleepRequest::Wake;
}

// Angular impulses take the inertia that only Bullet knows, so every mode
// acts as a torque over the next step, scaled like its linear counterpart.
void Rigidbody::addTorque(glm::vec3 torque, ForceMode mode) {
  if (kinematic_) return;
  float step = static_cast<float>(engine::Time::kFixedStep);
  switch (mode) {
    case ForceMode::Force:
      torque_ += torque;
      break;
    case ForceMode::Acceleration:
      torque_ += torque * mass_;
      break;
    case ForceMode::Impulse:
      // Spread over one step, so that torque times time equals the impulse: 1 over a step of 0.02
      // s becomes a torque of 50.
      torque_ += torque / step;
      break;
    case ForceMode::VelocityChange:
      torque_ += torque * mass_ / step;
      break;
  }
  sleepRequest_ = SleepRequest::Wake;
}

void Rigidbody::addExplosionForce(float strength, glm::vec3 origin, float radius, ForceMode mode) {
  glm::vec3 away = position() - origin;
  float distance = glm::length(away);
  // Also keeps the falloff below positive, so the push cannot turn into a pull.
  if (radius <= 0 || distance >= radius) return;
  // Too short a vector cannot be normalised without dividing by about zero.
  glm::vec3 direction = distance > 1e-6f ? away / distance : glm::vec3(0, 1, 0);
  // Strength 100 and radius 10 at distance 4 give 100 * (1 - 0.4) = 60.
  addForce(direction * (strength * (1 - distance / radius)), mode);
}

void Rigidbody::sleep() { sleepRequest_ = SleepRequest::Sleep; }
void Rigidbody::wakeUp() { sleepRequest_ = SleepRequest::Wake; }

bool Rigidbody::isSleeping() const {
  // A request still waiting for the step counts as done, so the answer agrees with the last
  // sleep() or wakeUp().
  if (sleepRequest_ != SleepRequest::None) return sleepRequest_ == SleepRequest::Sleep;
  // Without a Bullet body there is no state to read, and the body counts as awake.
  if (proxy_ && proxy_->body) return proxy_->body->getActivationState() == ISLAND_SLEEPING;
  return false;
}

void Rigidbody::onEnabled() { world().system<PhysicsWorld>().addBody(*this); }

void Rigidbody::onDisabled() {
  if (auto* physics = world().findSystem<PhysicsWorld>()) physics->removeBody(*this);
}

void Rigidbody::onDestroyed() { onDisabled(); }

}  // namespace physics
