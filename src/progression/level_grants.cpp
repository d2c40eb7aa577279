/*
 * Works out how many upgrades a unit may hold, which level threshold comes next and which upgrade
 * a grant hands out. The draw changes the world's pools in place, so a drawn name returns only
 * when the pools are filled again.
 */
#include "progression/level_grants.h"

#include <algorithm>
#include <climits>

#include "engine/random.h"
#include "progression/upgrade_catalogue.h"
#include "progression/upgrade_manager.h"

namespace progression {

int upgradeCapacity(const std::vector<std::string>& held) {
  auto holds = [&](UpgradeId id) { return std::find(held.begin(), held.end(), nameOf(id)) != held.end(); };
  int capacity = kBaseUpgradeCapacity;
  if (holds(UpgradeId::Overburden)) capacity += kOverburdenExtra;
  if (holds(UpgradeId::Overloaded)) capacity -= kOverloadedLess;
  return capacity;
}

// Comparing with half the limit avoids overflow: 1073741823 still doubles to 2147483646, while
// 1073741824 stays put.
int nextLevelCap(int cap) { return cap > INT_MAX / 2 ? cap : cap * 2; }

std::optional<std::string> drawUpgrade(engine::Random& random) {
  std::vector<std::string>& priority = upgradeManager::priorityPool();
  std::vector<std::string>& pool = priority.empty() ? upgradeManager::upgradePool() : priority;
  if (pool.empty()) return std::nullopt;
  auto index = static_cast<size_t>(random.range(0, static_cast<int>(pool.size())));
  std::string name = pool[index];
  pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
  return name;
}

}  // namespace progression
