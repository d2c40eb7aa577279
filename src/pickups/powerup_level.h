#pragma once
// An experience orb. Every peer sees the touch on its own copy; only the
// peer that owns the touching unit adds the orb's value to that unit's
// level, so the level rises once.
// Least form: collecting (level, trace, removal, the spawner's refill) only; the settle delay, the flight to the collector and the sound come with the orbs' own work.

#include "pickups/spawner_item.h"

namespace physics {
class Collider;
}

namespace pickups {

class PowerupLevel : public SpawnerItem {
 public:
  static constexpr float kDespawnDelay = 1;  // a collected orb without spawner goes after this

  int amount = 1;

  void onTriggerEntered(physics::Collider& other) override;
  void onDespawned() override;
};

}  // namespace pickups
