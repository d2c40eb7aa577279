#pragma once
// The projectile kinds and their effects: nine shot kinds fired from a unit's
// muzzles, each with its flash, sound and projectile template of a coloured
// primitive, and the spark and explosion effects where shots hit and end.

#include <vector>

#include "combat/bullet_properties.h"
#include "engine/world.h"

namespace content {

// Registers the effect and projectile templates.
void registerProjectileTemplates(engine::World& world);

// A unit template's `bullets`: one entry per kind 0..8, as a designer sets them.
std::vector<combat::bulletProperties> unitBullets(engine::World& world);

// The match scene's pools of projectiles and effects, filled when the scene starts.
void buildProjectilePools(engine::World& world);

// Projectiles pass through one another and through the spawn areas; set with the match scene.
void setProjectileCollisions(engine::World& world);

}  // namespace content
