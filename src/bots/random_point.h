#pragma once
// Roaming destinations: a point of the navigation mesh near a centre, drawn
// uniformly from the upright disc of the given radius around it, so on the
// line through the centre along x.

#include <optional>

#include <glm/vec3.hpp>

namespace engine {
class Random;
}
namespace navigation {
class NavAgent;
}

namespace bots {

constexpr int kRoamTries = 10;
constexpr float kRoamSearch = 2;  // how far from a drawn point the mesh may lie

// Up to ten draws; the first that lies near the mesh gives the mesh point,
// else the origin. The agent heads there either way (when it can).
glm::vec3 roamDestination(engine::Random& random, navigation::NavAgent* agent, glm::vec3 center, float range);

// Where the spawn point of a seat drawn at random stands; none while the
// match has no seats (a seat without its spawn object gives the origin).
std::optional<glm::vec3> anySpawnPosition(engine::Random& random);

// Whether `at` lies within the agent's stopping distance of `target`; never
// without an agent.
bool arrivedAt(glm::vec3 at, glm::vec3 target, const navigation::NavAgent* agent);

}  // namespace bots
