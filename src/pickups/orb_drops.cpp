#include "pickups/orb_drops.h"

#include <algorithm>

#include "physics/rigidbody.h"
#include "scene/pool_manager.h"
#include "pickups/powerup_level.h"

namespace pickups {

namespace {
constexpr int kLowestComponent = 8;

// The largest power of two from 8 that is not above value (value >= 8).
int largestComponent(int value) {
  int p = kLowestComponent;
  while (p <= value / 2) p *= 2;
  return p;
}

// One count per power 8, 16, ... up to the component, starting from -1.
int templateFor(int component) {
  int entry = -1;
  for (int p = kLowestComponent; p <= component && entry < kHighestOrbTemplate; p *= 2) {
    ++entry;
    if (p > component / 2) break;  // the next power would pass it (and might not fit an int)
  }
  return entry;
}
}  // namespace

std::array<int, 3> PowerupIndex(int level) {
  std::array<int, 3> result{-1, -1, -1};
  int p1 = kLowestComponent;
  if (level >= kLowestComponent) {
    p1 = largestComponent(level);
    result[0] = templateFor(p1);
  }
  int r1 = level - p1;
  int p2 = p1;
  if (r1 >= kLowestComponent) {
    p2 = largestComponent(r1);
    result[1] = templateFor(p2);
  }
  int r2 = r1 - p2;
  if (r2 >= kLowestComponent) result[2] = templateFor(largestComponent(r2));
  return result;
}

void scatterOrbs(engine::World& world, const std::vector<engine::Ref<engine::SceneObject>>& powerupDrops, int level,
                 glm::vec3 at, glm::quat rotation, OrbTag first) {
  engine::Random& random = world.random();
  OrbTag tag = first;
  for (int k : PowerupIndex(level)) {
    if (k < 0 || k >= static_cast<int>(powerupDrops.size()) || !powerupDrops[static_cast<size_t>(k)]) continue;
    engine::SceneObject& orb = *powerupDrops[static_cast<size_t>(k)];
    for (int i = 0; i < kOrbsPerComponent; ++i) {
      // Drawn in this order: sideways, up, then the other way sideways.
      float x = random.range(-kOrbScatter, kOrbScatter);
      float y = random.range(kOrbLowest, kOrbHighest);
      float z = random.range(-kOrbScatter, kOrbScatter);
      engine::SceneObject* copy = scene::PoolManager::Spawn(orb, at + glm::vec3(x, y, z), rotation);
      if (auto* named = copy && first.named() ? copy->component<PowerupLevel>() : nullptr) named->tag = tag;
      ++tag.index;
      if (auto* body = copy ? copy->component<physics::Rigidbody>() : nullptr)
        body->addExplosionForce(kOrbBlast, at, kOrbBlastRadius);
    }
  }
}

}  // namespace pickups
