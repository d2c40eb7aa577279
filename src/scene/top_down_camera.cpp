/*
 * Moves and turns the rig in the physics step, doing nothing without a target.
 */
#include "scene/top_down_camera.h"

#include "engine/input.h"

namespace scene {

void TopDpwnCamera::onPhysicsStep() {
  if (!cam_target) return;
  const float dt = world().time().delta();
  // A step of 0.02 s closes 0.5 * 0.02 = 1% of the remaining gap.
  transform().setPosition(glm::mix(transform().position(), cam_target->transform().position(), smooth * dt));
  const engine::Input& keys = engine::input();
  if (keys.key(kTurnLeftKey)) transform().rotate({0, rotSpeed * dt, 0});
  if (keys.key(kTurnRightKey)) transform().rotate({0, -rotSpeed * dt, 0});
}

}  // namespace scene
