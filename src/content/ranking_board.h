#pragma once
// The match's ranking board: a toggle that opens a panel of names and levels.

#include "engine/world.h"
#include "progression/ranking.h"

namespace content {

progression::Ranking& buildRankingBoard(engine::World& world, engine::SceneObject& canvas);

}  // namespace content
