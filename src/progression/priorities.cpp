#include "progression/priorities.h"

#include "engine/prefs.h"
#include "engine/random.h"
#include "progression/upgrade_manager.h"

namespace progression {

bool isPrioritised(const engine::Prefs& prefs, const std::string& upgrade) {
  return prefs.getInt(upgrade, upgradeManager::kUnlocked) != upgradeManager::kUnlocked;
}

void storePriority(engine::Prefs& prefs, const std::string& upgrade, bool prioritised) {
  prefs.setInt(upgrade, prioritised ? upgradeManager::kPrioritised : upgradeManager::kUnlocked);
}

std::optional<std::string> drawUpgrade(engine::Random& random) {
  std::vector<std::string>& pool =
      upgradeManager::priorityPool().empty() ? upgradeManager::upgradePool() : upgradeManager::priorityPool();
  if (pool.empty()) return std::nullopt;
  const auto index = static_cast<size_t>(random.range(0, static_cast<int>(pool.size())));
  std::string name = pool[index];
  pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
  return name;
}

}  // namespace progression
