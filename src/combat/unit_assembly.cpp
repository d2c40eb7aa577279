/*
 * Turns the owner's part choice into a built machine on each peer. The call that announce sends
 * arrives at the handler registered by listen, and AssembleTorvane then builds, wires and tells
 * watchers, once per unit.
 */
#include "combat/unit_assembly.h"

#include "combat/player.h"
#include "combat/unit_calls.h"
#include "connection/game_manager.h"
#include "engine/trace.h"
#include "garage/part.h"
#include "garage/torvane_builder.h"

namespace combat {

void UnitAssembly::listen() {
  net::handle(unit_.GetView(), unit_calls::kAssembleTorvane,
              [this](int32_t leg, int32_t shoulder, int32_t cockpit, int32_t weapon, int32_t back) {
                AssembleTorvane(leg, shoulder, cockpit, weapon, back);
              });
}

void UnitAssembly::announce() {
  garage::PartTuple parts{};  // a bot is built from the first entry of each of its lists
  if (!unit_.isAi) parts = garage::readStoredChoice(unit_.world().prefs(), unit_.world().log());
  // All five are int32_t, so a swapped pair would still compile; the order must match the
  // handler's.
  net::send(unit_.GetView(), unit_calls::kAssembleTorvane, int32_t{parts.leg()}, int32_t{parts.shoulder()},
            int32_t{parts.cockpit()}, int32_t{parts.weapon()}, int32_t{parts.back()});
}

void UnitAssembly::AssembleTorvane(int32_t leg, int32_t shoulder, int32_t cockpit, int32_t weapon, int32_t back) {
  if (unit_.assembled) return;  // buffered copies arrive again for late joiners
  garage::Assembly made;
  if (auto* builder = unit_.sceneObject().component<garage::TorvaneBuilder>()) {
    made = builder->assembleParts(leg, shoulder, cockpit, weapon, back);
    // An incomplete build leaves the unit's turret and muzzles as they were.
    if (made.complete) wire(made);
  }
  engine::trace(unit_.world(), "assemble", {{"team", unit_.team()}, {"parts", {leg, shoulder, cockpit, weapon, back}}});
  if (auto* gm = connection::GameManager::GetInstance()) gm->updateRank();
  // Set even when the build failed, so a later copy does not try again.
  unit_.assembled = true;
  unit_.events.assembled.raise(made);
  // Comes after wiring, so that the new pivot takes the heading already held in netState.
  unit_.motion.OnTurretRotation();
}

void UnitAssembly::wire(const garage::Assembly& made) {
  unit_.turret = made.turret;
  // Stops at the shorter list: surplus muzzles are dropped, and unmatched slots keep their value.
  for (size_t i = 0; i < made.shotPos.size() && i < unit_.shotPos.size(); ++i) unit_.shotPos[i] = made.shotPos[i];
}

}  // namespace combat
