/*
 * Routes room and player property events to one unit's display, which is told that a value changed
 * but is handed no number. Player changes pass the health keeper first; room changes skip it.
 */
#include "combat/shared_value_handlers.h"

#include "combat/player.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "net/net_view.h"

namespace combat {

namespace keys = connection::keys;

void SharedValueHandlers::listen() {
  auto& ev = connection::netEvents();
  // Both handlers capture this, so the unit clears the subscriptions when it is destroyed.
  subscriptions_.push_back(
      ev.roomPropertiesChanged.subscribe([this](const net::Properties& c, net::PeerNumber) { onRoomPropertiesChanged(c); }));
  subscriptions_.push_back(
      ev.peerPropertiesChanged.subscribe([this](net::PeerNumber p, const net::Properties& c, net::PeerNumber sender) {
        // Runs before the bars refresh, since the keeper may write a refused raise back.
        keeper_.onPeerValues(p, c, sender);
        onPeerPropertiesChanged(p);
      }));
  keeper_.start();
}

void SharedValueHandlers::onRoomPropertiesChanged(const net::Properties& changes) {
  if (!unit_.isAlive) return;
  int t = unit_.team();
  if (changes.count(keys::botKey(keys::kHealth, t))) unit_.display.OnHealthChange();
  if (changes.count(keys::botKey(keys::kShield, t))) unit_.display.OnShieldChange();
  // The score key carries no team, so a change to it rewrites every living unit's label.
  if (changes.count(keys::kScore) && unit_.display.label) unit_.display.writeLabel();
}

// The master's own peer owns every bot too, so the team must match as well.
void SharedValueHandlers::onPeerPropertiesChanged(net::PeerNumber peer) {
  if (unit_.GetView().owner() != peer) return;
  if (unit_.team() != connection::PlayerExtensions::GetTeam(peer)) return;
  unit_.display.OnHealthChange();
  unit_.display.OnShieldChange();
}

}  // namespace combat
