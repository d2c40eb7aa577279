#pragma once
// A projectile: a pooled object with a rigid body and a sphere trigger. It
// flies straight at constant speed, may bounce off scenery, and ends when its
// lifetime runs out or it touches something. Every peer flies its own copy of
// every shot and shows its impacts; only the master turns an impact into
// damage, so peers never disagree about a hit.

#include "engine/world.h"
#include "audio/sound_clip.h"
#include "physics/layers.h"

namespace physics {
class Collider;
class Rigidbody;
class SphereCollider;
}  // namespace physics

namespace combat {

class Player;

class Bullet : public engine::Behaviour {
 public:
  static constexpr physics::LayerMask kBounceLayers = 1;   // scenery on layer 0
  static constexpr physics::LayerMask kUnitLayers = 256;  // units on layer 8

  float speed = 10;  // units per second; also how far the bounce probe reaches
  int damage = 3;    // grows with each bounce
  int initialDmg = 3;
  float despawnDelay = 1;  // lifetime from firing; bounces do not lengthen it
  int bounce = 0;          // bounces left
  int damagePerBounce = 0;
  int maxTargets = 1;  // more than one makes the impact an area hit
  float explosionRange = 1;
  audio::SoundClip hitClip;        // at a unit hit and at each bounce
  audio::SoundClip explosionClip;  // where the projectile ends
  engine::Ref<engine::SceneObject> hitFX;
  engine::Ref<engine::SceneObject> explosionFX;
  engine::Ref<physics::Rigidbody> myRigidbody;
  engine::Ref<physics::SphereCollider> sphereCol;
  int maxBounce = 0;
  engine::Ref<engine::SceneObject> owner;  // the firing unit, set for every spawn
  // The firing unit's seat, kept for a shot that outlives its unit (a bot
  // replaced while its shot flies): such a shot still hits, spares its seat's
  // new unit as it would have spared its own, heals nobody and names no killer.
  int ownerTeam = -1;

  // Starts a flight: velocity along the projectile's heading and the timed return to its pool.
  void OnSpawn();
  bool IsFriendlyFire(const Player* origin, const Player* target) const;

  void onWake() override;
  void onSpawned() override { OnSpawn(); }
  void onDespawned() override;
  void onTriggerEntered(physics::Collider& other) override;

 private:
  bool tryBounce();
  void impact(Player* target);
  void damageUnitsHit(Player* target);
  void showUnitHit();
};

}  // namespace combat
