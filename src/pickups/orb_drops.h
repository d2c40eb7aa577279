#pragma once
// What a destroyed machine scatters: eight orbs for each of the three highest
// powers of two (from 8 up) that its level breaks into. Orb template k
// stands for the component 2^(k+3), so a level of 56 (32 + 16 + 8) drops
// eight orbs each of templates 2, 1 and 0.

#include <array>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/world.h"
#include "pickups/orb_tag.h"

namespace pickups {

constexpr int kOrbsPerComponent = 8;
constexpr int kHighestOrbTemplate = 9;  // components beyond 2^12 still drop template 9
constexpr float kOrbScatter = 0.3f;     // sideways, either way, from the place of death
constexpr float kOrbLowest = 0.25f, kOrbHighest = 0.5f;
constexpr float kOrbBlast = 1500;
constexpr float kOrbBlastRadius = 15;

// For each of the three components, log2(component) - 3 capped at 9, or -1
// when the level has no such component; what lies below 8 is not dropped.
std::array<int, 3> PowerupIndex(int level);

// Spawns and blasts this peer's own copies of the orbs for a level, naming
// them `first` and on (index 0, 1, ... in scatter order), as every peer does.
void scatterOrbs(engine::World& world, const std::vector<engine::Ref<engine::SceneObject>>& powerupDrops, int level,
                 glm::vec3 at, glm::quat rotation, OrbTag first = {});

}  // namespace pickups
