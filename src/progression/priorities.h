#pragma once
// Upgrade priorities: the player marks up to three unlocked upgrades, stored
// as the int 1 under the upgrade's name (0 is unlocked and not marked), and
// the level-up grants of a match draw from the marked ones first.

#include <optional>
#include <string>

namespace engine {
class Prefs;
class Random;
}  // namespace engine

namespace progression {

// The priorities screen lets no more than this many be marked at once.
constexpr int kMaxPriorities = 3;

// Whether the upgrade is stored as marked: any stored int other than 0.
bool isPrioritised(const engine::Prefs& prefs, const std::string& upgrade);
// Marks or unmarks an unlocked upgrade (the caller saves).
void storePriority(engine::Prefs& prefs, const std::string& upgrade, bool prioritised);

// The grant draw that reads these pools is progression::drawUpgrade (level_grants.h).

}  // namespace progression
