/*
 * Each frame measures the object's speed, shifts its position into a short history, and sets the
 * Animator from the two together.
 */
#include "scene/move_animation.h"

#include <algorithm>

namespace scene {

void MoveAnimation::onStart() {
  previousLocations.fill(glm::vec3(0));
  objectTransfom = engine::Ref<engine::SceneObject>(sceneObject());
  anim = engine::Ref<engine::Animator>(sceneObject().component<engine::Animator>());
}

void MoveAnimation::onFrame() {
  if (!objectTransfom || !anim) return;
  const float dt = world().time().delta();
  const glm::vec3 now = objectTransfom->transform().position();
  speed = dt > 0 ? glm::distance(lastPos, now) / dt : 0;  // a paused game stands still
  lastPos = now;
  // Moves the oldest position to the back, where the next line overwrites it: a, b, c becomes b,
  // c, now.
  std::rotate(previousLocations.begin(), previousLocations.begin() + 1, previousLocations.end());
  previousLocations.back() = now;
  for (size_t i = 0; i + 1 < previousLocations.size(); ++i) {
    if (glm::distance(previousLocations[i], previousLocations[i + 1]) >= noMovementThreshold) {
      anim->setInteger(kMoveParameter, 1);
      // At speed 3 with animSpeedFactor 2 the animation plays at 1.5.
      anim->speed = std::clamp(speed / animSpeedFactor, 0.0f, kMaxPlaybackSpeed);
      return;
    }
    // Holds only if no later pair shows movement, since such a pair sets both values again.
    anim->setInteger(kMoveParameter, 0);
    anim->speed = 1;
  }
}

}  // namespace scene
