#pragma once
// A unit's answers to changes of the shared values, on every peer and for
// every unit: its health, shield and level as the room or its owner's player
// properties change reach its bars and its label.

#include <vector>

#include "combat/health_keeper.h"
#include "engine/event.h"
#include "net/ids.h"
#include "net/value.h"

namespace combat {

class Player;

class SharedValueHandlers {
 public:
  explicit SharedValueHandlers(Player& unit) : unit_(unit), keeper_(unit) {}

  void listen();
  void stop() { subscriptions_.clear(); }

 private:
  // A bot's values and everyone's level live in the room.
  void onRoomPropertiesChanged(const net::Properties& changes);
  // A human's values live in its owner's player properties.
  void onPeerPropertiesChanged(net::PeerNumber peer);

  Player& unit_;
  HealthKeeper keeper_;
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace combat
