#pragma once
// What the match manager's news means for the local unit, the in-match
// display and the ranking board: the manager sits below them all and only
// raises its news; the match scene wires them to it here.

#include "connection/game_manager.h"

namespace content {

// The killer as the death notice names them: "YOURSELF" when nobody else's unit did it.
std::string killerName(const combat::Player& dead);

void watchMatchManager(connection::GameManager& gm);

}  // namespace content
