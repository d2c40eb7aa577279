#pragma once
// Scatters the orbs of every wreck in the match, on every peer, each peer its
// own copies: the unit's rules only announce the wreck.

#include <vector>

#include "engine/event.h"
#include "engine/world.h"

namespace pickups {

class OrbScatter : public engine::Behaviour {
 public:
  void onEnabled() override;
  void onDisabled() override { wrecks_.reset(); }

 private:
  engine::Subscription wrecks_;
};

}  // namespace pickups
