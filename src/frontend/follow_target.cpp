#include "frontend/follow_target.h"

#include <cmath>

#include "audio/audio_listener.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/keys.h"

namespace frontend {

void FollowTarget::onStart() {
  Sensitivity = world().prefs().getFloat(connection::PrefsKeys::sensitivity, kDefaultSensitivity);
  cam = engine::Ref<engine::Camera>(sceneObject().component<engine::Camera>());
  camTransform = engine::Ref<engine::SceneObject>(sceneObject());
  // Heard from where the target stands rather than from behind it.
  if (auto* listener = sceneObject().componentInTree<audio::AudioListener>())
    listener->transform().setPosition(transform().position() + transform().forward() * distance);
}

void FollowTarget::HideMask(bool shouldHide) {
  auto* camera = sceneObject().component<engine::Camera>();
  if (!camera) return;
  if (shouldHide)
    camera->cullingMask &= ~respawnMask;
  else
    camera->cullingMask |= respawnMask;
}

float FollowTarget::yaw() const { return transform().eulerAngles().y; }

// The offsets grow with every turn the player drags; the heading is kept
// within half a turn either way, so the turret's 16-bit heading never wraps.
float FollowTarget::aimedHeading() const {
  float offsets = 0;
  for (auto& content : aimContent)
    if (content) offsets += content->rect.x;
  return std::remainder(offsets * Sensitivity, kFullTurn);
}

void FollowTarget::onLateFrame() {
  if (!target) return;
  aimLocalTurret();
  follow(target->transform().position());
}

// Only the local player's own unit is aimed; following a killer keeps the last heading.
void FollowTarget::aimLocalTurret() {
  auto* unit = target->componentInAncestors<combat::Player>();
  auto* gm = connection::GameManager::GetInstance();
  if (!unit || !gm || gm->localPlayer.get() != unit) return;
  unit->RotateTurret(aimedHeading());
}

void FollowTarget::follow(glm::vec3 at) {
  float d = std::abs(distance);
  glm::vec3 behind = engine::eulerDegrees(0, lookAtRot, 0) * glm::vec3(0, 0, 1);
  glm::vec3 p = at - behind * d;
  glm::vec3 level{at.x, height, at.z};
  transform().setPosition({p.x, height, p.z});
  transform().lookAt(level);
  transform().setPosition(level - transform().forward() * d);
  transform().setRotation(transform().rotation() * engine::eulerDegrees(nose, 0, 0));
}

}  // namespace frontend
