#include "bots/random_point.h"

#include <glm/geometric.hpp>

#include "connection/game_manager.h"
#include "engine/random.h"
#include "navigation/nav_agent.h"
#include "navigation/navmesh.h"

namespace bots {

// The disc lies on the floor: both of its coordinates spread the point, one
// along x and one along z, and the mesh is sampled at floor height.
glm::vec3 roamDestination(engine::Random& random, navigation::NavAgent* agent, glm::vec3 center, float range) {
  glm::vec3 result{0};
  for (int i = 0; i < kRoamTries; ++i) {
    glm::vec2 d = random.inDisc() * range;
    if (auto hit = navigation::samplePosition({center.x + d.x, 0, center.z + d.y}, kRoamSearch)) {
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
