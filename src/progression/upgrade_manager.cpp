#include "progression/upgrade_manager.h"

#include <variant>

#include "engine/world.h"

namespace progression {

namespace {
engine::World& peer() { return engine::World::currentOrDie(); }
upgradeManager::Pools& pools() { return peer().statics<upgradeManager::Pools>(); }

// The pool an unlocked upgrade joins: only the two values the game writes
// place it; anything else (another int, a float, a text) leaves it unlocked
// but out of both pools.
std::vector<std::string>* poolFor(const engine::Prefs::Value& stored) {
  const int* value = std::get_if<int>(&stored);
  if (!value) return nullptr;
  if (*value == upgradeManager::kUnlocked) return &pools().upgradePool;
  if (*value == upgradeManager::kPrioritised) return &pools().priorityPool;
  return nullptr;
}
}  // namespace

std::vector<std::string>& upgradeManager::upgradePool() { return pools().upgradePool; }
std::vector<std::string>& upgradeManager::priorityPool() { return pools().priorityPool; }

int upgradeManager::populateUpgradePool(bool withSkin) {
  upgradePool().clear();
  priorityPool().clear();
  const auto& stored = peer().prefs().values();
  int unlocked = 0;
  for (const UpgradeRow& row : catalogue(peer()).rows()) {
    auto entry = stored.find(std::string(row.name));
    if (entry == stored.end()) continue;
    ++unlocked;
    if (auto* pool = poolFor(entry->second)) pool->emplace_back(row.name);
  }
  if (withSkin) {
    for (int i = 0; i < kGaragePartCount; ++i)
      if (stored.count(std::string(upgradeList[i]))) ++unlocked;
  }
  return unlocked;
}

}  // namespace progression
