#include "bots/random_point.h"

#include <glm/geometric.hpp>

#include "connection/game_manager.h"
#include "engine/random.h"
#include "navigation/nav_agent.h"
#include "navigation/navmesh.h"

namespace bots {

// The disc stands upright around the centre, across x and the height. The
// mesh is sampled at floor height, which drops the disc's height, so every
// destination keeps the centre's z and lies along x from it: bots cross the
// arena east and west through the spawn, or the enemy, they head for.
glm::vec3 roamDestination(engine::Random& random, navigation::NavAgent* agent, glm::vec3 center, float range) {
  glm::vec3 result{0};
  for (int i = 0; i < kRoamTries; ++i) {
    glm::vec2 d = random.inDisc() * range;
    glm::vec3 drawn = center + glm::vec3(d.x, d.y, 0);
    if (auto hit = navigation::samplePosition({drawn.x, 0, drawn.z}, kRoamSearch)) {
      result = hit->position;
      break;
    }
  }
  if (agent) agent->setDestination(result);
  return result;
}

std::optional<glm::vec3> anySpawnPosition(engine::Random& random) {
  auto* gm = connection::GameManager::GetInstance();
  if (!gm || gm->teams.empty()) return std::nullopt;
  auto pick = static_cast<size_t>(random.range(0, static_cast<int>(gm->teams.size())));
  engine::SceneObject* spawn = gm->teams[pick].spawn.get();
  return spawn ? spawn->transform().position() : glm::vec3(0);
}

bool arrivedAt(glm::vec3 at, glm::vec3 target, const navigation::NavAgent* agent) {
  float stop = agent ? agent->stoppingDistance : 0.0f;
  return glm::distance(at, target) < stop;
}

}  // namespace bots
