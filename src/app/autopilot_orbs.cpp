// What the autopilot picks up: orbs it sees, and the orbs its own kills
// scattered, which a player goes back for once the fight allows.
#include <algorithm>

#include "app/autopilot.h"
#include "combat/death_news.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/queries.h"
#include "pickups/powerup_level.h"

namespace app {

namespace {
const glm::vec3 kEyeHeight{0, 1, 0};

bool lying(const pickups::PowerupLevel& orb) {
  if (!orb.sceneObject().activeInTree() || orb.triggered) return false;
  return (orb.sphCol && orb.sphCol->enabled()) || (orb.boxCol && orb.boxCol->enabled());
}

float flatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

engine::SceneObject* Autopilot::stillLying(const engine::Ref<engine::SceneObject>& orb) {
  auto* level = orb ? orb->component<pickups::PowerupLevel>() : nullptr;
  return level && lying(*level) ? orb.get() : nullptr;
}

// The nearest orb still lying within reach that no obstacle hides.
engine::SceneObject* Autopilot::nearestOrbInSight(const combat::Player& unit) const {
  glm::vec3 from = unit.transform().position() + kEyeHeight;
  engine::SceneObject* best = nullptr;
  float bestDistance = kOrbSightRange;
  for (pickups::PowerupLevel* orb : world().findAll<pickups::PowerupLevel>()) {
    if (!lying(*orb)) continue;
    glm::vec3 at = orb->transform().position();
    float d = glm::length(at - unit.transform().position());
    if (d >= bestDistance) continue;
    if (physics::linecast(world(), from, at + kEyeHeight, physics::layerBit(physics::kObstacleLayer))) continue;
    best = &orb->sceneObject();
    bestDistance = d;
  }
  return best;
}

// Heard before the wreck scatters its orbs, while the victim still stands
// where it fell.
void Autopilot::rememberKill(const combat::Death& death) {
  auto* gm = connection::GameManager::GetInstance();
  combat::Player* self = gm ? gm->localPlayer.get() : nullptr;
  if (!self || death.by != self->team() || death.team == self->team()) return;
  for (combat::Player* victim : world().findAll<combat::Player>(true))
    if (victim->team() == death.team && !victim->isAlive && !victim->sceneObject().destroyQueued()) {
      wrecks_.push_back({victim->transform().position(), world().time().timeExact()});
      return;
    }
}

// The nearest orb lying round one of its wrecks. A wreck whose orbs are all
// gone, or that it has left alone for too long (orbs thrown where it cannot
// drive), is forgotten.
engine::SceneObject* Autopilot::nearestOrbOfItsKills(const combat::Player& unit) {
  double now = world().time().timeExact();
  std::erase_if(wrecks_, [&](const Wreck& w) { return now - w.since > kLootPatience; });
  if (wrecks_.empty()) return nullptr;
  std::vector<bool> stillHasOrbs(wrecks_.size(), false);
  engine::SceneObject* best = nullptr;
  float bestDistance = 0;
  for (pickups::PowerupLevel* orb : world().findAll<pickups::PowerupLevel>()) {
    if (!lying(*orb)) continue;
    glm::vec3 at = orb->transform().position();
    bool ofAWreck = false;
    for (size_t i = 0; i < wrecks_.size(); ++i)
      if (flatDistance(at, wrecks_[i].at) <= kWreckReach) stillHasOrbs[i] = ofAWreck = true;
    float d = flatDistance(at, unit.transform().position());
    if (!ofAWreck || (best && d >= bestDistance)) continue;
    best = &orb->sceneObject();
    bestDistance = d;
  }
  size_t kept = 0;
  for (size_t i = 0; i < wrecks_.size(); ++i)
    if (stillHasOrbs[i]) wrecks_[kept++] = wrecks_[i];
  wrecks_.resize(kept);
  return best;
}

}  // namespace app
