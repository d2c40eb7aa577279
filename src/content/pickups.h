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
// The orb judge's scene view, through which orbs are claimed and granted.
constexpr int32_t kOrbJudgeViewId = 490;
// The orbs a destroyed machine scatters, one template per level component:
// template k stands for 2^(k+3) and each of its eight copies is worth 2^k,
// so the orbs of a death add up to the level they stand for.
constexpr int kOrbTiers = 10;
std::string orbTemplate(int tier);

void registerPickupTemplates(engine::World& world);
void buildPickupSpawners(engine::World& world);
// Pools of the commonest orbs, filled when the match starts, and the judge
// that decides which unit each orb counts for; orbs pass through one another.
void buildOrbPools(engine::World& world);

}  // namespace content
