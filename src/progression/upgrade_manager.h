#pragma once
// The catalogue of everything a player can unlock with experience, and the two
// pools from which a human unit's level-up grants are drawn. An entry is
// unlocked on this device when a stored preference named exactly like it
// exists; for upgrades the stored int also says whether it is prioritised.
//
// The catalogue is fixed. The pools belong to the peer's world (one pair per
// device), so each peer of a multi-peer run draws from its own.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace progression {

class upgradeManager {
 public:
  static constexpr int kCatalogueSize = 56;
  // Entries 0..19 unlock garage parts, entries 20..55 are upgrades.
  static constexpr int kGaragePartCount = 20;
  static constexpr int kFirstUpgrade = kGaragePartCount;
  // Entries 20..40: the weapon upgrades every new player starts with.
  static constexpr int kWeaponUpgradeEnd = 41;

  // With fewer unlocked entries (garage parts counted) a player is new: Play
  // opens the tutorial first, and the match is played offline against bots.
  static constexpr int kOnlineUnlocks = 25;
  static bool unlocksOnlinePlay(int unlocked) { return unlocked >= kOnlineUnlocks; }

  // Stored under an upgrade's key.
  static constexpr int kUnlocked = 0;
  static constexpr int kPrioritised = 1;

  // Names are stored-preference keys and upgrade names at once: exact and
  // case-sensitive, spaces included.
  static constexpr std::array<std::string_view, kCatalogueSize> upgradeList = {
      // garage parts: legs, shoulders, cockpits, weapons, backs (four each)
      "Trekker", "Dash", "Bipod", "Scott",                          //
      "Hawk", "Supress", "Count", "Ghilley",                        //
      "Epoch", "Salamander", "Echo", "Hull",                        //
      "Sandstorm", "Ocean Wave", "Shock Wave", "Ten Sun",           //
      "Square Box", "Equalizer", "PowerCase", "Heat",               //
      // weapon upgrades
      "Rocket", "Lightning", "Red Matter", "Sonic Wave", "Railgun", "Plasma", "Thunder",  //
      "Rocket x3", "Lightning x3", "Red Matter x3", "Sonic Wave x3", "Railgun x3", "Plasma x3",
      "Thunder x3",  //
      "Rocket Split", "Lightning Split", "Red Matter Split", "Sonic Wave Split", "Railgun Split",
      "Plasma Split", "Thunder Split",  //
      // perks
      "Frenzy", "Shield", "Edgy", "Defense", "Overclocked", "Focus", "Self Repair", "Master Reset",
      "Power Rerouting", "Goblin", "Troll", "Ogre", "Timed Contract", "Overburden", "Overloaded"};

  // Unlocked upgrades that are not prioritised, in catalogue order after a rebuild.
  static std::vector<std::string>& upgradePool();
  // Unlocked upgrades that are prioritised, in catalogue order after a rebuild.
  static std::vector<std::string>& priorityPool();

  // Rebuilds both pools from the stored unlock state of the current world and
  // returns the number of unlocked entries; garage parts count only withSkin.
  static int populateUpgradePool(bool withSkin);

  // The world's own copy of the pools.
  struct Pools {
    std::vector<std::string> upgradePool;
    std::vector<std::string> priorityPool;
  };
};

}  // namespace progression
