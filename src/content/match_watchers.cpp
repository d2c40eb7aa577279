/*
 * Connects three of the match manager's signals to the ranking board, the death notice and the
 * local player's respawn. The handlers look up their targets when a signal fires, so a missing
 * board, display or player just skips the reaction.
 */
#include "content/match_watchers.h"

#include "combat/player.h"
#include "connection/player_extensions.h"
#include "frontend/ui_game.h"
#include "progression/ranking.h"

namespace content {

// Starts from the dead unit itself, so no killer, a killer without a Player component and a
// self-kill all come out as "YOURSELF".
std::string killerName(const combat::Player& dead) {
  const combat::Player* killer = &dead;
  if (dead.killedBy)
    if (auto* k = dead.killedBy->component<combat::Player>()) killer = k;
  return killer == &dead ? "YOURSELF" : connection::PlayerExtensions::GetName(killer->GetView());
}

// The manager owns the subscriptions, so no handler outlives it.
void watchMatchManager(connection::GameManager& gm) {
  gm.keep(gm.rankingStale.subscribe([&gm] {
    if (gm.ranking) gm.ranking->updateRank();
  }));
  gm.keep(gm.localUnitDied.subscribe([&gm] {
    if (gm.ui && gm.localPlayer) gm.ui->SetDeathText(killerName(*gm.localPlayer));
  }));
  gm.keep(gm.respawnTimeUp.subscribe([&gm] {
    if (gm.localPlayer) gm.localPlayer->CmdPlayerDead();
  }));
}

}  // namespace content
