#pragma once
// The match screen as a designer lays it out: level display, notice line,
// loading cover, movement stick, fire control, the two halves of the aim
// area, the local health bar, the upgrade indicators and the exit window.

#include "engine/world.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"

namespace content {

// Builds the display and hands the aim area's contents to the camera. The
// upgrade indicators are the world's catalogue's, each in its slot and
// named after its upgrade.
frontend::UIGame& buildMatchDisplay(engine::World& world, frontend::FollowTarget& camera);

}  // namespace content
