// A projectile's flight, bounces and impact.
#include "combat/bullet.h"

#include <algorithm>
#include <vector>

#include "combat/damage.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/net_access.h"
#include "audio/sound_cues.h"
#include "physics/collider.h"
#include "physics/queries.h"
#include "physics/rigidbody.h"
#include "scene/pool_manager.h"

namespace combat {

namespace {
constexpr float kProbeSetBack = 1.0f;  // the bounce probe starts this far behind the projectile
constexpr float kSoundVolume = 0.1f;
constexpr float kNoPitchSpread = 0;
}  // namespace

// Once per pooled copy: the configured values are kept, so every flight starts from them.
void Bullet::onWake() {
  myRigidbody = engine::Ref<physics::Rigidbody>(sceneObject().component<physics::Rigidbody>());
  sphereCol = engine::Ref<physics::SphereCollider>(sceneObject().component<physics::SphereCollider>());
  maxBounce = bounce;
  initialDmg = damage;
}

void Bullet::OnSpawn() {
  if (myRigidbody) myRigidbody->setVelocity(transform().forward() * speed);
  scene::PoolManager::Despawn(sceneObject(), despawnDelay);
}

void Bullet::onDespawned() {
  if (explosionFX) scene::PoolManager::Spawn(*explosionFX, transform().position(), transform().rotation());
  audio::cueSound(world(), explosionClip, transform().position(), kNoPitchSpread, kSoundVolume);
  if (myRigidbody) {
    myRigidbody->setVelocity(glm::vec3(0));
    myRigidbody->setAngularVelocity(glm::vec3(0));
  }
  bounce = maxBounce;
  damage = initialDmg;
}

bool Bullet::IsFriendlyFire(const Player* origin, const Player* target) const {
  if (!target || &target->sceneObject() == owner.get()) return true;
  auto* gm = connection::GameManager::GetInstance();
  if (gm && gm->friendlyFire) return false;
  // Every seat is its own side, so this spares only the firing unit (or,
  // once it is gone, the unit that took its seat).
  int originTeam = origin ? origin->team() : ownerTeam;
  return originTeam >= 0 && originTeam == target->team();
}

void Bullet::onTriggerEntered(physics::Collider& other) {
  Player* target = other.sceneObject().component<Player>();
  if (target) {
    Player* origin = owner ? owner->component<Player>() : nullptr;
    if (IsFriendlyFire(origin, target)) return;  // flies on through, unseen
    showUnitHit();
  } else if (bounce >= 1 && tryBounce()) {
    return;
  }
  impact(target);
}

void Bullet::showUnitHit() {
  if (hitFX) scene::PoolManager::Spawn(*hitFX, transform().position(), glm::quat(1, 0, 0, 0));
  audio::cueSound(world(), hitClip, transform().position(), kNoPitchSpread, kSoundVolume);
}

// Off scenery on layer 0 only: a probe from just behind finds the surface
// that was touched, and the projectile flies on along its reflection.
bool Bullet::tryBounce() {
  glm::vec3 forward = transform().forward();
  float radius = sphereCol ? sphereCol->radius : 0.0f;
  glm::vec3 from = transform().position() - forward * kProbeSetBack;
  auto hit = physics::sphereCast(world(), from, radius, forward, speed, kBounceLayers);
  if (!hit) return false;
  transform().setRotation(engine::lookRotation(glm::reflect(forward, hit->normal)));
  OnSpawn();
  audio::cueSound(world(), hitClip, transform().position(), kNoPitchSpread, kSoundVolume);
  bounce -= 1;
  damage += damagePerBounce;
  return true;
}

// The master judges the hit while the projectile still carries the damage of
// this flight; its return to the pool then restores the configured damage.
void Bullet::impact(Player* target) {
  if (connection::localPeerIsMaster()) damageUnitsHit(target);
  if (sceneObject().activeInTree()) scene::PoolManager::Despawn(sceneObject(), 0);
}

void Bullet::damageUnitsHit(Player* target) {
  std::vector<engine::Ref<Player>> hit;
  if (target) hit.emplace_back(target);
  Player* origin = owner ? owner->component<Player>() : nullptr;
  if (maxTargets >= 2) {
    for (physics::Collider* c : physics::overlapSphere(world(), transform().position(), explosionRange, kUnitLayers)) {
      if (static_cast<int>(hit.size()) >= maxTargets) break;
      Player* unit = c->sceneObject().component<Player>();
      if (!unit || IsFriendlyFire(origin, unit)) continue;
      if (std::any_of(hit.begin(), hit.end(), [&](auto& h) { return h.get() == unit; })) continue;
      hit.emplace_back(unit);
    }
  }
  for (auto& unit : hit)
    if (unit) TakeDamage(*unit, *this);
}

}  // namespace combat
