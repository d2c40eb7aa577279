#pragma once
// What a spawner places: a power-up or an experience orb. The spawner tells
// the placed copy where it came from, so the copy can report its use back.

#include "engine/world.h"

namespace pickups {

class ObjectSpawner;

class SpawnerItem : public engine::Behaviour {
 public:
  // The spawner that placed this copy; kept when the copy goes back to its pool.
  engine::Ref<ObjectSpawner> spawner;
};

}  // namespace pickups
