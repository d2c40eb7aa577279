#pragma once
// Placed on effect templates: replays the effect's particle systems with a
// fresh seed on every spawn and sends the copy back to its pool when the
// effect is over.

#include <vector>

#include "engine/particles.h"
#include "engine/world.h"

namespace scene {

class PoolParticle : public engine::Behaviour {
 public:
  // Seconds after spawning at which the effect despawns; 0 or less takes the longest system.
  float delay = 0;
  std::vector<engine::Ref<engine::ParticleSystem>> pSystems;

  void onWake() override;
  void onSpawned() override;
};

}  // namespace scene
