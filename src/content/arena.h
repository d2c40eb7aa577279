#pragma once
// The match arena: a walled floor of about 60 by 60 units with obstacles that
// block sight, and the twelve seats' spawn points around it.

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/world.h"

namespace content {

constexpr float kArenaHalfSize = 30.0f;

// Linear colours of the arena's surfaces.
inline constexpr glm::vec4 kFloorColour{0.22f, 0.3f, 0.2f, 1};
inline constexpr glm::vec4 kWallColour{0.4f, 0.41f, 0.45f, 1};
inline constexpr glm::vec4 kObstacleColour{0.55f, 0.36f, 0.2f, 1};

// Builds floor, outer walls and obstacles as static colliders with their looks.
void buildArena(engine::World& world);

// One block of cover standing on the floor, shown as `size` round `center`,
// on the layer that hides units from bots.
engine::SceneObject& buildCover(engine::World& world, const std::string& name, glm::vec3 center, glm::vec3 size);

// Builds one spawn point per seat, each carrying a box spawn volume, and
// returns their transforms in seat order.
std::vector<engine::Transform*> buildSpawnPoints(engine::World& world);

}  // namespace content
