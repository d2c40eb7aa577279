/*
 * Turns held keys into a velocity each frame and hands it to the object's CharacterMover, which
 * onStart looks up along with the starting speeds.
 */
#include "scene/controller.h"

#include "engine/input.h"

namespace scene {

void Controller::onStart() {
  anim = engine::Ref<engine::Animator>(sceneObject().component<engine::Animator>());
  controller = engine::Ref<physics::CharacterMover>(sceneObject().component<physics::CharacterMover>());
  w_sp = speed;
  r_sp = runSpeed;
}

void Controller::onFrame() {
  const engine::Input& keys = engine::input();
  const float dt = world().time().delta();
  // The chosen pace stays after the key is released; with the defaults, "down" leaves 1 * 0.5 =
  // 0.5.
  if (keys.key(kRunKey)) runSpeed = r_sp;
  if (keys.key(kWalkKey)) runSpeed = w_sp * kWalkFactor;
  if (controller && controller->isGrounded()) {
    // Replaces the whole velocity, so fall speed gathered in the air ends on landing; off the
    // ground the last horizontal velocity carries on.
    moveDirection = transform().forward() * keys.axis("Vertical") * speed * runSpeed;
    transform().rotate({0, keys.axis("Horizontal") * turnSpeed * dt, 0});
  }
  moveDirection.y -= gravity * dt;
  if (controller) controller->move(moveDirection * dt);
}

}  // namespace scene
