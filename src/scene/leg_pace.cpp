#include "scene/leg_pace.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace scene {

void LegPace::onStart() {
  if (!anim) anim = engine::Ref<engine::Animator>(sceneObject().component<engine::Animator>());
  lastPos_ = transform().position();
}

// Only the ground covered counts: a machine that falls or is lifted does not walk.
void LegPace::onFrame() {
  glm::vec3 now = transform().position();
  glm::vec3 step = now - lastPos_;
  lastPos_ = now;
  float dt = world().time().delta();
  if (!anim || dt <= 0) return;  // a paused game keeps the last pace
  float speed = glm::length(glm::vec2(step.x, step.z)) / dt;
  anim->speed = speed / kFullPace;
}

}  // namespace scene
