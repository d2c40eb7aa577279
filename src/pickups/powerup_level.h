#pragma once
// An experience orb: the only way a unit's level rises. A death scatters
// orbs worth the dead unit's level, and spawners lay single ones. Every peer
// has copies of its own and sees units touch them; the master decides which
// unit each orb counts for (orb_judge.h), once, and then every peer plays
// the sound and removes its copy.
//
// A scattered orb flies out with the blast, settles after a moment and only
// then can be collected (its box is the trigger that meets units; its sphere
// is what it lands and rests with). A collected orb without spawner flies to
// where its collector stood and goes a second after the touch.

#include <glm/vec3.hpp>

#include "audio/sound_clip.h"
#include "pickups/orb_tag.h"
#include "pickups/spawner_item.h"

namespace physics {
class BoxCollider;
class Collider;
class Rigidbody;
class SphereCollider;
}  // namespace physics

namespace combat {
class Player;
}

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
  audio::SoundClip useClip;
  int amount = 1;
  bool triggered = false;  // flying to its collector
  OrbTag tag;              // given by a death's scatter, the same on every peer

  // This copy's name on every peer: its spawner's, or the tag it was given.
  OrbTag name() const;
  bool taken() const { return collected_; }
  // The unit this peer claimed the orb for and still waits to hear about (0: none).
  int32_t claimedFor() const { return collected_ ? 0 : claimedFor_; }
  // The orb counts for `collector` (null: a unit this peer no longer has):
  // the sound, and the copy goes, flying to the collector unless a spawner holds it.
  void collect(combat::Player* collector);

  engine::Routine init();

  void onEnabled() override;
  void onDisabled() override;
  void onTriggerEntered(physics::Collider& other) override;
  void onFrame() override;

 private:
  void stopSensing();
  bool collected_ = false;  // the orb counted for a unit; nobody else takes it
  int32_t claimedFor_ = 0;  // the view of the last unit seen to touch it here
};

}  // namespace pickups
