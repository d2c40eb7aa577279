#pragma once
// A unit's charge counters: one per row of the counter table. They live only
// on the owner's peer; nothing of them is sent or stored.

#include <array>

#include "combat/shot_table.h"

namespace combat {

struct UpgradeShot {
  std::array<int, kCounterRows> upgradeShotTurn{};
};

}  // namespace combat
