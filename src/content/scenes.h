#pragma once
// The game's scenes and templates, as a designer would set them up.

#include "engine/world.h"

namespace content {

constexpr int kMenuScene = 0;
constexpr int kMatchScene = 1;

// Registers every scene and template of the game in a world.
void registerContent(engine::World& world);

}  // namespace content
