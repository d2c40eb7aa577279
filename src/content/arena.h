#pragma once
// The match arena: a walled floor of about 60 by 60 units with obstacles that
// block sight, and the twelve seats' spawn points around it.

#include <vector>

#include "engine/world.h"

namespace content {

constexpr float kArenaHalfSize = 30.0f;

// Builds floor, outer walls and obstacles as static colliders.
void buildArena(engine::World& world);

// Builds one spawn point per seat, each carrying a box spawn volume, and
// returns their transforms in seat order.
std::vector<engine::Transform*> buildSpawnPoints(engine::World& world);

}  // namespace content
