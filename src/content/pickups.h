#pragma once
// The power-ups and orbs that lie in the arena, and the spawners that place
// them: a ring around the central block, where every route between the
// seats passes.

#include <string>
#include <vector>

#include "engine/world.h"

namespace content {

inline const std::string kHealthPickup = "Health Pickup";
inline const std::string kShieldPickup = "Shield Pickup";
inline const std::string kAmmoPickups[] = {"Ammo Pickup 1", "Ammo Pickup 2"};
inline const std::string kSpawnerOrb = "Spawner Orb";
// Spawners' scene views take fixed ids from here up, the same on every peer.
constexpr int32_t kFirstSpawnerViewId = 500;

void registerPickupTemplates(engine::World& world);
void buildPickupSpawners(engine::World& world);

}  // namespace content
