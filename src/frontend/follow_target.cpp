#include "frontend/follow_target.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio/audio_listener.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/keys.h"
#include "physics/collider.h"
#include "physics/layers.h"

namespace frontend {

void FollowTarget::onStart() {
  Sensitivity = world().prefs().getFloat(connection::PrefsKeys::sensitivity, kDefaultSensitivity);
  cam = engine::Ref<engine::Camera>(sceneObject().component<engine::Camera>());
  camTransform = engine::Ref<engine::SceneObject>(sceneObject());
  // Heard from where the target stands rather than from behind it.
  if (auto* listener = sceneObject().componentInTree<audio::AudioListener>())
    listener->transform().setPosition(transform().position() + transform().forward() * distance);
}

void FollowTarget::onWake() {
  localUnit_ = combat::localUnitStarted(world()).subscribe([this](combat::Player& unit) { attach(unit); });
}

void FollowTarget::attach(combat::Player& unit) {
  unitWatch_.clear();
  unit_ = engine::Ref<combat::Player>(unit);
  unit.motion.viewYaw = yaw();
  combat::UnitEvents& events = unit.events;
  unitWatch_.push_back(events.turretTurned.subscribe([this](float heading) { lookAtRot = heading; }));
  unitWatch_.push_back(events.assembled.subscribe([this](const garage::Assembly& made) {
    if (made.complete) target = made.cameraTarget;
  }));
  unitWatch_.push_back(events.died.subscribe([this](const combat::UnitDied& died) {
    HideMask(true);
    if (died.killer) target = engine::Ref<engine::SceneObject>(*died.killer);
  }));
  unitWatch_.push_back(events.respawned.subscribe([this] {
    if (unit_) target = unit_->turret;
    HideMask(false);
  }));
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
  keepInSight(target->transform().position());
  if (unit_) unit_->motion.viewYaw = yaw();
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
  // Placed from the still level view; tilting first would point forward() down and lift the camera
  // off its height. With the target at the origin, yaw 0 and the default distances, it stands at
  // (0, 5, -10).
  transform().setPosition(level - transform().forward() * d);
  transform().setRotation(transform().rotation() * engine::eulerDegrees(nose, 0, 0));
}

}  // namespace frontend

namespace frontend {

namespace {
// What can stand between the camera and a machine: the arena's walls, its
// obstacles and the other machines.
constexpr physics::LayerMask kHiding = physics::layerBit(physics::kDefaultLayer) |
                                       physics::layerBit(physics::kObstacleLayer) |
                                       physics::layerBit(physics::kPlayerLayer);

// How far along the line from `from` (dir of length 1) it first enters the
// box, within `length`; nothing for a box it misses or one that holds `from`.
std::optional<float> entryAlong(const physics::Bounds& box, glm::vec3 from, glm::vec3 dir, float length) {
  if (box.contains(from)) return std::nullopt;
  float enter = 0, leave = length;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(dir[axis]) < 1e-6f) {
      if (from[axis] < box.min[axis] || from[axis] > box.max[axis]) return std::nullopt;
      continue;
    }
    float a = (box.min[axis] - from[axis]) / dir[axis], b = (box.max[axis] - from[axis]) / dir[axis];
    enter = std::max(enter, std::min(a, b));
    leave = std::min(leave, std::max(a, b));
    if (enter > leave) return std::nullopt;
  }
  return enter;
}
}  // namespace

// The colliders' boxes are read as they stand, without a physics query: a
// query would bring the physics world up to date in the middle of a frame,
// and what only the camera needs must not change how a match plays.
void FollowTarget::keepInSight(glm::vec3 at) {
  glm::vec3 out = transform().position() - at;
  const float full = glm::length(out);
  if (full <= kNearest) return;
  out /= full;
  const combat::Player* own = target->componentInAncestors<combat::Player>();
  float clear = full;
  world().forEachComponent<physics::Collider>([&](const physics::Collider& c) {
    if (!c.isLive() || c.isTrigger || !physics::maskHas(kHiding, c.sceneObject().layer())) return;
    if (own && c.sceneObject().componentInAncestors<combat::Player>() == own) return;  // its own machine
    if (auto entry = entryAlong(c.bounds(), at, out, full)) clear = std::min(clear, *entry);
  });
  if (clear >= full) return;  // nothing between
  transform().setPosition(at + out * std::max(kNearest, clear - kMargin));
}

}  // namespace frontend
