/*
 * Reads and writes the priority mark kept as an int under the upgrade's name.
 */
#include "progression/priorities.h"

#include "engine/prefs.h"
#include "progression/upgrade_manager.h"

namespace progression {

// A missing key also gives false, so this cannot tell a locked upgrade from an unmarked one.
bool isPrioritised(const engine::Prefs& prefs, const std::string& upgrade) {
  return prefs.getInt(upgrade, upgradeManager::kUnlocked) != upgradeManager::kUnlocked;
}

// Unmarking writes kUnlocked and keeps the key, because the key's presence is what marks an
// upgrade as unlocked.
void storePriority(engine::Prefs& prefs, const std::string& upgrade, bool prioritised) {
  prefs.setInt(upgrade, prioritised ? upgradeManager::kPrioritised : upgradeManager::kUnlocked);
}

}  // namespace progression
