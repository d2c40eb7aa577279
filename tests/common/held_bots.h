#pragma once
// Switches the bots' brains off on a peer, for tests that move and fire the
// units themselves: no bot roams, scans, shoots, gains upgrades or takes the
// bots over on a new master. Bots seated later come with their brains on.

#include "bots/bot_override.h"
#include "engine/world.h"
#include "navigation/nav_agent.h"

namespace test_support {

inline void holdBots(engine::World& world) {
  engine::World::Scope in(world);
  for (bots::BotOverride* brain : world.findAll<bots::BotOverride>(true)) {
    brain->stopAllRoutines();
    brain->inRange.clear();
    brain->setEnabled(false);
    if (brain->agent) brain->agent->setEnabled(false);
  }
}

}  // namespace test_support
