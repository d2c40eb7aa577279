#pragma once
// The scenes' moving props and effects: the hangar behind the menu, with
// its walker, doors, lift, turntable, top-down camera and frozen sparks, and
// the arena's turning beacons and floating lamp.

#include "engine/world.h"

namespace content {

void buildHangar(engine::World& world);
void buildArenaProps(engine::World& world);

}  // namespace content
