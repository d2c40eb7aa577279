#pragma once
// The catalogue of everything a player can unlock with experience, and the two
// pools from which a human unit's level-up grants are drawn. An entry is
// unlocked on this device when a stored preference named exactly like it
// exists; for upgrades the stored int also says whether it is prioritised.
//
// The catalogue is fixed. The pools belong to the peer's world (one pair per
// device), so each peer of a multi-peer run draws from its own.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "progression/upgrade_catalogue.h"

namespace progression {

// garage parts: legs, shoulders, cockpits, weapons, backs (four each)
inline constexpr std::array<std::string_view, 20> kGaragePartNames = {
    "Trekker", "Dash", "Bipod", "Scott",                 //
    "Hawk", "Supress", "Count", "Ghilley",               //
    "Epoch", "Salamander", "Echo", "Hull",               //
    "Sandstorm", "Ocean Wave", "Shock Wave", "Ten Sun",  //
    "Square Box", "Equalizer", "PowerCase", "Heat"};

// How many rows start the catalogue in the starter pool; the starters stand first.
constexpr int countStarters(std::span<const UpgradeRow> rows) {
  int n = 0;
  while (n < static_cast<int>(rows.size()) && rows[static_cast<size_t>(n)].pool == UpgradePool::Starter) ++n;
  return n;
}
static_assert([] {
  int starters = 0;
  for (const UpgradeRow& r : rows::kStandard) starters += r.pool == UpgradePool::Starter;
  return starters == countStarters(rows::kStandard);
}(), "the starter upgrades stand first in the catalogue");

class upgradeManager {
 public:
  static constexpr int kGaragePartCount = static_cast<int>(kGaragePartNames.size());
  static constexpr int kCatalogueSize = kGaragePartCount + kUpgradeCount;
  // Entries 0..19 unlock garage parts, entries 20..55 are upgrades.
  static constexpr int kFirstUpgrade = kGaragePartCount;
  // Entries 20..40: the weapon upgrades every new player starts with.
  static constexpr int kWeaponUpgradeEnd = kFirstUpgrade + countStarters(rows::kStandard);

  // With fewer unlocked entries (garage parts counted) a player is new: Play
  // opens the tutorial first, and the match is played offline against bots.
  static constexpr int kOnlineUnlocks = 25;
  static bool unlocksOnlinePlay(int unlocked) { return unlocked >= kOnlineUnlocks; }

  // Stored under an upgrade's key.
  static constexpr int kUnlocked = 0;
  static constexpr int kPrioritised = 1;

  // Names are stored-preference keys and upgrade names at once: exact and
  // case-sensitive, spaces included. The upgrades' come from their catalogue.
  static constexpr std::array<std::string_view, kCatalogueSize> upgradeList = [] {
    std::array<std::string_view, kCatalogueSize> list{};
    for (size_t i = 0; i < kGaragePartNames.size(); ++i) list[i] = kGaragePartNames[i];
    for (size_t i = 0; i < rows::kStandard.size(); ++i) list[kGaragePartNames.size() + i] = rows::kStandard[i].name;
    return list;
  }();

  // Unlocked upgrades that are not prioritised, in catalogue order after a rebuild.
  static std::vector<std::string>& upgradePool();
  // Unlocked upgrades that are prioritised, in catalogue order after a rebuild.
  static std::vector<std::string>& priorityPool();

  // Rebuilds both pools from the stored unlock state of the current world and
  // its catalogue's upgrades, and returns the number of unlocked entries;
  // garage parts count only withSkin.
  static int populateUpgradePool(bool withSkin);

  // The world's own copy of the pools.
  struct Pools {
    std::vector<std::string> upgradePool;
    std::vector<std::string> priorityPool;
  };
};

}  // namespace progression
