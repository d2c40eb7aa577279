#pragma once
// The rules of the in-match level-up grants: how many upgrades a unit may
// hold, the doubling thresholds, and the draw from this device's pools, the
// prioritised upgrades first. A drawn name leaves its pool, so one match
// never grants the same upgrade twice.

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Random;
}

namespace progression {

constexpr int kBaseUpgradeCapacity = 16;
constexpr int kOverburdenExtra = 4;
constexpr int kOverloadedLess = 3;

// How many upgrades a unit holding these may hold: 16, 20, 13 or 17.
int upgradeCapacity(const std::vector<std::string>& held);

// The threshold after this one. A cap that cannot double any more stays
// where it is, so a level written near the int limit ends the walk.
int nextLevelCap(int cap);

// One name from the prioritised pool when it holds any, else from the
// unlocked ones, removed from its pool; nothing when both are empty.
std::optional<std::string> drawUpgrade(engine::Random& random);

}  // namespace progression
