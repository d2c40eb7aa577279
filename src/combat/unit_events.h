#pragma once
// What happens to a unit, as its rules see it, for whoever watches: the
// in-match display, the follow camera, the bot brain. The rules raise these
// and never reach for a watcher, so a unit runs the same with none.
//
// All are raised on the peer where the rule ran, at the moment it ran: a
// hit where the master judged it, a death on every peer.

#include <cstdint>

#include "combat/death_news.h"
#include "engine/event.h"
#include "engine/world.h"
#include "garage/machine_assembly.h"
#include "progression/upgrade_catalogue.h"

namespace combat {

class Player;

// A hit that cost health (a shielded unit's hits cost shield instead).
struct HitTaken {
  int health = 0, healthAfter = 0;
  int shieldAfter = 0;  // what "Power Rerouting" may have given back
};

// An upgrade's own state, for its indicator: a charge, a turn, a light.
// A spent upgrade is gone from the unit; its indicator goes dark.
struct UpgradeShown {
  progression::UpgradeId upgrade{};
  float value = 0;
  bool spent = false;
};

struct UnitDied {
  Death death;
  engine::SceneObject* killer = nullptr;  // the killer's unit here, when this peer still has it
  bool replaceHere = false;              // a bot whose death this peer's master judged: this peer seats the next
};

struct UnitEvents {
  engine::Event<const HitTaken&> hitTaken;
  engine::Event<int> shieldSpent;  // the shield left after the hit
  engine::Event<const UpgradeShown&> upgradeShown;
  engine::Event<const UnitDied&> died;
  // The dead unit's second call: for a human, its match is over.
  engine::Event<> deathOver;
  // Once, when the machine is built (or its build failed: then not complete).
  engine::Event<const garage::Assembly&> assembled;
  engine::Event<float> turretTurned;  // the heading the owner gave it, in degrees
  engine::Event<> respawned;          // placed back on its seat's spawn point
};

// The unit of this peer's own human, once it starts here; the display, the
// camera and the controls attach to it.
struct LocalUnitNews {
  engine::Event<Player&> started;
};

inline engine::Event<Player&>& localUnitStarted(engine::World& world) { return world.statics<LocalUnitNews>().started; }

}  // namespace combat
