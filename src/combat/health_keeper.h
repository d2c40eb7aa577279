#pragma once
// On the master: a human's health and shield as the master judged them. A
// human's peer writes its own values (it heals itself through its upgrades),
// and the master's hit judgement reads them, so a raise that no rule gives
// is written back to what the master held before it.

#include "net/ids.h"
#include "net/value.h"

namespace combat {

class Player;

class HealthKeeper {
 public:
  explicit HealthKeeper(Player& unit) : unit_(unit) {}

  // The values the unit has now; from then on, every change of its owner's.
  void start();
  void onPeerValues(net::PeerNumber peer, const net::Properties& changes, net::PeerNumber sender);

 private:
  // The owner's own heals: "Self Repair" to health, "Shield" and "Defense" to
  // shield. A human's upgrades are drawn on its own peer and never sent, so
  // the master lets through what a heal could give, at the pace its charge
  // allows.
  bool repairs(int from, int to, double now) const;
  bool raisesShield(int from, int to, int health, double now) const;

  Player& unit_;
  int health_ = 0;
  int shield_ = 0;
  bool judged_ = false;  // a master has written the unit's values: from then on they are its judgement
  double lastRepair_ = -1e9;
  double lastShieldRaise_ = -1e9;
};

}  // namespace combat
