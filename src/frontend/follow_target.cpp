#include "frontend/follow_target.h"

#include <cmath>

#include "connection/keys.h"

namespace frontend {

void FollowTarget::onStart() {
  Sensitivity = world().prefs().getFloat(connection::PrefsKeys::sensitivity, kDefaultSensitivity);
}

void FollowTarget::HideMask(bool shouldHide) {
  auto* cam = sceneObject().component<engine::Camera>();
  if (!cam) return;
  if (shouldHide)
    cam->cullingMask &= ~respawnMask;
  else
    cam->cullingMask |= respawnMask;
}

float FollowTarget::yaw() const { return transform().eulerAngles().y; }

void FollowTarget::onLateFrame() {
  if (!target) return;
  glm::vec3 t = target->transform().position();
  float d = std::abs(distance);
  glm::vec3 behind = engine::eulerDegrees(0, lookAtRot, 0) * glm::vec3(0, 0, 1);
  glm::vec3 p = t - behind * d;
  transform().setPosition({p.x, height, p.z});
  transform().lookAt({t.x, height, t.z});
  transform().setPosition(glm::vec3(t.x, height, t.z) - transform().forward() * d);
  transform().setRotation(transform().rotation() * engine::eulerDegrees(nose, 0, 0));
}

}  // namespace frontend
