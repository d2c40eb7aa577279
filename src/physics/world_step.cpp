// One physics step: drive the bodies with what game code asked for since the
// last step, let Bullet simulate, write the poses back, then report triggers.
#include <glm/gtc/quaternion.hpp>

#include "physics/world_state.h"

namespace physics::detail {

namespace {

glm::quat turned(glm::quat q, glm::vec3 angularVelocity, float dt) {
  float speed = glm::length(angularVelocity);
  if (speed * dt < 1e-9f) return q;
  return glm::normalize(glm::angleAxis(speed * dt, angularVelocity / speed) * q);
}

}  // namespace

void State::step(float dt) {
  if (dt != lastStep) {
    lastStep = dt;  // drag depends on the step length
    for (auto& b : bodies) b->rigidbody->settingsChanged_ = true;
  }
  sync();
  for (auto& b : bodies) {
    drive(*b, dt);
    if (b->body->isActive()) placeBodyTriggers(*b);
  }
  dynamics.stepSimulation(dt, 0, dt);
  ++stepsDone;
  for (auto& b : bodies) writeBack(*b);
  updateTriggers();
}

void State::drive(BodyProxy& b, float dt) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    // Bullet reads the kinematic velocity from the pose change over the step.
    const btTransform& now = body.getWorldTransform();
    glm::vec3 position = rb.movePosition_.value_or(toGlm(now.getOrigin()) + rb.velocity_ * dt);
    glm::quat rotation = rb.moveRotation_.value_or(turned(toGlm(now.getRotation()), rb.angularVelocity_, dt));
    body.setWorldTransform(toBt(position, rotation));
  } else if (b.loose()) {
    moveLoose(b, dt);
  } else {
    if (rb.movePosition_ || rb.moveRotation_) {
      btTransform t = body.getWorldTransform();
      if (rb.movePosition_) t.setOrigin(toBt(*rb.movePosition_));
      if (rb.moveRotation_) t.setRotation(toBt(*rb.moveRotation_));
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
      body.activate(true);
    }
    if (rb.velocityChanged_) {
      body.setLinearVelocity(toBt(rb.velocity_));
      body.setAngularVelocity(toBt(rb.angularVelocity_));
    }
    if (rb.force_ != glm::vec3(0)) body.applyCentralForce(toBt(rb.force_));
    if (rb.torque_ != glm::vec3(0)) body.applyTorque(toBt(rb.torque_));
    if (rb.sleepRequest_ == Rigidbody::SleepRequest::Sleep) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.setActivationState(ISLAND_SLEEPING);
      rb.velocity_ = rb.angularVelocity_ = glm::vec3(0);
    } else if (rb.sleepRequest_ == Rigidbody::SleepRequest::Wake) {
      body.activate(true);
    }
  }
  rb.movePosition_.reset();
  rb.moveRotation_.reset();
  rb.force_ = rb.torque_ = glm::vec3(0);
  rb.velocityChanged_ = false;
  rb.sleepRequest_ = Rigidbody::SleepRequest::None;
}

// A loose dynamic body falls and drifts by itself; nothing touches it.
void State::moveLoose(BodyProxy& b, float dt) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  if (rb.sleepRequest_ == Rigidbody::SleepRequest::Sleep) body.setActivationState(ISLAND_SLEEPING);
  if (rb.sleepRequest_ == Rigidbody::SleepRequest::Wake || rb.movePosition_ || rb.moveRotation_) body.activate(true);
  if (!body.isActive()) {
    rb.velocity_ = rb.angularVelocity_ = glm::vec3(0);
    return;
  }
  glm::vec3 v = rb.velocity_ + rb.force_ / rb.mass_ * dt;
  if (rb.useGravity_) v += gravity * dt;
  v /= 1 + rb.drag_ * dt;
  uint32_t c = rb.constraints_;
  v *= glm::vec3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1);
  const btTransform& now = body.getWorldTransform();
  glm::vec3 position = rb.movePosition_.value_or(toGlm(now.getOrigin()) + v * dt);
  glm::quat rotation = rb.moveRotation_.value_or(turned(toGlm(now.getRotation()), rb.angularVelocity_, dt));
  body.setWorldTransform(toBt(position, rotation));
  rb.velocity_ = v;
}

void State::writeBack(BodyProxy& b) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  if (!body.isActive()) {
    rb.velocity_ = rb.angularVelocity_ = glm::vec3(0);  // asleep: nothing moved
    if (!b.triggers.empty() && b.triggers.front()->object->getActivationState() != ISLAND_SLEEPING)
      placeBodyTriggers(b);  // just fell asleep: so do its triggers
    return;
  }
  const btTransform& t = body.getWorldTransform();
  engine::Transform& transform = rb.transform();
  transform.setPosition(toGlm(t.getOrigin()));
  transform.setRotation(toGlm(t.getRotation()));
  // Read back what the transform holds, so that only a real move by code
  // differs from it at the next step.
  Pose w = relativePose(transform);
  b.writtenPosition = w.position;
  b.writtenRotation = w.rotation;
  b.writtenStamp = poseStamp(transform);
  if (b.inWorld && !b.kinematic) {
    rb.velocity_ = toGlm(body.getLinearVelocity());
    rb.angularVelocity_ = toGlm(body.getAngularVelocity());
  }
  placeBodyTriggers(b);
}

}  // namespace physics::detail
