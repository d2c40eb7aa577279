#pragma once
// An experience orb: the only way a unit's level rises. A death scatters
// orbs worth the dead unit's level, and spawners lay single ones. Every peer
// sees the touch on its own copy, plays the sound and removes its copy; only
// the peer that owns the touching unit adds the orb's value to that unit's
// level, so the level rises once.
//
// A scattered orb flies out with the blast, settles after a moment and only
// then can be collected (its box is the trigger that meets units; its sphere
// is what it lands and rests with). A collected orb without spawner flies to
// where its collector stood and goes a second after the touch.

#include <glm/vec3.hpp>

#include "frontend/sound_clip.h"
#include "pickups/spawner_item.h"

namespace physics {
class BoxCollider;
class Collider;
class Rigidbody;
class SphereCollider;
}  // namespace physics

namespace pickups {

class PowerupLevel : public SpawnerItem {
 public:
  static constexpr float kSettleDelay = 1.5f;   // seconds after spawning until it can be collected
  static constexpr float kDespawnDelay = 1;     // a collected orb goes this long after the touch
  static constexpr float kFlightSpeed = 1.5f;   // of the flight's progress, per second: there in 2/3 s
  static constexpr float kUseVolume = 0.1f;

  engine::Ref<physics::BoxCollider> boxCol;
  engine::Ref<physics::SphereCollider> sphCol;
  engine::Ref<physics::Rigidbody> rb;
  glm::vec3 target{0};  // where the collector stood at the touch
  glm::vec3 pos{0};     // where the orb was at the touch
  float lerp = 0;
  frontend::SoundClip useClip;
  int amount = 1;
  bool triggered = false;  // flying to its collector

  engine::Routine init();

  void onEnabled() override;
  void onDisabled() override;
  void onTriggerEntered(physics::Collider& other) override;
  void onFrame() override;

 private:
  void stopSensing();
  bool collected_ = false;  // by the first unit it met; nobody else takes it
};

}  // namespace pickups
