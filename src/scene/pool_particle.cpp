#include "scene/pool_particle.h"

#include <algorithm>

#include "scene/pool_manager.h"

namespace scene {

// Runs once per copy, when it is made.
void PoolParticle::onWake() {
  pSystems.clear();
  for (engine::ParticleSystem* p : sceneObject().componentsInTree<engine::ParticleSystem>(true))
    pSystems.emplace_back(p);
  if (delay > 0) return;
  for (auto& p : pSystems)
    if (p && p->main.duration > delay) delay = p->main.duration;
}

void PoolParticle::onSpawned() {
  for (auto& p : pSystems) {
    if (!p) continue;
    p->stop();
    // A float in [0, 2^32); the draw can land on 2^32 itself, which must not overflow.
    double seed = std::min<double>(world().random().range(0.0f, 4294967296.0f), 4294967295.0);
    p->randomSeed = static_cast<uint32_t>(seed);
    p->play();
  }
  PoolManager::Despawn(sceneObject(), delay);
}

}  // namespace scene
