#pragma once
// The match's way out: the back key (Escape, a controller's B, a phone's back)
// opens a window over the display that offers leaving the match or staying.

#include "engine/world.h"
#include "frontend/ui_game.h"

namespace content {

// Built last on the display's canvas, so the window lies over everything,
// the loading cover too: a player whose match never loads can still leave.
void buildMatchExitWindow(engine::World& world, engine::SceneObject& canvas, frontend::UIGame& ui);

}  // namespace content
